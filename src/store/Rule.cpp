// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rule.h"

#include "Charset.h"
#include "Constants.h"
#include "Convert.h"
#include "Error.h"
#include "TextFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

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

namespace {

// What a record's further fields give its rule, for one text of them and
// one kind.
struct ReadFields {
    ExtrasState state = ExtrasState::None;
    RuleExtras extras;
    qint64 firstDay = 0, lastDay = 0, fromDay = 0;
    int fromYear = 0, fromMonths = 0, fromDayOfMonth = 0;
};

ReadFields readFields(RuleKind kind, QByteArrayView further)
{
    ReadFields r;
    r.state = qd::readExtrasInto(kind, further, r.extras);
    if (r.state != ExtrasState::Valid)
        return r;
    const RuleExtras &e = r.extras;
    r.firstDay = std::numeric_limits<qint64>::min();
    r.lastDay = std::numeric_limits<qint64>::max();
    if (e.from.isValid()) {
        r.fromDay = r.firstDay = e.from.toJulianDay();
        const DateParts from(e.from);
        r.fromYear = from.year;
        r.fromMonths = from.months;
        r.fromDayOfMonth = from.day;
    }
    if (e.since)
        r.firstDay = std::max(r.firstDay, QDate(e.since, 1, 1).toJulianDay());
    if (e.until.isValid())
        r.lastDay = e.until.toJulianDay();
    return r;
}

// Eight bytes from each end and the length, mixed: fields that differ
// differ there nearly always, and sameFields settles the rest.
quint64 fieldsHash(QByteArrayView s)
{
    const qsizetype n = s.size();
    quint64 head = 0, tail = 0;
    if (n >= 8) {
        std::memcpy(&head, s.data(), 8);
        std::memcpy(&tail, s.data() + n - 8, 8);
    } else {
        for (char c : s)
            head = head << 8 | uchar(c);
    }
    quint64 h = head * 0x9E3779B97F4A7C15ull ^ std::rotl(tail * 0xC2B2AE3D27D4EB4Full, 31) ^ quint64(n);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

bool sameFields(QByteArrayView a, const std::string &b)
{
    const qsizetype n = a.size();
    if (n != qsizetype(b.size()))
        return false;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 u, v;
        std::memcpy(&u, a.data() + i, 8);
        std::memcpy(&v, b.data() + i, 8);
        if (u != v)
            return false;
    }
    for (; i < n; ++i) {
        if (a[i] != b[size_t(i)])
            return false;
    }
    return true;
}

// The readings of the fields seen so far, by their text and kind: the
// window reads the whole file again on every move of the calendar, and its
// records' fields are the same each time. (An open hash table: a text is
// read once, and looked up after that.)
class FieldsMemo {
public:
    const ReadFields &reading(RuleKind kind, QByteArrayView further)
    {
        const quint64 hash = fieldsHash(further) ^ (quint64(kind) << 59);
        size_t at = size_t(hash) & (m_index.size() - 1);
        for (; m_index[at]; at = (at + 1) & (m_index.size() - 1)) {
            const Entry &e = m_entries[m_index[at] - 1];
            if (e.hash == hash && e.kind == kind && sameFields(further, e.text))
                return e.fields;
        }
        // Bounded (some 3 MB): the texts beyond are read every time.
        if (m_entries.size() >= MaxEntries) {
            m_scratch = readFields(kind, further);
            return m_scratch;
        }
        m_entries.push_back({hash, kind, std::string(further.data(), size_t(further.size())), readFields(kind, further)});
        m_index[at] = quint32(m_entries.size());
        if (m_entries.size() * 2 > m_index.size())
            grow();
        return m_entries.back().fields;
    }

private:
    struct Entry {
        quint64 hash;
        RuleKind kind;
        std::string text;
        ReadFields fields;
    };
    void grow()
    {
        m_index.assign(m_index.size() * 2, 0);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            size_t at = size_t(m_entries[i].hash) & (m_index.size() - 1);
            while (m_index[at])
                at = (at + 1) & (m_index.size() - 1);
            m_index[at] = quint32(i + 1);
        }
    }
    static constexpr size_t MaxEntries = 16384;
    std::vector<Entry> m_entries;
    std::vector<quint32> m_index = std::vector<quint32>(1024); // entry + 1; 0 for none
    ReadFields m_scratch;
};

} // namespace

