// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a message record means. A record is "<kind><parameter>" FieldSep
// "<text>" [FieldSep ...]; its rule (the kind and what the parameter says) is
// read once here, and everything that asks what a record means goes through
// the functions below: which dates it falls on, which days give notice of
// one, and how it is listed (the evaluation and the login start), what the
// dialog shows for it and writes for the user's choices, and how it repeats
// in the calendar export. What a record says beyond its kind and parameter,
// in fields after its text, is told in RuleExtras.h.
#include "Constants.h"
#include "DateForms.h"
#include "RuleExtras.h"
#include "TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace qd {

// The five kinds, by the letter that starts a record: N, D, W, M, Y.
enum class RuleKind { Once, Daily, Weekly, Monthly, Yearly };

char kindLetter(RuleKind kind);

// A record's fields as views into its line's bytes: the kind letter
// upper-cased (ASCII letters only, 0 for a line without one), the parameter
// as stored, and what follows the first separator. Nothing is decoded or
// copied, and the text is looked for only when asked for: most records of a
// long file are neither listed with their text nor due on the date.
struct RecordView {
    char kind = 0;
    QByteArrayView parameter;
    QByteArrayView afterRule; // everything after the first separator
    bool hasText = false;     // whether there is a first separator at all

    // The text field (field 2).
    QByteArrayView text() const;
    // Everything after the text's separator: further fields, which the rule
    // of the five kinds ignores and which stay with the line; nullopt when
    // the line has no such separator.
    std::optional<QByteArrayView> further() const;
};

inline RecordView viewRecord(QByteArrayView line);

// A record's rule. The parameter is read as its kind needs: "M" as a month
// number and "Y" as a date text, so that a record whose parameter does not
// convert has no rule at all; "N" and "W" compare their parameter as text.
struct Rule {
    RuleKind kind = RuleKind::Daily;
    QByteArrayView parameter; // as stored, a view into the line
    qint32 month = 0;         // Monthly: the parameter as a number (it may name no month)
    QDate yearly;             // Yearly: the parameter as a date; only its day and month count
    int yearlyDay = 0, yearlyMonth = 0;

    QByteArrayView text;    // field 2, as stored
    QByteArrayView further; // the fields after the text, as stored; empty when none
    ExtrasState extrasState = ExtrasState::None;
    RuleExtras extras; // when Valid
    // From the extras, for the comparison with each date: the first and the
    // last day that may count (from=, since=, until=, as Julian days), and
    // from= as a Julian day, its year, month (DateParts::months) and day.
    qint64 firstDay = 0, lastDay = 0, fromDay = 0;
    int fromYear = 0, fromMonths = 0, fromDayOfMonth = 0;

    bool hasNotice() const { return extrasState == ExtrasState::Valid && extras.notice > 0; }
};

// nullopt for a record of unknown kind. Throws the conversion error
// ("'5x' is not a valid integer value", "'31/2' is not a valid date") when an
// "M" or "Y" parameter does not convert. Further fields that do not read
// throw nothing: the rule's extrasState is Bad (see extrasProblem).
inline std::optional<Rule> readRule(const RecordView &record, const DateForms &forms);
// The same into rule, for the evaluation's loop; false for an unknown kind.
inline bool readRule(const RecordView &record, const DateForms &forms, Rule &rule);

// Why the further fields of a rule whose extrasState is Bad do not read.
QString extrasProblem(const Rule &rule);

// A date's numbers, as the extras compare them.
struct DateParts {
    explicit DateParts(QDate date);

    QDate date;
    qint64 julianDay;
    int year, month, day;
    int months;       // year * 12 + month - 1
    int weekOfMonth;  // 1 for days 1 to 7, 2 for 8 to 14...
    bool lastWeekday; // no later day of the month has its weekday
};

// The values of one date that every rule is compared with, worked out once
// for all the records evaluated on that date.
struct DayTarget : DateParts {
    DayTarget(QDate date, const DateForms &forms);

    QByteArray dateText;     // the date text, as a file holds it
    QByteArray weekdayUpper; // the short weekday name, ASCII letters upper-cased
    QByteArray monthText;    // the month number without a leading zero
};

