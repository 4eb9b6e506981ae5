// SPDX-License-Identifier: GPL-3.0-or-later
#include "IcsImport.h"

#include "Charset.h"
#include "Error.h"
#include "Rule.h"
#include "RuleExtras.h"

#include <QTime>

#include <algorithm>

namespace qd {

namespace {

// Why one event is refused, and where; thrown while its rule is read.
struct Refusal {
    // The line of the property at fault, or of the whole component when no single property is to
    // blame; importIcs hands it on with the refusal.
    int line;
    QString reason;
};

// Leaves whatever helper or lambda is running and lands in the catch of importIcs, so one refused
// event does not stop the others. As it never returns, callers may use an optional or a pointer
// right after the check that refuses its absence.
[[noreturn]] void refuse(int line, QString reason) { throw Refusal{line, std::move(reason)}; }

// Decodes as UTF-8, despite the name; used for the pieces of the file quoted in messages, not for
// the text of a record.
QString latin(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

// RFC 5545 weekday codes, Sunday (1) to Saturday (7).
const char *const WeekdayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Compares exactly, so the code must already be in capitals; readRecurrence raises its values
// first. The result uses the numbering of DateForms::weekdayOf: "SU" gives 1, "FR" gives 6.
std::optional<int> weekdayOfCode(QByteArrayView code)
{
    for (int w = 1; w <= 7; ++w) {
        if (code == QByteArrayView(WeekdayCodes[w - 1]))
            return w;
    }
    return std::nullopt;
}

std::optional<int> readInteger(QByteArrayView text)
{
    // Seven characters, sign included, hold at most 9999999, so the sum below cannot overflow an
    // int.
    if (text.isEmpty() || text.size() > 7)
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+')
        ++i;
    // A sign without digits is not a number.
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// A date or date-time as the file writes it. Neither a Z nor a time zone shifts it, so the day
// stays the one written.
struct When {
    QDate date;
    QTime time = QTime(0, 0); // midnight for a date
    bool isDate = true;
};

// yyyyMMdd, or yyyyMMddThhmmss with or without Z: the date as written.
std::optional<When> readWhen(QByteArrayView v)
{
    // Reads a fixed-width run of digits; one that would pass the end of the text gives nothing, so
    // short input is refused without reading outside it.
    auto digits = [&v](int at, int width) -> std::optional<int> {
        if (at + width > v.size())
            return std::nullopt;
        int value = 0;
        for (int i = at; i < at + width; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return std::nullopt;
            value = value * 10 + (v[i] - '0');
        }
        return value;
    };
    const std::optional<int> y = digits(0, 4), m = digits(4, 2), d = digits(6, 2);
    if (!y || !m || !d)
        return std::nullopt;
    When w;
    w.date = QDate(*y, *m, *d);
    if (!w.date.isValid() || *y < 1)
        return std::nullopt;
    if (v.size() == 8)
        return w;
    // The time's digits stand after the T at index 8. They are looked up before the length is
    // tested, which is fine because digits() checks its own bounds; the test then demands exactly
    // 15 characters, or 16 with a closing Z.
    const std::optional<int> hh = digits(9, 2), mm = digits(11, 2), ss = digits(13, 2);
    if (v.size() < 15 || v[8] != 'T' || !hh || !mm || !ss || (v.size() == 16 && v[15] != 'Z') || v.size() > 16)
        return std::nullopt;
    // QTime has no second 60, so a leap second such as 235960 is taken as 23:59:59.
    w.time = QTime(*hh, *mm, std::min(*ss, 59));
    w.isDate = false;
    return w.time.isValid() ? std::optional<When>(w) : std::nullopt;
}

// For properties that must hold a date: one that does not read refuses the event at the property's
// own line.
When whenOf(const IcsProperty &p)
{
    const std::optional<When> w = readWhen(p.value);
    if (!w)
        refuse(p.line, QStringLiteral("%1:%2 is not a date").arg(latin(p.name), latin(p.value)));
    return *w;
}

// A duration (RFC 5545, 3.3.6) in seconds, negative before; nullopt when it
// is none.
std::optional<qint64> readDuration(QByteArrayView v)
{
    // Reads an optional sign, P, then numbers each with a unit, and adds them up. "-P1DT2H" gives
    // -(86400 + 7200) = -93600.
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        negative = v[i++] == '-';
    if (i >= v.size() || v[i++] != 'P')
        return std::nullopt;
    qint64 total = 0;
    bool inTime = false, any = false;
    while (i < v.size()) {
        // After the T only H, M and S count, before it only W and D, so an M without a T is
        // refused instead of being taken for minutes. A second T finds no digits below and is
        // refused too.
        if (v[i] == 'T' && !inTime) {
            inTime = true;
            ++i;
            continue;
        }
        qint64 n = 0;
        const qsizetype start = i;
        // Stops after six digits; a seventh would then be taken as the unit and refused, which
        // keeps each product far inside a qint64.
        while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i - start < 6)
            n = n * 10 + (v[i++] - '0');
        if (i == start || i >= v.size())
            return std::nullopt;
        const char unit = v[i++];
        if (!inTime && unit == 'W')
            total += n * 7 * 86400;
        else if (!inTime && unit == 'D')
            total += n * 86400;
        else if (inTime && unit == 'H')
            total += n * 3600;
        else if (inTime && unit == 'M')
            total += n * 60;
        else if (inTime && unit == 'S')
            total += n;
        else
            return std::nullopt;
        any = true;
    }
    // "P" and "PT" alone carry no number and are no duration.
    if (!any)
        return std::nullopt;
    return negative ? -total : total;
}

// An RRULE taken apart but not yet judged against what a message can express; choiceOf does that.
// An empty list means the part was not given, and DTSTART then supplies the value.
struct Recurrence {
    int line = 0;
    QByteArray freq;
    int interval = 1;
    std::optional<int> count;
    std::optional<When> until;
    std::vector<std::pair<int, int>> byDay; // (ordinal, 0 for none; weekday)
    // The whole part as the file writes it, name included, so that a refusal in choiceOf can quote
    // it; byMonthDayText and byMonthText do the same.
    QByteArray byDayText;
    std::vector<int> byMonthDay, byMonth;
    QByteArray byMonthDayText, byMonthText;
    int weekStart = 2; // WKST, Monday by default
};

// Reads a comma-separated list, each number from lo to hi. r serves only for the line of a
// refusal, so r.line must be set before the call.
std::vector<int> readNumbers(const Recurrence &r, QByteArrayView name, QByteArrayView value, int lo, int hi)
{
    std::vector<int> out;
    for (QByteArrayView part : QByteArray(value.toByteArray()).split(',')) {
        const std::optional<int> n = readInteger(part);
        // Zero is refused on its own because the range -31 to 31 would let it through. An empty
        // list splits into one empty part, which readInteger turns down.
        if (!n || *n == 0 || *n < lo || *n > hi)
            refuse(r.line, QStringLiteral("%1=%2 is not a value of iCalendar's").arg(latin(name), latin(value)));
        out.push_back(*n);
    }
    return out;
}

// Reads the parts in any order and refuses those it does not know, so a rule is not brought in
// with a condition silently dropped. Names and values are compared in capitals, while messages
// quote the part as written.
Recurrence readRecurrence(const IcsProperty &p)
{
    Recurrence r;
    r.line = p.line;
    for (const QByteArray &part : p.value.split(';')) {
        const qsizetype eq = part.indexOf('=');
        QByteArray name = (eq < 0 ? part : part.left(eq)).toUpper();
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1).toUpper();
        const QString shown = latin(part);
        if (name == "FREQ") {
            r.freq = value;
        } else if (name == "INTERVAL") {
            const std::optional<int> n = readInteger(value);
            if (!n || *n < 1)
                refuse(p.line, QStringLiteral("%1 is no interval").arg(shown));
            if (*n > MaxEvery)
                refuse(p.line, QStringLiteral("%1: Quillday counts intervals up to %2").arg(shown).arg(MaxEvery));
            r.interval = *n;
        } else if (name == "COUNT") {
            const std::optional<int> n = readInteger(value);
            if (!n || *n < 1)
                refuse(p.line, QStringLiteral("%1 is no count").arg(shown));
            r.count = *n;
        } else if (name == "UNTIL") {
            const std::optional<When> w = readWhen(value);
            if (!w)
                refuse(p.line, QStringLiteral("%1 is not a date").arg(shown));
            r.until = *w;
        } else if (name == "BYDAY") {
            r.byDayText = part;
            for (const QByteArray &day : value.split(',')) {
                // The last two letters are the weekday and whatever stands before them the
                // ordinal: "-1FR" becomes (-1, 6), "MO" becomes (0, 2).
                const std::optional<int> weekday = day.size() >= 2 ? weekdayOfCode(day.right(2)) : std::nullopt;
                // A value shorter than two characters must not be chopped by more than it holds;
                // it is refused below for want of a weekday.
                const QByteArrayView ordinal = QByteArrayView(day).chopped(std::min<qsizetype>(2, day.size()));
                const std::optional<int> n = ordinal.isEmpty() ? std::optional<int>(0) : readInteger(ordinal);
                // A written 0 is refused, so that 0 in byDay can stand for "no ordinal" alone.
                if (!weekday || !n || (!ordinal.isEmpty() && (*n == 0 || *n < -53 || *n > 53)))
                    refuse(p.line, QStringLiteral("%1 is not a value of iCalendar's").arg(shown));
                r.byDay.emplace_back(*n, *weekday);
            }
        } else if (name == "BYMONTHDAY") {
            r.byMonthDayText = part;
            r.byMonthDay = readNumbers(r, name, value, -31, 31);
        } else if (name == "BYMONTH") {
            r.byMonthText = part;
            r.byMonth = readNumbers(r, name, value, 1, 12);
        } else if (name == "WKST") {
            const std::optional<int> w = weekdayOfCode(value);
            if (!w)
                refuse(p.line, QStringLiteral("%1 is not a weekday").arg(shown));
            r.weekStart = *w;
        } else if (name == "BYHOUR" || name == "BYMINUTE" || name == "BYSECOND") {
            // Times within a day: the date is what counts.
        } else if (name == "BYSETPOS") {
            refuse(p.line, QStringLiteral("%1: no rule of Quillday's picks an occurrence by its place in a set").arg(shown));
        } else if (name == "BYYEARDAY") {
            refuse(p.line, QStringLiteral("%1: no rule of Quillday's counts the days of a year").arg(shown));
        } else if (name == "BYWEEKNO") {
            refuse(p.line, QStringLiteral("%1: no rule of Quillday's counts the weeks of a year").arg(shown));
        } else {
            refuse(p.line, QStringLiteral("%1: no rule of Quillday's expresses it").arg(shown));
        }
    }
    // These checks wait until the whole rule is read, since FREQ, COUNT and UNTIL may come in any
    // order.
    if (r.freq.isEmpty())
        refuse(p.line, QStringLiteral("RRULE:%1 has no FREQ").arg(latin(p.value)));
    if (r.freq == "SECONDLY" || r.freq == "MINUTELY" || r.freq == "HOURLY")
        refuse(p.line, QStringLiteral("FREQ=%1: Quillday's rules repeat on days, at most once a day").arg(latin(r.freq)));
    if (r.freq != "DAILY" && r.freq != "WEEKLY" && r.freq != "MONTHLY" && r.freq != "YEARLY")
        refuse(p.line, QStringLiteral("FREQ=%1 is no frequency of iCalendar's").arg(latin(r.freq)));
    if (r.count && r.until)
        refuse(p.line, QStringLiteral("COUNT with UNTIL is no rule of iCalendar's"));
    return r;
}

// What the dialog would be given for the event.
struct Choice {
    DialogChoices choices;
    RuleExtras extras;
};

// The first date on or after from with that weekday, from itself included. From a Wednesday (4) to
// a Monday (2): (2 - 4 + 7) % 7 = 5 days on; the 7 keeps the remainder from going negative.
QDate firstWithWeekday(QDate from, int weekday) { return from.addDays((weekday - DateForms::weekdayOf(from) + 7) % 7); }

// The days between an event's start and its furthest alarm ahead (notice=),
// 0 for alarms on its own day.
int noticeOf(const IcsComponent &event, const When &start)
{
    // Stays 0 when there is no alarm or each goes off on the event's own day. A message has one
    // notice, so of several alarms the furthest ahead wins, but each must be expressible or the
    // event is refused.
    int notice = 0;
    for (const IcsComponent &alarm : event.children) {
        if (alarm.name != "VALARM")
            continue;
        if (alarm.fault)
            refuse(alarm.line, *alarm.fault);
        const IcsProperty *trigger = alarm.property("TRIGGER");
        if (!trigger)
            refuse(alarm.line, QStringLiteral("VALARM without a TRIGGER"));
        const QString shown = QStringLiteral("TRIGGER:") + latin(trigger->value);
        // A TRIGGER without VALUE or RELATED has iCalendar's defaults, a duration counted from the
        // start.
        if (trigger->parameter("VALUE").value_or("DURATION").toUpper() != "DURATION")
            refuse(trigger->line, QStringLiteral("%1: an alarm at a set time; Quillday gives notice days before each date").arg(shown));
        if (trigger->parameter("RELATED").value_or("START").toUpper() == "END")
            refuse(trigger->line, QStringLiteral("%1: an alarm counted from the event's end").arg(shown));
        const std::optional<qint64> seconds = readDuration(trigger->value);
        if (!seconds)
            refuse(trigger->line, QStringLiteral("%1 is no duration").arg(shown));
        // The day the alarm goes off, from the start's own time.
        const qint64 at = QTime(0, 0).secsTo(start.time) + *seconds;
        // Seconds before the midnight that begins the event's day, rounded up to whole days. A
        // start at 09:00 with -PT10H gives at = 32400 - 36000 = -3600, the evening before, so 1
        // day; with -PT9H at is 0 and so is the notice.
        const qint64 days = at >= 0 ? 0 : (-at + 86399) / 86400;
        if (at >= 86400)
            refuse(trigger->line, QStringLiteral("%1: an alarm after the event's day").arg(shown));
        if (days > MaxNotice)
            refuse(trigger->line, QStringLiteral("%1: an alarm %2 days ahead; a notice is 1 to %3 days").arg(shown).arg(days).arg(MaxNotice));
        notice = std::max(notice, int(days));
    }
    return notice;
}

// Turns one event into dialog choices and extras. It first refuses events that no single rule
// covers, then settles start, length and notice, then maps the RRULE by its frequency. UNTIL and
// COUNT come last, because COUNT needs the finished rule to walk through.
Choice choiceOf(const IcsComponent &event, const QString &text, const DateForms &forms)
{
    if (event.fault)
        refuse(event.line, *event.fault);
    if (const IcsProperty *status = event.property("STATUS"); status && status->value.toUpper() == "CANCELLED")
        refuse(status->line, QStringLiteral("STATUS:CANCELLED: the event is cancelled"));
    if (const IcsProperty *p = event.property("RECURRENCE-ID"))
        refuse(p->line, QStringLiteral("RECURRENCE-ID: a changed occurrence of a repeating event"));
    if (const IcsProperty *p = event.property("EXDATE"))
        refuse(p->line, QStringLiteral("EXDATE: Quillday's rules have no exceptions"));
    if (const IcsProperty *p = event.property("EXRULE"))
        refuse(p->line, QStringLiteral("EXRULE: Quillday's rules have no exceptions"));
    if (const IcsProperty *p = event.property("RDATE"))
        refuse(p->line, QStringLiteral("RDATE: no rule of Quillday's adds single dates to a repeating one"));
    const IcsProperty *dtstart = event.property("DTSTART");
    if (!dtstart)
        refuse(event.line, QStringLiteral("the event has no DTSTART"));
    const When start = whenOf(*dtstart);
    const QDate s = start.date;

    // An all-day event of several days.
    int days = 1;
    // Only an all-day event can span several days here; one with a time of day counts on the day
    // it starts, even if it runs past midnight.
    if (start.isDate) {
        if (const IcsProperty *end = event.property("DTEND")) {
            const When w = whenOf(*end);
            // DTEND is the day after the last: from 1 March to 4 March is 3 days. An end on or
            // before the start still leaves one day.
            days = std::max<qint64>(1, s.daysTo(w.date));
        } else if (const IcsProperty *duration = event.property("DURATION")) {
            // Looked at only without a DTEND. Part of a day counts as a whole one: PT36H is 129600
            // seconds and gives 2 days.
            if (const std::optional<qint64> seconds = readDuration(duration->value); seconds && *seconds > 0)
                days = int(std::max<qint64>(1, (*seconds + 86399) / 86400));
        }
    }

    Choice c;
    c.choices.text = text;
    c.choices.date = s;
    c.extras.notice = noticeOf(event, start);

    const std::vector<const IcsProperty *> rules = event.all("RRULE");
    if (rules.size() > 1)
        refuse(rules[1]->line, QStringLiteral("a second RRULE: a message has one rule"));
    if (rules.empty()) {
        if (days == 1) {
            c.choices.kind = RuleKind::Once;
        } else {
            // Several days in a row become a daily rule with both ends. until= is inclusive, hence
            // days - 1: 3 days from 1 March end on 3 March.
            c.choices.kind = RuleKind::Daily;
            c.extras.from = s;
            c.extras.until = s.addDays(days - 1);
        }
        return c;
    }
    const Recurrence r = readRecurrence(*rules.front());
    // days exceeds 1 only if DTEND or, failing that, DURATION said so, so one of the two is there
    // to give the line.
    if (days > 1)
        refuse(event.property("DTEND") ? event.property("DTEND")->line : event.property("DURATION")->line,
               QStringLiteral("an event of %1 days that repeats: a message is due on single days").arg(days));
    const int line = r.line;
    const QString byDay = latin(r.byDayText), byMonth = latin(r.byMonthText), byMonthDay = latin(r.byMonthDayText);
    // The single (ordinal, weekday) of the rule. Without BYDAY it is DTSTART's weekday with
    // ordinal 0, as iCalendar has it for a weekly rule.
    auto oneWeekday = [&]() -> std::pair<int, int> {
        if (r.byDay.size() > 1)
            refuse(line, QStringLiteral("%1: more than one weekday; a message repeats on one").arg(byDay));
        return r.byDay.empty() ? std::pair<int, int>(0, DateForms::weekdayOf(s)) : r.byDay.front();
    };
    // The single value of a list, or fallback, taken from DTSTART, when the part is absent. More
    // than one is refused, since a message holds one month and one day.
    auto oneValue = [&](const std::vector<int> &values, const QString &shown, int fallback, const char *what) {
        if (values.size() > 1)
            refuse(line, QStringLiteral("%1: more than one %2").arg(shown, QLatin1StringView(what)));
        return values.empty() ? fallback : values.front();
    };
    // Refuses when the condition holds. The calls in each branch below stand before the choice is
    // relied on, so that no part of the RRULE gets lost unnoticed.
    auto noneOf = [&](bool given, const QString &shown, const char *why) {
        if (given)
            refuse(line, QStringLiteral("%1: %2").arg(shown, QLatin1StringView(why)));
    };
    // Repeating from DTSTART on, unless Quillday's own export says the
    // message also falls on its dates before.
    const IcsProperty *open = event.property("X-QUILLDAY-OPEN-START");
    const bool openStart = open && open->value.toUpper() == "TRUE";
    const bool interval = r.interval > 1;
    // An interval needs a date to count from, so from= is set even for an open start. The weekly
    // and monthly branches may move it to a later date.
    if (!openStart || interval)
        c.extras.from = s;
    if (interval)
        c.extras.every = r.interval;

    if (r.freq == "DAILY") {
        noneOf(!r.byMonthDay.empty(), byMonthDay, "no rule of Quillday's picks days of the month from every day");
        if (!r.byMonth.empty()) {
            noneOf(!r.byDay.empty(), byDay, "no rule of Quillday's picks weekdays of one month");
            noneOf(interval, QStringLiteral("INTERVAL=%1").arg(r.interval), "every day of a month repeats daily");
            c.choices.kind = RuleKind::Monthly;
            // Only the month comes from the event; the year and the day merely complete a valid
            // date.
            c.choices.date = QDate(2000, oneValue(r.byMonth, byMonth, s.month(), "month"), 1);
        } else if (!r.byDay.empty()) {
            // FREQ=DAILY;BYDAY=MO falls on the same dates as a weekly rule on Monday, so it
            // becomes one.
            const auto [ordinal, weekday] = oneWeekday();
            noneOf(ordinal != 0, byDay, "a daily rule has no weekday of the month");
            noneOf(interval, QStringLiteral("INTERVAL=%1").arg(r.interval), "no rule of Quillday's picks weekdays of every few days");
            c.choices.kind = RuleKind::Weekly;
            c.choices.date = firstWithWeekday(s, weekday);
        } else {
            c.choices.kind = RuleKind::Daily;
            c.extras.unit = interval ? EveryUnit::Days : EveryUnit::None;
        }
    } else if (r.freq == "WEEKLY") {
        noneOf(!r.byMonth.empty(), byMonth, "no rule of Quillday's repeats weekly in some months only");
        noneOf(!r.byMonthDay.empty(), byMonthDay, "no rule of Quillday's picks days of the month weekly");
        const auto [ordinal, weekday] = oneWeekday();
        noneOf(ordinal != 0, byDay, "a weekly rule has no weekday of the month");
        c.choices.kind = RuleKind::Weekly;
        c.choices.date = firstWithWeekday(s, weekday);
        if (interval) {
            // iCalendar counts weeks from the one (from WKST) that holds
            // DTSTART; the rule counts them from its first date.
            const QDate weekBegins = s.addDays(-((DateForms::weekdayOf(s) - r.weekStart + 7) % 7));
            // DTSTART Wednesday 1 January 2025 with INTERVAL=2, BYDAY=MO and WKST=MO: the week
            // begins on 30 December, and so does its Monday. That is before DTSTART, so the first
            // date is 14 days later, 13 January. A step of 7 days would land in a week the rule
            // skips.
            QDate first = weekBegins.addDays((weekday - r.weekStart + 7) % 7);
            if (first < s)
                first = first.addDays(7 * r.interval);
            c.extras.from = first;
            c.extras.unit = EveryUnit::Weeks;
        }
    } else if (r.freq == "MONTHLY") {
        noneOf(!r.byMonth.empty(), byMonth, "no rule of Quillday's repeats monthly in some months only");
        noneOf(!r.byDay.empty() && !r.byMonthDay.empty(), byDay + QLatin1Char(';') + byMonthDay,
               "no rule of Quillday's asks for a weekday and a day of the month at once");
        if (!r.byDay.empty()) {
            const auto [ordinal, weekday] = oneWeekday();
            c.choices.kind = RuleKind::Weekly;
            c.choices.date = firstWithWeekday(s, weekday);
            // Without an ordinal, FREQ=MONTHLY;BYDAY=MO means every Monday of every month, which
            // is a plain weekly rule as long as no months are skipped.
            if (ordinal == 0) {
                noneOf(interval, byDay + QStringLiteral(";INTERVAL=%1").arg(r.interval),
                       "no rule of Quillday's repeats every weekday of every few months");
            } else {
                // Ordinal 0 is dealt with above, so -1 and 1 to 4 remain; 5MO or -2FR is refused.
                noneOf(ordinal < -1 || ordinal > 4, byDay, "Quillday counts the 1st to the 4th and the last weekday of a month");
                c.extras.nth = ordinal == -1 ? LastWeekOfMonth : ordinal;
                c.extras.unit = interval ? EveryUnit::Months : EveryUnit::None;
            }
        } else {
            const int day = oneValue(r.byMonthDay, byMonthDay, s.day(), "day of the month");
            noneOf(day < 0, byMonthDay, "Quillday counts the days of a month from its first");
            // The rule's day is that of from=, its first date.
            std::optional<QDate> first;
            // Months counted as one number, so that a step crosses years by itself. February 2025
            // is 2025 * 12 + 1 = 24301; dividing by 12 gives back 2025, and the remainder 1 plus 1
            // the month.
            const int months = s.year() * 12 + s.month() - 1;
            // Steps by the interval from DTSTART's month, skipping months without that day and a
            // day already past in the first month. Day 31 from 10 February 2025, every month,
            // starts on 31 March. Some rules never land, such as day 30 every 12 months from a
            // February; the bound on the year ends the search.
            for (int m = months; m / 12 <= 9999 && !first; m += r.interval) {
                const QDate date(m / 12, m % 12 + 1, day);
                if (date.isValid() && date >= s)
                    first = date;
            }
            if (!first)
                refuse(line, QStringLiteral("%1: on no date").arg(latin(rules.front()->value)));
            c.choices.kind = RuleKind::Daily;
            c.extras.from = *first;
            // Set even when it is 1, unlike in the other branches: a daily kind with the unit
            // Months is how a day of the month is expressed.
            c.extras.every = r.interval;
            c.extras.unit = EveryUnit::Months;
        }
    } else { // YEARLY
        noneOf(!r.byDay.empty(), byDay, "no rule of Quillday's picks a weekday of a year");
        const int month = oneValue(r.byMonth, byMonth, s.month(), "month");
        const int day = oneValue(r.byMonthDay, byMonthDay, s.day(), "day of the month");
        noneOf(day < 0, byMonthDay, "Quillday counts the days of a month from its first");
        // Tested in a leap year, so that 29 February passes while 30 February and 31 April are
        // refused.
        if (!QDate(2000, month, day).isValid())
            refuse(line, QStringLiteral("%1: on no date").arg(latin(rules.front()->value)));
        // The year the record names plays no part in its dates: Quillday's
        // own export gives it, else the first year from DTSTART that has
        // the day.
        QDate date;
        if (const IcsProperty *own = event.property("X-QUILLDAY-DATE")) {
            // Taken only if it agrees with the rule's month and day; one that differs or does not
            // read is passed over, and the search below finds a year.
            if (const std::optional<When> w = readWhen(own->value); w && w->date.month() == month && w->date.day() == day)
                date = w->date;
        }
        // Does not run when the export's own date was taken. For 29 February from 2025 it stops at
        // 2028.
        for (int year = s.year(); !date.isValid() && year <= 9999; ++year)
            date = QDate(year, month, day);
        c.choices.kind = RuleKind::Yearly;
        c.choices.date = date;
        c.extras.unit = interval ? EveryUnit::Years : EveryUnit::None;
        if (const IcsProperty *since = event.property("X-QUILLDAY-SINCE")) {
            const std::optional<int> year = readInteger(since->value);
            if (!year || *year < 1 || *year > 9999)
                refuse(since->line, QStringLiteral("X-QUILLDAY-SINCE:%1 is not a year").arg(latin(since->value)));
            c.extras.since = *year;
        }
    }
    // With a start at 10:00, UNTIL=20250310T090000 gives 9 March. If either of the two is a bare
    // date, UNTIL's date stands as it is.
    if (r.until) {
        // A time of day before the start's ends the day before: the last
        // occurrence would begin after it. (Both as the file writes them.)
        c.extras.until = !r.until->isDate && !start.isDate && r.until->time < start.time ? r.until->date.addDays(-1)
                                                                                       : r.until->date;
    }
    if (r.count) {
        // The date of the last occurrence, by the rule itself.
        const QByteArray line = encodeText(recordFor(c.choices, forms, c.extras));
        Rule rule;
        // If the record does not read, until= stays unset; importIcs then reads the same record
        // and refuses the event.
        if (readRule(viewRecord(line), forms, rule)) {
            // Counting begins at DTSTART, also for an open start, whose rule has dates before it.
            // This first date is occurrence 1, hence k = 1.
            std::optional<QDate> last = firstDateFrom(rule, s, forms);
            // COUNT=3 on a daily rule from 1 March goes from the 1st to the 2nd and the 3rd, and
            // until= becomes 3 March. If the dates run out sooner, the last one found is kept.
            for (int k = 1; last && k < *r.count;) {
                const std::optional<QDate> next = firstDateFrom(rule, last->addDays(1), forms);
                if (!next)
                    break;
                last = next;
                ++k;
            }
            if (last)
                c.extras.until = *last;
        }
    }
    return c;
}

} // namespace

// Puts the message together as place, quoted summary and reason; without a summary the quotes are
// left out too.
QString eventProblem(const QString &where, const QString &summary, const QString &reason)
{
    const QString named = summary.isEmpty() ? QString() : QLatin1Char('"') + summary + QStringLiteral("\": ");
    return where + QStringLiteral(": ") + named + reason;
}

IcsImport importIcs(const QByteArray &ics, const DateForms &forms)
{
    return importIcs(readIcs(ics), forms);
}

// Gathers the VEVENTs directly inside each top component, then judges them one by one in file
// order. Each ends up either in records or in refused. The pointers lead into top, which must stay
// unchanged meanwhile.
IcsImport importIcs(const std::vector<IcsComponent> &top, const DateForms &forms)
{
    IcsImport out;
    std::vector<const IcsComponent *> events;
    for (const IcsComponent &calendar : top) {
        for (const IcsComponent &c : calendar.children) {
            if (c.name == "VEVENT")
                events.push_back(&c);
        }
    }
    for (const IcsComponent *event : events) {
        const IcsProperty *summary = event->property("SUMMARY");
        const QString text = summary ? textValue(summary->value) : QString();
        try {
            // Checked first: past this point the text is not empty, so summary is known to exist
            // and its line can be used.
            if (text.isEmpty())
                refuse(event->line, QStringLiteral("the event has no SUMMARY, which would be the message's text"));
            if (const std::optional<QString> why = whyUnstorable(text, FieldUse::Field))
                refuse(summary->line, QStringLiteral("SUMMARY: %1").arg(*why));
            const Choice c = choiceOf(*event, text, forms);
            const QString record = recordFor(c.choices, forms, c.extras);
            // The record as the program will read it: a rule that reads,
            // and falls on a date.
            const QByteArray bytes = encodeText(record);
            Rule rule;
            // A round trip through the program's own reader: extras that do not read would
            // otherwise leave a record repeating by its kind and parameter alone, on other dates
            // than the event's.
            if (!readRule(viewRecord(bytes), forms, rule) || rule.extrasState == ExtrasState::Bad)
                refuse(event->line, QStringLiteral("its rule cannot be written: %1").arg(extrasProblem(rule)));
            // Searched from year 1, not from today, so an event wholly in the past is still
            // imported.
            if (!firstDateFrom(rule, QDate(1, 1, 1), forms))
                refuse(event->line, QStringLiteral("it falls on no date (it ends before it begins)"));
            out.records.push_back({event->line, record});
        } catch (const Refusal &r) {
            out.refused.push_back({r.line, text, r.reason});
        } catch (const QuilldayError &e) {
            // An error thrown by the record and text functions names no line of the calendar, so
            // the event's own is given, and the loop goes on with the next event.
            out.refused.push_back({event->line, text, e.text()});
        }
    }
    return out;
}

} // namespace qd
