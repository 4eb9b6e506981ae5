// SPDX-License-Identifier: GPL-3.0-or-later
#include "IcsExport.h"

#include "Constants.h"
#include "Error.h"
#include "RecordUid.h"
#include "Rule.h"
#include "TextFile.h"

#include <QCryptographicHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qd {

namespace {

// The last date a date text can hold.
const QDate LastDate(9999, 12, 31);

// RFC 5545 weekday codes, Sunday (1) to Saturday (7).
const char *const ByDay[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

QByteArray icsDate(QDate date)
{
    QByteArray out;
    appendDigits(out, date.year(), 4);
    appendDigits(out, date.month(), 2);
    appendDigits(out, date.day(), 2);
    return out;
}

QByteArray icsStamp(const QDateTime &stamp)
{
    const QDateTime utc = stamp.toUTC();
    const QTime t = utc.time();
    QByteArray out = icsDate(utc.date()) + 'T';
    appendDigits(out, t.hour(), 2);
    appendDigits(out, t.minute(), 2);
    appendDigits(out, t.second(), 2);
    return out + 'Z';
}

// A stable name for the line: the same bytes give the same UID in every
// export; equal lines are told apart by their turn among them.
QByteArray uidOf(QByteArrayView rawLine, int occurrence)
{
    const QByteArray hash = QCryptographicHash::hash(rawLine, QCryptographicHash::Blake2s_128).toHex();
    return hash + '-' + QByteArray::number(occurrence) + "@quillday";
}

// A TEXT value escaped as RFC 5545 says (backslash, semicolon, comma, line
// feed); other control characters, which a content line cannot hold, become
// U+FFFD.
QByteArray icsText(const QString &text)
{
    const auto plain = [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QChar(u'\\') && c != QChar(u';') && c != QChar(u',');
    };
    if (std::all_of(text.begin(), text.end(), plain))
        return text.toUtf8();
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QLatin1StringView("\\\\"); break;
        case u';': escaped += QLatin1StringView("\\;"); break;
        case u',': escaped += QLatin1StringView("\\,"); break;
        case u'\n': escaped += QLatin1StringView("\\n"); break;
        case u'\t': escaped += c; break;
        default:
            escaped += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return escaped.toUtf8();
}

// One content line with its CR LF, folded so that no line exceeds 75 octets
// and no fold falls inside a UTF-8 sequence.
void appendContentLine(QByteArray &out, QByteArrayView line)
{
    // The first physical line holds 75 octets, each continuation a blank and 74.
    qsizetype pos = 0;
    qsizetype room = 75;
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        while (cut > pos + 1 && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut; // never inside a UTF-8 sequence
        out += line.sliced(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = 74;
    }
    out += line.sliced(pos);
    out += "\r\n";
}

} // namespace

std::optional<EventRule> eventRuleOf(const Rule &rule, const DateForms &forms, QDate from)
{
    const RuleExtras e = rule.extrasState == ExtrasState::Valid ? rule.extras : RuleExtras();
    const bool ownStart = e.from.isValid();
    // The dates are the rule's own (firstDateFrom agrees with the matching),
    // so the event starts on a date on which the record is due.
    const QDate searchFrom = rule.kind == RuleKind::Once ? QDate(1, 1, 1) : ownStart ? e.from : from;
    const std::optional<QDate> first = firstDateFrom(rule, searchFrom, forms);
    if (!first || *first > LastDate)
        return std::nullopt;
    EventRule event{*first, {}, false};
    if (rule.kind == RuleKind::Once)
        return event;
    event.openStart = !ownStart;

    QByteArray &r = event.rrule;
    const QByteArray interval = e.every > 1 ? ";INTERVAL=" + QByteArray::number(e.every) : QByteArray();
    auto byDay = [&rule, &forms](QByteArray prefix) {
        const unsigned days = weekdaysOf(rule, forms);
        QByteArray list;
        for (int weekday = 1; weekday <= 7; ++weekday) {
            if (days & (1u << weekday))
                list += (list.isEmpty() ? "" : ",") + prefix + ByDay[weekday - 1];
        }
        return list;
    };
    switch (rule.kind) {
    case RuleKind::Once: break;
    case RuleKind::Daily:
        if (e.unit == EveryUnit::Months)
            r = "FREQ=MONTHLY" + interval + ";BYMONTHDAY=" + QByteArray::number(e.from.day());
        else
            r = "FREQ=DAILY" + interval;
        break;
    case RuleKind::Weekly:
        if (e.nth)
            r = "FREQ=MONTHLY" + interval + ";BYDAY=" + byDay(QByteArray::number(e.nth));
        else if (e.unit == EveryUnit::Weeks)
            // Weeks counted from the weekday of from=, as the rule counts them.
            r = "FREQ=WEEKLY" + interval + ";BYDAY=" + byDay({}) + ";WKST=" +
                ByDay[DateForms::weekdayOf(e.from) - 1];
        else
            r = "FREQ=WEEKLY;BYDAY=" + byDay({});
        break;
    case RuleKind::Monthly: r = "FREQ=DAILY;BYMONTH=" + QByteArray::number(rule.month); break;
    case RuleKind::Yearly:
        r = "FREQ=YEARLY" + interval + ";BYMONTH=" + QByteArray::number(rule.yearlyMonth) +
            ";BYMONTHDAY=" + QByteArray::number(rule.yearlyDay);
        break;
    }
    if (e.until.isValid())
        r += ";UNTIL=" + icsDate(e.until);
    return event;
}

IcsCalendar exportIcs(const RawLines &lines, const DateForms &forms, const QDateTime &stamp, QDate from)
{
    IcsCalendar cal;
    QByteArray &out = cal.bytes;
    out.reserve(lines.size() * 260 + 200);
    appendContentLine(out, "BEGIN:VCALENDAR");
    appendContentLine(out, "VERSION:2.0");
    appendContentLine(out, "PRODID:-//Quillday//Quillday " + Version.toLatin1() + "//EN");
    appendContentLine(out, "CALSCALE:GREGORIAN");
    appendContentLine(out, "X-WR-CALNAME:Quillday");

    const QByteArray dtstamp = "DTSTAMP:" + icsStamp(stamp);
    // Views into the lines, which outlive the export.
    std::unordered_map<std::string_view, int> seen;
    QByteArray line; // one content line, built in place
    seen.reserve(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArrayView raw = lines.bytes(i);
        std::optional<Rule> read;
        std::optional<EventRule> rule;
        try {
            read = readRule(viewRecord(raw), forms);
            if (read)
                rule = eventRuleOf(*read, forms, from);
        } catch (const QuilldayError &) {
            // A parameter that does not convert: due on no date.
        }
        if (!rule) {
            cal.leftOut.push_back(i);
            continue;
        }
        const RuleExtras extras = read->extrasState == ExtrasState::Valid ? read->extras : RuleExtras();
        const int occurrence = ++seen[std::string_view(raw.data(), size_t(raw.size()))];
        auto property = [&out, &line](const char *name, const QByteArray &value) {
            line.resize(0); // keeps its room
            line += name;
            line += value;
            appendContentLine(out, line);
        };
        // A counted anniversary's text carries no count here: the count
        // changes every year, and X-QUILLDAY-SINCE keeps the year.
        const QByteArray summary = icsText(decodeLine(read->text));
        appendContentLine(out, "BEGIN:VEVENT");
        // A message synced once keeps the UID it got then (RecordUid.h).
        property("UID:", recordUid(raw).value_or(uidOf(raw, occurrence)));
        appendContentLine(out, dtstamp);
        property("DTSTART;VALUE=DATE:", icsDate(rule->start));
        if (!rule->rrule.isEmpty())
            property("RRULE:", rule->rrule);
        property("SUMMARY:", summary);
        // A reminder, not an appointment: it does not make the day busy.
        appendContentLine(out, "TRANSP:TRANSPARENT");
        if (rule->openStart)
            appendContentLine(out, "X-QUILLDAY-OPEN-START:TRUE");
        if (read->kind == RuleKind::Yearly)
            property("X-QUILLDAY-DATE;VALUE=DATE:", icsDate(read->yearly));
        if (extras.since)
            property("X-QUILLDAY-SINCE:", QByteArray::number(extras.since));
        if (extras.notice) {
            // Shown from the start of the day, that many days before.
            appendContentLine(out, "BEGIN:VALARM");
            appendContentLine(out, "ACTION:DISPLAY");
            property("DESCRIPTION:", summary);
            property("TRIGGER:-P", QByteArray::number(extras.notice) + 'D');
            appendContentLine(out, "END:VALARM");
        }
        appendContentLine(out, "END:VEVENT");
    }
    appendContentLine(out, "END:VCALENDAR");
    return cal;
}

} // namespace qd
