#include "Rule.h"

#include "Charset.h"
#include "Constants.h"
#include "Convert.h"
#include "Error.h"
#include "TextFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qd {

namespace {
const QDate LastDate(9999, 12, 31);
} // namespace

namespace detail {

qint32 monthNumber(QByteArrayView parameter)
{
    // Plain digits convert directly; anything else (blanks, signs, "$" hex,
    // errors) goes through the full Integer text rule.
    if (!parameter.isEmpty() && parameter.size() <= 9) {
        qint32 value = 0;
        bool plain = true;
        for (char c : parameter) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain)
            return value;
    }
    return StrToInt(decodeLine(parameter));
}

QDate yearlyDate(QByteArrayView parameter, const DateForms &forms)
{
    // A date text is a few ASCII bytes, which read as the same characters:
    // widened on the stack, not decoded into a new string for every "Y"
    // record on every move of the calendar.
    char16_t widened[32];
    if (parameter.size() <= qsizetype(std::size(widened)) &&
        std::all_of(parameter.begin(), parameter.end(), [](char c) { return uchar(c) < 0x80; })) {
        std::copy(parameter.begin(), parameter.end(), widened);
        if (const std::optional<QDate> date = forms.parseDate(QStringView(widened, parameter.size())))
            return *date;
    }
    const QString text = decodeLine(parameter);
    const std::optional<QDate> date = forms.parseDate(text);
    if (!date)
        throw QuilldayError(dateError(text));
    return *date;
}

void readExtrasInto(Rule &rule)
{
    const ExtrasReading reading = readExtras(rule.kind, rule.further);
    if (reading.problem) {
        rule.extrasState = ExtrasState::Bad;
        return;
    }
    if (reading.extras.isEmpty())
        return;
    const RuleExtras &e = reading.extras;
    rule.extrasState = ExtrasState::Valid;
    rule.extras = e;
    rule.firstDay = std::numeric_limits<qint64>::min();
    rule.lastDay = std::numeric_limits<qint64>::max();
    if (e.from.isValid()) {
        rule.fromDay = rule.firstDay = e.from.toJulianDay();
        const DateParts from(e.from);
        rule.fromYear = from.year;
        rule.fromMonths = from.months;
        rule.fromDayOfMonth = from.day;
    }
    if (e.since)
        rule.firstDay = std::max(rule.firstDay, QDate(e.since, 1, 1).toJulianDay());
    if (e.until.isValid())
        rule.lastDay = e.until.toJulianDay();
}

bool extrasAllow(const Rule &rule, const DateParts &day)
{
    if (day.julianDay < rule.firstDay || day.julianDay > rule.lastDay)
        return false;
    const RuleExtras &e = rule.extras;
    if (e.nth && (e.nth == LastWeekOfMonth ? !day.lastWeekday : day.weekOfMonth != e.nth))
        return false;
    // Every interval has its from=, and the day is not before it.
    switch (e.unit) {
    case EveryUnit::None: return true;
    case EveryUnit::Days: return (day.julianDay - rule.fromDay) % e.every == 0;
    case EveryUnit::Weeks: return (day.julianDay - rule.fromDay) / 7 % e.every == 0;
    case EveryUnit::Months:
        // A D record repeats on from='s day of the month; a month without
        // that day is passed over, as iCalendar's BYMONTHDAY does.
        return (day.months - rule.fromMonths) % e.every == 0 &&
               (rule.kind != RuleKind::Daily || day.day == rule.fromDayOfMonth);
    case EveryUnit::Years: return (day.year - rule.fromYear) % e.every == 0;
    }
    return true;
}

} // namespace detail

namespace {

QString buildRecord(char kind, const QString &parameter, const QString &text)
{
    return QChar(QLatin1Char(kind)) + parameter + QChar(FieldSep) + text;
}

} // namespace

char kindLetter(RuleKind kind)
{
    switch (kind) {
    case RuleKind::Once: return 'N';
    case RuleKind::Daily: return 'D';
    case RuleKind::Weekly: return 'W';
    case RuleKind::Monthly: return 'M';
    case RuleKind::Yearly: return 'Y';
    }
    return 0;
}

QByteArrayView RecordView::text() const
{
    return detail::untilSeparator(afterRule);
}

