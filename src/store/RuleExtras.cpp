#include "RuleExtras.h"

#include "Charset.h"
#include "Constants.h"
#include "Rule.h"
#include "TextFile.h"

#include <QStringList>

namespace qd {

namespace {

enum class Tag { Every, From, Nth, Until, Notice, Since };
constexpr const char *TagNames[] = {"every", "from", "nth", "until", "notice", "since"};
constexpr int TagCount = int(std::size(TagNames));

struct Field {
    QByteArrayView whole;
    std::optional<Tag> tag; // none: not a field of the rule
    QByteArrayView value;   // after "="
};

// A tag is matched in any letter case, as the kind letter is.
Field fieldOf(QByteArrayView bytes)
{
    Field f{bytes, std::nullopt, {}};
    const qsizetype eq = bytes.indexOf('=');
    if (eq <= 0)
        return f;
    const QByteArrayView name = bytes.first(eq);
    for (int t = 0; t < TagCount; ++t) {
        const QByteArrayView known(TagNames[t]);
        if (name.size() != known.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < name.size() && same; ++i)
            same = detail::asciiUpper(name[i]) == detail::asciiUpper(known[i]);
        if (same) {
            f.tag = Tag(t);
            f.value = bytes.sliced(eq + 1);
            break;
        }
    }
    return f;
}

template <class Each>
void forEachField(QByteArrayView further, Each &&each)
{
    for (;;) {
        const QByteArrayView field = detail::untilSeparator(further);
        each(fieldOf(field));
        if (field.size() == further.size())
            return;
        further = further.sliced(field.size() + 1);
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal digits from 1 to max, at most four of them.
std::optional<int> readCount(QByteArrayView digits, int max)
{
    if (digits.isEmpty() || digits.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > max)
        return std::nullopt;
    return value;
}

std::optional<EveryUnit> unitOf(char letter)
{
    switch (detail::asciiUpper(letter)) {
    case 'D': return EveryUnit::Days;
    case 'W': return EveryUnit::Weeks;
    case 'M': return EveryUnit::Months;
    case 'Y': return EveryUnit::Years;
    }
    return std::nullopt;
}

bool equalsWord(QByteArrayView bytes, const char *word)
{
    const QByteArrayView w(word);
    if (bytes.size() != w.size())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (detail::asciiUpper(bytes[i]) != detail::asciiUpper(w[i]))
            return false;
    }
    return true;
}

QString quoted(QByteArrayView field) { return QLatin1Char('\'') + decodeLine(field) + QLatin1Char('\''); }

// Why a field's value does not read, or nothing.
std::optional<QString> readValue(const Field &f, RuleExtras &e)
{
    const QByteArrayView v = f.value;
    switch (*f.tag) {
    case Tag::Every: {
        const std::optional<int> n = v.isEmpty() ? std::nullopt : readCount(v.chopped(1), MaxEvery);
        const std::optional<EveryUnit> unit = v.isEmpty() ? std::nullopt : unitOf(v.back());
        if (!n || !unit)
            return quoted(f.whole) + QStringLiteral(" is not a valid interval: every= takes 1 to %1 and d, w, m or y, "
                                                    "for instance every=2w")
                                         .arg(MaxEvery);
        e.every = *n;
        e.unit = *unit;
        return std::nullopt;
    }
    case Tag::From:
    case Tag::Until: {
        const std::optional<QDate> date = readFieldDate(v);
        if (!date)
            return quoted(f.whole) + QStringLiteral(" is not a valid date: write %1=yyyy-MM-dd")
                                         .arg(QLatin1StringView(TagNames[int(*f.tag)]));
        (*f.tag == Tag::From ? e.from : e.until) = *date;
        return std::nullopt;
    }
    case Tag::Nth:
        if (equalsWord(v, "last")) {
            e.nth = LastWeekOfMonth;
            return std::nullopt;
        }
        if (const std::optional<int> n = readCount(v, 4); n && v.size() == 1) {
            e.nth = *n;
            return std::nullopt;
        }
        return quoted(f.whole) + QStringLiteral(" is not a valid week of the month: nth= takes 1 to 4 or last");
    case Tag::Notice:
        if (const std::optional<int> n = readCount(v, MaxNotice)) {
            e.notice = *n;
            return std::nullopt;
        }
        return quoted(f.whole) + QStringLiteral(" is not a valid notice: notice= takes 1 to %1 days").arg(MaxNotice);
    case Tag::Since:
        if (const std::optional<int> n = readCount(v, 9999)) {
            e.since = *n;
            return std::nullopt;
        }
        return quoted(f.whole) + QStringLiteral(" is not a valid year: since= takes a year from 1 to 9999");
    }
    return std::nullopt;
}

// Whether an interval of unit goes with a rule of kind (nth given or not).
bool everyGoesWith(EveryUnit unit, RuleKind kind, bool nth)
{
    switch (unit) {
    case EveryUnit::Days: return kind == RuleKind::Daily;
    case EveryUnit::Weeks: return kind == RuleKind::Weekly && !nth;
    case EveryUnit::Months: return kind == RuleKind::Daily || (kind == RuleKind::Weekly && nth);
    case EveryUnit::Years: return kind == RuleKind::Yearly;
    case EveryUnit::None: return true;
    }
    return false;
}

QString recordOf(RuleKind kind, bool nth)
{
    return QStringLiteral("a %1 record%2").arg(QChar(QLatin1Char(kindLetter(kind))), nth ? QStringLiteral(" with nth=") : QString());
}

QString ordinal(int n)
{
    switch (n) {
    case 1: return QStringLiteral("1st");
    case 2: return QStringLiteral("2nd");
    case 3: return QStringLiteral("3rd");
    case LastWeekOfMonth: return QStringLiteral("last");
    }
    return QString::number(n) + QStringLiteral("th");
}

QString unitWords(EveryUnit unit, int n)
{
    const bool one = n == 1;
    switch (unit) {
    case EveryUnit::Days: return one ? QStringLiteral("day") : QStringLiteral("days");
    case EveryUnit::Weeks: return one ? QStringLiteral("week") : QStringLiteral("weeks");
    case EveryUnit::Months: return one ? QStringLiteral("month") : QStringLiteral("months");
    case EveryUnit::Years: return one ? QStringLiteral("year") : QStringLiteral("years");
    case EveryUnit::None: break;
    }
    return QString();
}

} // namespace

ExtrasReading readExtras(RuleKind kind, QByteArrayView further)
{
    ExtrasReading r;
    bool seen[TagCount] = {};
    QByteArrayView fieldOfTag[TagCount];
    forEachField(further, [&](const Field &f) {
        if (r.problem || !f.tag)
            return;
        const int t = int(*f.tag);
        if (seen[t]) {
            r.problem = quoted(f.whole) + QStringLiteral(": %1= is given twice").arg(QLatin1StringView(TagNames[t]));
            return;
        }
        seen[t] = true;
        fieldOfTag[t] = f.whole;
        r.problem = readValue(f, r.extras);
    });
    if (r.problem)
        return r;

    const RuleExtras &e = r.extras;
    const bool nth = e.nth != 0;
    if (nth && kind != RuleKind::Weekly)
        r.problem = quoted(fieldOfTag[int(Tag::Nth)]) +
                    QStringLiteral(" does not go with %1: nth= goes with a W record").arg(recordOf(kind, false));
    else if (e.since && kind != RuleKind::Yearly)
        r.problem = quoted(fieldOfTag[int(Tag::Since)]) +
                    QStringLiteral(" does not go with %1: since= goes with a Y record").arg(recordOf(kind, false));
    else if (!everyGoesWith(e.unit, kind, nth))
        r.problem = quoted(fieldOfTag[int(Tag::Every)]) +
                    QStringLiteral(" does not go with %1: every=Nd and every=Nm repeat a D record, every=Nw a W "
                                   "record, every=Nm a W record with nth=, every=Ny a Y record")
                        .arg(recordOf(kind, nth));
    else if (e.every && !e.from.isValid())
        r.problem = quoted(fieldOfTag[int(Tag::Every)]) + QStringLiteral(" needs from=yyyy-MM-dd, the first date counted");
    return r;
}

QString extrasFields(const RuleExtras &e)
{
    QString out;
    auto field = [&out](const char *tag, const QString &value) {
        out += QChar(FieldSep) + QLatin1StringView(tag) + QLatin1Char('=') + value;
    };
    if (e.every)
        field("every", QString::number(e.every) + QLatin1Char(char(e.unit)));
    if (e.from.isValid())
        field("from", fieldDate(e.from));
    if (e.nth)
        field("nth", e.nth == LastWeekOfMonth ? QStringLiteral("last") : QString::number(e.nth));
    if (e.until.isValid())
        field("until", fieldDate(e.until));
    if (e.notice)
        field("notice", QString::number(e.notice));
    if (e.since)
        field("since", QString::number(e.since));
    return out;
}

QByteArray otherFields(QByteArrayView further)
{
    QByteArray out;
    forEachField(further, [&out](const Field &f) {
        if (!f.tag) {
            out += char(FieldSepByte);
            out += f.whole;
        }
    });
    return out;
}

QString extrasAsStored(QByteArrayView further)
{
    QStringList fields;
    forEachField(further, [&fields](const Field &f) {
        if (f.tag)
            fields << decodeLine(f.whole);
    });
    return fields.join(QLatin1Char(' '));
}

QString extrasBrief(const RuleExtras &e, const DateForms &forms)
{
    QStringList parts;
    if (e.nth)
        parts << ordinal(e.nth);
    if (e.every)
        parts << (e.every == 1 ? QStringLiteral("every ") + unitWords(e.unit, 1)
                               : QStringLiteral("every %1 %2").arg(e.every).arg(unitWords(e.unit, e.every)));
    if (e.from.isValid())
        parts << QStringLiteral("from ") + forms.dateText(e.from);
    if (e.until.isValid())
        parts << QStringLiteral("until ") + forms.dateText(e.until);
    if (e.since)
        parts << QStringLiteral("since %1").arg(e.since);
    if (e.notice)
        parts << (e.notice == 1 ? QStringLiteral("notice 1 day") : QStringLiteral("notice %1 days").arg(e.notice));
    return parts.join(QLatin1Char(' '));
}

QString fieldDate(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> readFieldDate(QByteArrayView t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(t[i]))
            return std::nullopt;
    }
    auto number = [&t](int at, int width) {
        int v = 0;
        for (int i = at; i < at + width; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return date;
}

} // namespace qd