void readExtrasInto(Rule &rule)
{
    thread_local FieldsMemo memo;
    const ReadFields &r = memo.reading(rule.kind, rule.further);
    rule.extrasState = r.state;
    if (r.state != ExtrasState::Valid)
        return;
    rule.extras = r.extras;
    rule.firstDay = r.firstDay;
    rule.lastDay = r.lastDay;
    rule.fromDay = r.fromDay;
    rule.fromYear = r.fromYear;
    rule.fromMonths = r.fromMonths;
    rule.fromDayOfMonth = r.fromDayOfMonth;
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

namespace {
// The date forms only produce texts the files can hold, mostly in ASCII,
// which needs no encoder: a notice looks at the next 31 days on every move
// of the calendar.
QByteArray fileBytes(const QString &text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    return encodeText(text);
}
} // namespace

DayTarget::DayTarget(QDate day, const DateForms &forms)
    : DateParts(day)
    , dateText(fileBytes(forms.dateText(day)))
    , monthText(QByteArray::number(day.month()))
{
    weekdayUpper = fileBytes(forms.shortDayName(DateForms::weekdayOf(day)));
    for (char &c : weekdayUpper)
        c = detail::asciiUpper(c);
}

QString displayLine(const Rule &rule, QByteArrayView text, const DateForms &forms)
{
    const QString parameter = decodeLine(rule.parameter);
    // The extras briefly, between the rule and the text.
    QString brief;
    switch (rule.extrasState) {
    case ExtrasState::None: break;
    case ExtrasState::Valid: brief = QLatin1Char(' ') + extrasBrief(rule.extras, forms); break;
    case ExtrasState::Bad: brief = QLatin1Char(' ') + extrasAsStored(rule.further); break;
    }
    switch (rule.kind) {
    case RuleKind::Once: return QStringLiteral("[N] ") + parameter + brief + QStringLiteral(" > ") + decodeLine(text);
    case RuleKind::Daily: return QStringLiteral("[D] ") + parameter + brief + QStringLiteral(" > ") + decodeLine(text);
    case RuleKind::Weekly:
        return QStringLiteral("[W] (") + parameter + QLatin1Char(')') + brief + QStringLiteral(" > ") + decodeLine(text);
    case RuleKind::Monthly: {
        // A number that names no month is shown as it is stored.
        const QString name = rule.month >= 1 && rule.month <= 12 ? forms.shortMonthName(rule.month) : parameter;
        return QStringLiteral("[M] (") + name + QLatin1Char(')') + brief + QStringLiteral(" > ") + decodeLine(text);
    }
    // No blank between ">" and the text.
    case RuleKind::Yearly:
        return QStringLiteral("[Y] (") + parameter + QLatin1Char(')') + brief + QStringLiteral(" >") + decodeLine(text);
    }
    return QString();
}

QString extrasProblem(const Rule &rule)
{
    return readExtras(rule.kind, rule.further).problem.value_or(QString());
}

DayTargets::DayTargets(QDate first, int count, const DateForms &forms)
    : m_first(first)
    , m_forms(forms)
    , m_days(size_t(std::max<qint64>(0, std::min<qint64>(count, first.daysTo(LastDate) + 1))))
{
}

const DayTarget &DayTargets::build(int index)
{
    return m_days[size_t(index)].emplace(m_first.addDays(index), m_forms);
}

void DayTargets::buildTextIndex()
{
    // Four slots a date: most texts that are none of them find an empty slot
    // at once.
    const size_t mask = std::bit_ceil(size_t(size()) * 4 + 4) - 1;
    m_byText.assign(mask + 1, TextSlot{});
    for (int i = 0; i < size(); ++i) {
        const quint32 hash = textHash(at(i).dateText);
        size_t slot = hash & mask;
        while (m_byText[slot].index)
            slot = (slot + 1) & mask;
        m_byText[slot] = {hash, i + 1};
    }
}

namespace detail {
std::optional<int> noticeDaysAhead(const Rule &rule, DayTargets &after)
{
    const int reach = std::min(rule.extras.notice, after.size());
    for (int k = 0; k < reach; ++k) {
        if (fallsOn(rule, after.at(k)))
            return k + 1;
    }
    return std::nullopt;
}
} // namespace detail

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