std::optional<QByteArrayView> RecordView::further() const
{
    const qsizetype end = text().size();
    if (end == afterRule.size())
        return std::nullopt;
    return afterRule.sliced(end + 1);
}

DateParts::DateParts(QDate d) : date(d), julianDay(d.toJulianDay())
{
    d.getDate(&year, &month, &day);
    months = year * 12 + month - 1;
    weekOfMonth = (day - 1) / 7 + 1;
    lastWeekday = day + 7 > d.daysInMonth();
}

DayTarget::DayTarget(QDate day, const DateForms &forms)
    : DateParts(day)
    // The date forms only produce texts the files can hold.
    , dateText(encodeText(forms.dateText(day)))
    , monthText(QByteArray::number(day.month()))
{
    weekdayUpper = encodeText(forms.shortDayName(DateForms::weekdayOf(day)));
    for (char &c : weekdayUpper)
        c = detail::asciiUpper(c);
}

QString displayLine(const Rule &rule, QByteArrayView text, const DateForms &forms)
{
    const QString parameter = decodeLine(rule.parameter);
    // The rule, then the extras briefly, then the text.
    QString head;
    switch (rule.kind) {
    case RuleKind::Once: head = QStringLiteral("[N] ") + parameter; break;
    case RuleKind::Daily: head = QStringLiteral("[D] ") + parameter; break;
    case RuleKind::Weekly: head = QStringLiteral("[W] (") + parameter + QLatin1Char(')'); break;
    case RuleKind::Monthly:
        // A number that names no month is shown as it is stored.
        head = QStringLiteral("[M] (") +
               (rule.month >= 1 && rule.month <= 12 ? forms.shortMonthName(rule.month) : parameter) + QLatin1Char(')');
        break;
    case RuleKind::Yearly: head = QStringLiteral("[Y] (") + parameter + QLatin1Char(')'); break;
    }
    switch (rule.extrasState) {
    case ExtrasState::None: break;
    case ExtrasState::Valid: head += QLatin1Char(' ') + extrasBrief(rule.extras, forms); break;
    case ExtrasState::Bad: head += QLatin1Char(' ') + extrasAsStored(rule.further); break;
    }
    // A yearly line has no blank between ">" and the text.
    return head + (rule.kind == RuleKind::Yearly ? QStringLiteral(" >") : QStringLiteral(" > ")) + decodeLine(text);
}

QString extrasProblem(const Rule &rule)
{
    return readExtras(rule.kind, rule.further).problem.value_or(QString());
}

DayTargets::DayTargets(QDate first, int count, const DateForms &forms)
    : m_first(first), m_forms(forms), m_days(size_t(std::max(0, count)))
{
}

const DayTarget &DayTargets::at(QDate date)
{
    std::optional<DayTarget> &day = m_days[size_t(m_first.daysTo(date))];
    if (!day)
        day.emplace(date, m_forms);
    return *day;
}

std::optional<int> noticeDays(const Rule &rule, QDate date, DayTargets &days)
{
    if (!rule.hasNotice())
        return std::nullopt;
    for (int k = 1; k <= rule.extras.notice; ++k) {
        const QDate next = date.addDays(k);
        if (next > LastDate)
            break;
        if (fallsOn(rule, days.at(next)))
            return k;
    }
    return std::nullopt;
}

QString shownText(const Rule &rule, QByteArrayView text, QDate date)
{
    QString shown = decodeLine(text);
    if (rule.extrasState == ExtrasState::Valid && rule.extras.since && date.year() > rule.extras.since)
        shown += QStringLiteral(" (%1)").arg(date.year() - rule.extras.since);
    return shown;
}

unsigned weekdaysOf(const Rule &rule, const DateForms &forms)
{
    unsigned days = 0;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        QByteArray upper = encodeText(forms.shortDayName(weekday));
        for (char &c : upper)
            c = detail::asciiUpper(c);
        if (detail::equalsAsciiUpper(rule.parameter, upper))
            days |= 1u << weekday;
    }
    return days;
}