// The day targets of the dates from first on, each worked out when first
// asked for: the notices of a date look at the days after it.
class DayTargets {
public:
    // count days, none after 31 December 9999.
    DayTargets(QDate first, int count, const DateForms &forms);
    // date must lie within the days from first.
    const DayTarget &at(QDate date) { return at(int(m_first.daysTo(date))); }
    // The target of the date index days after first, below size().
    const DayTarget &at(int index)
    {
        const std::optional<DayTarget> &day = m_days[size_t(index)];
        return day ? *day : build(index);
    }
    int size() const { return int(m_days.size()); }
    // The index of the date whose date text this is, or -1: a one-off
    // date's notice is found by one look-up instead of one comparison a day.
    inline int indexOfDateText(QByteArrayView text);

private:
    const DayTarget &build(int index);
    void buildTextIndex();
    // Date texts are a few bytes long: eight of them at each end, mixed,
    // tell the days of a month apart.
    static quint32 textHash(QByteArrayView text)
    {
        const qsizetype n = text.size();
        quint64 head = 0, tail = 0;
        if (n >= 8) {
            std::memcpy(&head, text.data(), 8);
            std::memcpy(&tail, text.data() + n - 8, 8);
        } else {
            for (char c : text)
                head = head << 8 | uchar(c);
        }
        const quint64 h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full);
        return quint32(h ^ (h >> 32));
    }
    struct TextSlot {
        quint32 hash = 0;
        int index = 0; // + 1; 0 for none
    };
    std::vector<TextSlot> m_byText; // by the hash of the date text; empty until asked

    QDate m_first;
    const DateForms &m_forms;
    std::vector<std::optional<DayTarget>> m_days;
};

inline bool fallsOn(const Rule &rule, const DayTarget &day);

// The days from a date to the nearest later date the rule gives, when its
// notice reaches back that far (1 to 31); nullopt otherwise, and for a rule
// without a notice. Whether the rule falls on the date itself is not asked
// here. after holds the 31 days after the date, from the day after it.
inline std::optional<int> noticeDays(const Rule &rule, DayTargets &after);

// The text as shown on date: a counted anniversary (since=) gets the years
// since then, "Anna's birthday (40)"; any other text is shown as stored.
QString shownText(const Rule &rule, QByteArrayView text, QDate date);

// The first date from start on (start included) that the rule gives, and
// none after last; nullopt when there is none. The same dates as fallsOn.
std::optional<QDate> firstDateFrom(const Rule &rule, QDate start, const DateForms &forms,
                                   QDate last = QDate(9999, 12, 31));

// The weekdays (1 Sunday to 7 Saturday, as bits 1 << weekday) whose short
// name a "W" parameter gives, as the match compares it.
unsigned weekdaysOf(const Rule &rule, const DateForms &forms);

// The line the Add/Remove page shows for the record, for instance
// "[W] (Mon) > Gym"; parameter and text appear as stored. The extras follow
// the rule briefly, "[W] (Tue) 2nd > Team"; further fields that do not
// read are shown as stored, "[W] (Tue) nth=5 > Team".
QString displayLine(const Rule &rule, QByteArrayView text, const DateForms &forms);

// The choices of the message dialog: the recurrence button checked, the
// dialog's date and the text.
struct DialogChoices {
    RuleKind kind = RuleKind::Once;
    QDate date;
    QString text;
};

// The record the dialog writes for its choices: "N" and "Y" take the date
// text, "W" the short weekday name, "M" the month number of the date; then
// the fields of the richer rule's extras (RuleExtras.h). from= is written as
// the first date the rule gives on or after it, and every=1 is left out
// where from= alone says the same, so that equal rules are written alike.
QString recordFor(const DialogChoices &choices, const DateForms &forms, const RuleExtras &extras = {});

// How a record opens in the dialog: the button to check and the text. The
// calendar moves to date when it is set ("N", "Y"), or to month keeping its
// day and year ("M"); otherwise ("D", "W") it stays where it was.
struct DialogFill {
    RuleKind kind = RuleKind::Once;
    std::optional<QDate> date;
    std::optional<int> month;
    QString text;
    ExtrasState extrasState = ExtrasState::None;
    RuleExtras extras; // when Valid
};

// nullopt for a record of unknown kind. Throws the conversion error when an
// "N" or "Y" date or an "M" month does not convert.
std::optional<DialogFill> dialogFill(QByteArrayView rawLine, const DateForms &forms);

// Both are read for every record of the file on every move of the calendar,
// so they are inline; only the conversions are not.
namespace detail {
qint32 monthNumber(QByteArrayView parameter);
QDate yearlyDate(QByteArrayView parameter, const DateForms &forms);
void readExtrasInto(Rule &rule);
bool extrasAllow(const Rule &rule, const DateParts &day);
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
// Date texts and month numbers are a few bytes long: compared in place by
// two loads that may overlap, instead of through a call to memcmp.
inline bool sameBytes(QByteArrayView a, const QByteArray &b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char *x = a.data(), *y = b.constData();
    auto same = [x, y](qsizetype at, auto word) {
        decltype(word) u, v;
        std::memcpy(&u, x + at, sizeof u);
        std::memcpy(&v, y + at, sizeof v);
        return u == v;
    };
    if (n >= 8 && n <= 16)
        return same(0, quint64()) && same(n - 8, quint64());
    if (n >= 4 && n < 8)
        return same(0, quint32()) && same(n - 4, quint32());
    return std::memcmp(x, y, size_t(n)) == 0;
}
inline bool equalsAsciiUpper(QByteArrayView text, const QByteArray &upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (asciiUpper(text[i]) != upper[i])
            return false;
    }
    return true;
}
inline QByteArrayView untilSeparator(QByteArrayView bytes)
{
    return bytes.first(nextByte(bytes.data(), bytes.data() + bytes.size(), char(FieldSepByte)) - bytes.data());
}
} // namespace detail

