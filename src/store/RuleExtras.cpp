// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleExtras.h"

#include "Charset.h"
#include "Constants.h"
#include "Rule.h"
#include "TextFile.h"

#include <QStringList>

#include <string_view>

namespace qd {

namespace {

// Reads the tagged fields that can follow a record's text, such as "every=2w" or "nth=last", into
// a RuleExtras, checks that they fit the record's kind, and turns them back into stored fields or
// a short description. A line is cut at separators, fieldOf sorts each piece by tag, readValue
// converts its value, and readInto checks the combination once all pieces are in. Both public
// readers go through readInto, so the evaluation and the error report cannot disagree; they differ
// only in whether a reason is asked for. Pieces without a known tag are no error: reading skips
// them and otherFields hands them back unchanged.
enum class Tag { Every, From, Nth, Until, Notice, Since };
// Both arrays are indexed by int(Tag), so they must keep the order of the enumeration. A new tag
// also needs a case in fieldOf and readValue, and a line in extrasFields and extrasBrief.
constexpr const char *TagNames[] = {"every", "from", "nth", "until", "notice", "since"};
constexpr std::string_view TagWords[] = {"every", "from", "nth", "until", "notice", "since"};
constexpr int TagCount = int(std::size(TagNames));

// The bytes spell the word, in any letter case (word in small letters): an
// ASCII capital differs from its small letter by the bit 0x20 alone.
bool spells(const char *bytes, std::string_view word)
{
    // The length is not checked here: the caller must know that bytes holds at least word.size()
    // bytes.
    for (size_t i = 0; i < word.size(); ++i) {
        if ((bytes[i] | 0x20) != word[i])
            return false;
    }
    return true;
}

// Both views point into the record's line, so a Field must not outlive those bytes.
struct Field {
    QByteArrayView whole;
    std::optional<Tag> tag; // none: not a field of the rule
    QByteArrayView value;   // after "="
};

// A field's tag, in any letter case, as the kind letter is: told by its
// first letter, since records with fields are read on every move of the
// calendar. Its value follows the "=".
Field fieldOf(QByteArrayView bytes)
{
    const char *b = bytes.data();
    const qsizetype n = bytes.size();
    // Whether the field begins with word and "=".
    auto is = [b, n](std::string_view word) {
        // The length test comes first, as it keeps both b[eq] and the comparison in spells within
        // the field.
        const qsizetype eq = qsizetype(word.size());
        return n > eq && b[eq] == '=' && spells(b, word);
    };
    Tag tag;
    // An empty field gives 0 and so ends up without a tag, as does an unknown first letter.
    switch (n ? b[0] | 0x20 : 0) {
    case 'e': tag = Tag::Every; break;
    case 'f': tag = Tag::From; break;
    // Two tags start with n. The fourth byte tells them apart: "nth=2" has "=" there, "notice=3"
    // has "i".
    case 'n': tag = n > 3 && b[3] == '=' ? Tag::Nth : Tag::Notice; break;
    case 'u': tag = Tag::Until; break;
    case 's': tag = Tag::Since; break;
    default: return {bytes, std::nullopt, {}};
    }
    // The first letter only proposes a tag; the whole word and its "=" must follow. "friday=1" or
    // a bare "from" is therefore a field without a tag, while "from=" is a tagged field with an
    // empty value, which readValue then refuses.
    const std::string_view word = TagWords[int(tag)];
    if (!is(word))
        return {bytes, std::nullopt, {}};
    return {bytes, tag, bytes.sliced(qsizetype(word.size()) + 1)};
}

template <class Each>
void forEachField(QByteArrayView further, Each &&each)
{
    const char *p = further.data();
    const char *const end = p + further.size();
    for (;;) {
        const char *sep = nextByte(p, end, char(FieldSepByte));
        // The piece is handed over before the test for the end, so the last field needs no
        // separator after it, and empty input still yields one empty field.
        if (!each(fieldOf(QByteArrayView(p, sep - p))) || sep == end)
            return;
        p = sep + 1;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal digits from 1 to max, at most four of them.
std::optional<int> readCount(QByteArrayView digits, int max)
{
    // Four digits at most keep the value far from overflow. Leading zeros are accepted within that
    // length: "007" reads as 7, "00001" is refused.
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
    switch (letter | 0x20) {
    case 'd': return EveryUnit::Days;
    case 'w': return EveryUnit::Weeks;
    case 'm': return EveryUnit::Months;
    case 'y': return EveryUnit::Years;
    }
    return std::nullopt;
}

QString quoted(QByteArrayView field) { return QLatin1Char('\'') + decodeLine(field) + QLatin1Char('\''); }

// Reads a field's value into e, or says why it does not read (into why,
// when it is given: the evaluation asks only whether).
bool readValue(const Field &f, RuleExtras &e, QString *why)
{
    const QByteArrayView v = f.value;
    auto fail = [&](const QString &text) {
        if (why)
            *why = quoted(f.whole) + text;
        return false;
    };
    // The field must have a tag, which readInto checks before calling.
    switch (*f.tag) {
    case Tag::Every: {
        // The last byte is the unit and everything before it the count: "2w" gives 2 and weeks.
        // "w" fails for want of digits, "12" for want of a unit. The test for empty guards chopped
        // and back, which need at least one byte.
        const std::optional<int> n = v.isEmpty() ? std::nullopt : readCount(v.chopped(1), MaxEvery);
        const std::optional<EveryUnit> unit = v.isEmpty() ? std::nullopt : unitOf(v.back());
        if (!n || !unit)
            return fail(QStringLiteral(" is not a valid interval: every= takes 1 to %1 and d, w, m or y, for instance "
                                       "every=2w")
                            .arg(MaxEvery));
        e.every = *n;
        e.unit = *unit;
        return true;
    }
    case Tag::From:
    case Tag::Until: {
        const std::optional<QDate> date = readFieldDate(v);
        if (!date)
            return fail(QStringLiteral(" is not a valid date: write %1=yyyy-MM-dd").arg(QLatin1StringView(TagNames[int(*f.tag)])));
        (*f.tag == Tag::From ? e.from : e.until) = *date;
        return true;
    }
    case Tag::Nth:
        if (v.size() == 4 && spells(v.data(), "last")) {
            e.nth = LastWeekOfMonth;
            return true;
        }
        if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
            e.nth = v[0] - '0';
            return true;
        }
        return fail(QStringLiteral(" is not a valid week of the month: nth= takes 1 to 4 or last"));
    case Tag::Notice:
        if (const std::optional<int> n = readCount(v, MaxNotice)) {
            e.notice = *n;
            return true;
        }
        return fail(QStringLiteral(" is not a valid notice: notice= takes 1 to %1 days").arg(MaxNotice));
    case Tag::Since:
        if (const std::optional<int> n = readCount(v, 9999)) {
            e.since = *n;
            return true;
        }
        return fail(QStringLiteral(" is not a valid year: since= takes a year from 1 to 9999"));
    }
    return true;
}

// Whether an interval of unit goes with a rule of kind (nth given or not).
bool everyGoesWith(EveryUnit unit, RuleKind kind, bool nth)
{
    // With nth= a weekly rule picks one week of a month, so its interval counts months: "every=2m"
    // fits a W record with nth=2, "every=2w" only one without nth=. None means that no every= was
    // given and goes with every kind.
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
    // Since nth= takes only 1 to 4 or last, the only number that gets here from a record is 4.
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

namespace {

// The one reading of the fields, for the evaluation (why null) and for the
// report (why set).
ExtrasState readInto(RuleKind kind, QByteArrayView further, RuleExtras &e, QString *why)
{
    // One bit for each tag met, used to find repeats and, after the loop, to tell whether there
    // was a tagged field at all.
    unsigned seen = 0;
    // The field of each tag, for the messages only.
    QByteArrayView fieldOfTag[TagCount];
    const char *p = further.data();
    const char *const end = p + further.size();
    for (;;) {
        const char *sep = nextByte(p, end, char(FieldSepByte));
        const Field f = fieldOf(QByteArrayView(p, sep - p));
        if (f.tag) {
            const unsigned bit = 1u << int(*f.tag);
            // Letter case makes no difference, so "from=" and "FROM=" count as the same tag. A
            // repeat makes the whole reading Bad, even where both values are equal.
            if (seen & bit) {
                if (why)
                    *why = quoted(f.whole) + QStringLiteral(": %1= is given twice").arg(QLatin1StringView(TagNames[int(*f.tag)]));
                return ExtrasState::Bad;
            }
            seen |= bit;
            if (why)
                fieldOfTag[int(*f.tag)] = f.whole;
            if (!readValue(f, e, why))
                return ExtrasState::Bad;
        }
        if (sep == end)
            break;
        p = sep + 1;
    }
    // A record whose further fields all lack a known tag is treated like one without extras, not
    // as Bad.
    if (!seen)
        return ExtrasState::None;

    // Combinations are judged only after the loop because fields may come in any order: in a W
    // record "every=1m" is right only thanks to an nth= that may stand after it. An interval also
    // needs from=, the date its counting starts at.
    const bool nth = e.nth != 0;
    const bool fits = (!nth || kind == RuleKind::Weekly) && (!e.since || kind == RuleKind::Yearly) &&
                      everyGoesWith(e.unit, kind, nth) && (!e.every || e.from.isValid());
    if (fits)
        return ExtrasState::Valid;
    if (!why)
        return ExtrasState::Bad;
    // The tests follow the conditions of fits, and the first that fails gives the message. The
    // last branch is thus reached only for an every= without from=. Each branch quotes a field
    // that was really given, since an absent every= passes everyGoesWith.
    if (nth && kind != RuleKind::Weekly)
        *why = quoted(fieldOfTag[int(Tag::Nth)]) +
               QStringLiteral(" does not go with %1: nth= goes with a W record").arg(recordOf(kind, false));
    else if (e.since && kind != RuleKind::Yearly)
        *why = quoted(fieldOfTag[int(Tag::Since)]) +
               QStringLiteral(" does not go with %1: since= goes with a Y record").arg(recordOf(kind, false));
    else if (!everyGoesWith(e.unit, kind, nth))
        *why = quoted(fieldOfTag[int(Tag::Every)]) +
               QStringLiteral(" does not go with %1: every=Nd and every=Nm repeat a D record, every=Nw a W "
                              "record, every=Nm a W record with nth=, every=Ny a Y record")
                   .arg(recordOf(kind, nth));
    else
        *why = quoted(fieldOfTag[int(Tag::Every)]) + QStringLiteral(" needs from=yyyy-MM-dd, the first date counted");
    return ExtrasState::Bad;
}

} // namespace

ExtrasReading readExtras(RuleKind kind, QByteArrayView further)
{
    ExtrasReading r;
    QString why;
    // When the problem is set, extras may hold the values read before the failure and must not be
    // used as a rule.
    if (readInto(kind, further, r.extras, &why) == ExtrasState::Bad)
        r.problem = why;
    return r;
}

ExtrasState readExtrasInto(RuleKind kind, QByteArrayView further, RuleExtras &extras)
{
    // The caller may reuse one object for many records; without this reset a from= or notice= of
    // the previous record would carry over to one that lacks it.
    extras = RuleExtras();
    return readInto(kind, further, extras, nullptr);
}

QString extrasFields(const RuleExtras &e)
{
    QString out;
    auto field = [&out](const char *tag, const QString &value) {
        // Each field brings its own leading separator, so the result can be appended straight to a
        // record's text and is empty when there are no extras.
        out += QChar(FieldSep) + QLatin1StringView(tag) + QLatin1Char('=') + value;
    };
    // The order is fixed here, whatever order the fields were read in, so equal extras give equal
    // text. The unit's enumeration value is itself the letter written, as in "2w".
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
    // The bytes are kept undecoded and in their order: foo, every=2w and bar give foo and bar,
    // each after a separator. Empty input counts as one empty field and gives a lone separator.
    forEachField(further, [&out](const Field &f) {
        if (!f.tag) {
            out += char(FieldSepByte);
            out += f.whole;
        }
        return true;
    });
    return out;
}

QString extrasAsStored(QByteArrayView further)
{
    QStringList fields;
    // Tagged fields are listed whether or not their values read, which lets a Bad rule still be
    // shown.
    forEachField(further, [&fields](const Field &f) {
        if (f.tag)
            fields << decodeLine(f.whole);
        return true;
    });
    return fields.join(QLatin1Char(' '));
}

QString extrasBrief(const RuleExtras &e, const DateForms &forms)
{
    QStringList parts;
    // The week comes first to read on from the weekday, and a count of one is left out: "2nd every
    // month from ...", but "last every 3 months from ...".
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
    // The padding gives years 1 to 9999 exactly ten characters, the only length readFieldDate
    // accepts: year 800 becomes "0800".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> readFieldDate(QByteArrayView t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    int digits[8];
    int n = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(t[i]))
            return std::nullopt;
        digits[n++] = t[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // Worked out here rather than by QDate(year, month, day): a record's
    // dates are read on every move of the calendar.
    static constexpr int DaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month's range must be tested before DaysIn is indexed with it. February gets its extra
    // day from the leap test: 29 February is accepted in 2000 but refused in 2100.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysIn[month - 1] + (month == 2 && leap))
        return std::nullopt;
    // The Julian day of a Gregorian date (Fliegel and Van Flandern).
    const qint64 a = (14 - month) / 12;
    const qint64 y = year + 4800 - a;
    const qint64 m = month + 12 * a - 3;
    return QDate::fromJulianDay(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

} // namespace qd