namespace {

QDate dateOfMonths(int months, int day) { return QDate(months / 12, months % 12 + 1, day); }

// The nth (1 to 4) or last weekday (1 Sunday to 7 Saturday) of a month.
QDate nthWeekday(int year, int month, int weekday, int nth)
{
    if (nth == LastWeekOfMonth) {
        const QDate last(year, month, QDate(year, month, 1).daysInMonth());
        return last.addDays(-((DateForms::weekdayOf(last) - weekday + 7) % 7));
    }
    const QDate first(year, month, 1);
    return first.addDays((weekday - DateForms::weekdayOf(first) + 7) % 7 + 7 * (nth - 1));
}

// The first month from `months` on that counts for an interval of every
// months from fromMonths.
int alignedMonths(int months, int fromMonths, int every)
{
    const int off = (months - fromMonths) % every;
    return off == 0 ? months : months + every - off;
}

// The first date from d on that the rule's kind and its intervals and nth=
// can give (from=, until= and since= are the caller's): each kind steps
// straight to its next date instead of trying every day.
std::optional<QDate> nextCandidate(const Rule &rule, QDate d, const DateForms &forms, unsigned weekdays)
{
    const bool extras = rule.extrasState == ExtrasState::Valid;
    const EveryUnit unit = extras ? rule.extras.unit : EveryUnit::None;
    const int every = extras ? rule.extras.every : 0;
    const int nth = extras ? rule.extras.nth : 0;
    const DateParts at(d);
    switch (rule.kind) {
    case RuleKind::Once: {
        // Due where the parameter equals the date text, so a date written in
        // another form is due on no date at all.
        const QString parameter = decodeLine(rule.parameter);
        const std::optional<QDate> date = forms.parseDate(parameter);
        if (!date || forms.dateText(*date) != parameter || *date < d)
            return std::nullopt;
        return date;
    }
    case RuleKind::Daily:
        if (unit == EveryUnit::Days) {
            const qint64 k = (at.julianDay - rule.fromDay + every - 1) / every;
            return QDate::fromJulianDay(rule.fromDay + k * every);
        }
        if (unit == EveryUnit::Months) {
            for (int m = alignedMonths(at.months, rule.fromMonths, every); m / 12 <= LastDate.year(); m += every) {
                const QDate date = dateOfMonths(m, 1);
                if (rule.fromDayOfMonth <= date.daysInMonth() && dateOfMonths(m, rule.fromDayOfMonth) >= d)
                    return dateOfMonths(m, rule.fromDayOfMonth);
            }
            return std::nullopt;
        }
        return d;
    case RuleKind::Weekly: {
        if (!weekdays)
            return std::nullopt;
        if (nth) {
            const int step = unit == EveryUnit::Months ? every : 1;
            int m = unit == EveryUnit::Months ? alignedMonths(at.months, rule.fromMonths, every) : at.months;
            for (; m / 12 <= LastDate.year(); m += step) {
                std::optional<QDate> best;
                for (int w = 1; w <= 7; ++w) {
                    if (!(weekdays & (1u << w)))
                        continue;
                    const QDate date = nthWeekday(m / 12, m % 12 + 1, w, nth);
                    if (date >= d && (!best || date < *best))
                        best = date;
                }
                if (best)
                    return best;
            }
            return std::nullopt;
        }
        // In blocks of seven days from from=, every `every` of them.
        const int blockWeeks = unit == EveryUnit::Weeks ? every : 1;
        const qint64 origin = unit == EveryUnit::Weeks ? rule.fromDay : at.julianDay;
        qint64 block = (at.julianDay - origin) / 7;
        block += (blockWeeks - block % blockWeeks) % blockWeeks;
        for (qint64 day = std::max(at.julianDay, origin + 7 * block); day <= LastDate.toJulianDay();) {
            const QDate date = QDate::fromJulianDay(day);
            if (weekdays & (1u << DateForms::weekdayOf(date)))
                return date;
            ++day;
            if (day == origin + 7 * (block + 1)) {
                block += blockWeeks;
                day = origin + 7 * block;
            }
        }
        return std::nullopt;
    }
    case RuleKind::Monthly: {
        // The parameter as the match compares it: "05" is no month.
        const int month = rule.month;
        if (month < 1 || month > 12 || rule.parameter != QByteArray::number(month))
            return std::nullopt;
        if (at.month == month)
            return d;
        const int year = at.month < month ? at.year : at.year + 1;
        return year > LastDate.year() ? std::nullopt : std::optional<QDate>(QDate(year, month, 1));
    }
    case RuleKind::Yearly: {
        // 29 February waits for a leap year.
        const int step = unit == EveryUnit::Years ? every : 1;
        int year = at.year;
        if (unit == EveryUnit::Years)
            year += (every - (year - rule.fromYear) % every) % every;
        for (; year <= LastDate.year(); year += step) {
            const QDate date(year, rule.yearlyMonth, rule.yearlyDay);
            if (date.isValid() && date >= d)
                return date;
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<QDate> firstDateFrom(const Rule &rule, QDate start, const DateForms &forms, QDate last)
{
    const bool extras = rule.extrasState == ExtrasState::Valid;
    qint64 lo = start.toJulianDay();
    qint64 hi = std::min(last, LastDate).toJulianDay();
    if (extras) {
        lo = std::max(lo, rule.firstDay);
        hi = std::min(hi, rule.lastDay);
    }
    const unsigned weekdays = rule.kind == RuleKind::Weekly ? weekdaysOf(rule, forms) : 0;
    for (QDate d = QDate::fromJulianDay(lo); d.toJulianDay() <= hi;) {
        const std::optional<QDate> found = nextCandidate(rule, d, forms, weekdays);
        if (!found || found->toJulianDay() > hi)
            return std::nullopt;
        // Every candidate is a date of the rule; the check keeps it so
        // should a step ever be wrong.
        if (!extras || detail::extrasAllow(rule, DateParts(*found)))
            return found;
        d = found->addDays(1);
    }
    return std::nullopt;
}

namespace {

QString kindRecord(const DialogChoices &c, const DateForms &forms)
{
    const char letter = kindLetter(c.kind);
    switch (c.kind) {
    case RuleKind::Once:
    case RuleKind::Yearly: return buildRecord(letter, forms.dateText(c.date), c.text);
    case RuleKind::Daily: return buildRecord(letter, QString(), c.text);
    case RuleKind::Weekly: return buildRecord(letter, forms.shortDayName(DateForms::weekdayOf(c.date)), c.text);
    case RuleKind::Monthly: return buildRecord(letter, QString::number(c.date.month()), c.text);
    }
    return QString();
}

// Equal rules written alike: every=1 where from= alone gives the same
// dates, and from= moved to the first date the rule gives.
RuleExtras writtenExtras(const DialogChoices &c, const RuleExtras &extras, const DateForms &forms)
{
    RuleExtras e = extras;
    // Every month on a D record is the day of the month of from=, which
    // from= alone is not.
    if (e.every == 1 && (e.unit != EveryUnit::Months || c.kind == RuleKind::Weekly)) {
        e.every = 0;
        e.unit = EveryUnit::None;
    }
    if (!e.from.isValid())
        return e;
    // The rule alone, without the text, which need not be in the file's
    // character set yet.
    const QByteArray line = encodeText(kindRecord({c.kind, c.date, QString()}, forms) + extrasFields(e));
    Rule rule;
    if (!readRule(viewRecord(line), forms, rule) || rule.extrasState != ExtrasState::Valid)
        return e;
    if (const std::optional<QDate> first = firstDateFrom(rule, e.from, forms))
        e.from = *first;
    return e;
}

} // namespace

QString recordFor(const DialogChoices &c, const DateForms &forms, const RuleExtras &extras)
{
    const QString record = kindRecord(c, forms);
    if (extras.isEmpty())
        return record;
    return record + extrasFields(writtenExtras(c, extras, forms));
}

std::optional<DialogFill> dialogFill(QByteArrayView rawLine, const DateForms &forms)
{
    const RecordView record = viewRecord(rawLine);
    const std::optional<Rule> rule = readRule(record, forms);
    if (!rule)
        return std::nullopt;
    DialogFill fill;
    fill.kind = rule->kind;
    fill.text = decodeLine(record.text());
    fill.extrasState = rule->extrasState;
    fill.extras = rule->extras;
    switch (rule->kind) {
    case RuleKind::Once: fill.date = forms.toDate(decodeLine(rule->parameter)); break;
    case RuleKind::Yearly: fill.date = rule->yearly; break;
    case RuleKind::Monthly: fill.month = rule->month; break;
    case RuleKind::Daily:
    case RuleKind::Weekly: break;
    }
    return fill;
}

} // namespace qd