RecordView viewRecord(QByteArrayView line)
{
    RecordView r;
    const QByteArrayView rule = detail::untilSeparator(line);
    if (!rule.isEmpty()) {
        r.kind = detail::asciiUpper(rule[0]);
        r.parameter = rule.sliced(1);
    }
    if (rule.size() < line.size()) {
        r.afterRule = line.sliced(rule.size() + 1);
        r.hasText = true;
    }
    return r;
}

bool readRule(const RecordView &record, const DateForms &forms, Rule &rule)
{
    rule.parameter = record.parameter;
    switch (record.kind) {
    case 'N': rule.kind = RuleKind::Once; break;
    case 'D': rule.kind = RuleKind::Daily; break;
    case 'W': rule.kind = RuleKind::Weekly; break;
    case 'M':
        rule.kind = RuleKind::Monthly;
        rule.month = detail::monthNumber(record.parameter);
        break;
    case 'Y': {
        rule.kind = RuleKind::Yearly;
        rule.yearly = detail::yearlyDate(record.parameter, forms);
        int year = 0;
        rule.yearly.getDate(&year, &rule.yearlyMonth, &rule.yearlyDay);
        break;
    }
    default: return false;
    }
    // The text is looked for once here. Most records have no field after
    // it; one that has is read out of line.
    rule.text = detail::untilSeparator(record.afterRule);
    rule.extrasState = ExtrasState::None;
    if (rule.text.size() < record.afterRule.size()) {
        rule.further = record.afterRule.sliced(rule.text.size() + 1);
        detail::readExtrasInto(rule);
    } else {
        rule.further = QByteArrayView();
    }
    return true;
}

std::optional<Rule> readRule(const RecordView &record, const DateForms &forms)
{
    Rule rule;
    if (!readRule(record, forms, rule))
        return std::nullopt;
    return rule;
}

namespace detail {
inline bool kindFallsOn(const Rule &rule, const DayTarget &day)
{
    switch (rule.kind) {
    case RuleKind::Once: return sameBytes(rule.parameter, day.dateText);
    case RuleKind::Daily: return true;
    case RuleKind::Weekly: return equalsAsciiUpper(rule.parameter, day.weekdayUpper);
    // The parameter as stored, not the number: "05" and " 5" never match.
    case RuleKind::Monthly: return sameBytes(rule.parameter, day.monthText);
    case RuleKind::Yearly: return rule.yearlyDay == day.day && rule.yearlyMonth == day.month;
    }
    return false;
}
} // namespace detail

bool fallsOn(const Rule &rule, const DayTarget &day)
{
    // The extras only take dates away from the kind's.
    if (!detail::kindFallsOn(rule, day))
        return false;
    return rule.extrasState != ExtrasState::Valid || detail::extrasAllow(rule, day);
}

int DayTargets::indexOfDateText(QByteArrayView text)
{
    if (m_byText.empty())
        buildTextIndex();
    const size_t mask = m_byText.size() - 1;
    const quint32 hash = textHash(text);
    for (size_t slot = hash & mask; m_byText[slot].index; slot = (slot + 1) & mask) {
        const TextSlot &t = m_byText[slot];
        if (t.hash == hash && detail::sameBytes(text, at(t.index - 1).dateText))
            return t.index - 1;
    }
    return -1;
}

namespace detail {
std::optional<int> noticeDaysAhead(const Rule &rule, DayTargets &after);
} // namespace detail

std::optional<int> noticeDays(const Rule &rule, DayTargets &after)
{
    if (!rule.hasNotice())
        return std::nullopt;
    // A one-off date, the most common, by one look-up.
    if (rule.kind == RuleKind::Once) {
        const int k = after.indexOfDateText(rule.parameter);
        return k >= 0 && k < std::min(rule.extras.notice, after.size()) && fallsOn(rule, after.at(k))
                   ? std::optional<int>(k + 1)
                   : std::nullopt;
    }
    return detail::noticeDaysAhead(rule, after);
}

} // namespace qd
