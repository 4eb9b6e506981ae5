#pragma once
// What a message record means. A record is "<kind><parameter>" FieldSep
// "<text>" [FieldSep ...]; its rule (the kind and what the parameter says) is
// read once here, and everything that asks what a record means goes through
// the functions below: which dates it falls on and how it is listed (the
// evaluation and the login start), what the dialog shows for it and writes
// for the user's choices, and how it repeats in the calendar export.
#include "Constants.h"
#include "DateForms.h"
#include "TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <cstring>
#include <optional>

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
};

// nullopt for a record of unknown kind. Throws the conversion error
// ("'5x' is not a valid integer value", "'31/2' is not a valid date") when an
// "M" or "Y" parameter does not convert.
inline std::optional<Rule> readRule(const RecordView &record, const DateForms &forms);
// The same into rule, for the evaluation's loop; false for an unknown kind.
inline bool readRule(const RecordView &record, const DateForms &forms, Rule &rule);

// The values of one date that every rule is compared with, worked out once
// for all the records evaluated on that date.
struct DayTarget {
    DayTarget(QDate date, const DateForms &forms);

    QDate date;
    QByteArray dateText;     // the date text, as a file holds it
    QByteArray weekdayUpper; // the short weekday name, ASCII letters upper-cased
    QByteArray monthText;    // the month number without a leading zero
};

inline bool fallsOn(const Rule &rule, const DayTarget &day);

// The line the Add/Remove page shows for the record, for instance
// "[W] (Mon) > Gym"; parameter and text appear as stored.
QString displayLine(const Rule &rule, QByteArrayView text, const DateForms &forms);

// The choices of the message dialog: the recurrence button checked, the
// dialog's date and the text.
struct DialogChoices {
    RuleKind kind = RuleKind::Once;
    QDate date;
    QString text;
};

// The record the dialog writes for its choices: "N" and "Y" take the date
// text, "W" the short weekday name, "M" the month number of the date.
QString recordFor(const DialogChoices &choices, const DateForms &forms);

// How a record opens in the dialog: the button to check and the text. The
// calendar moves to date when it is set ("N", "Y"), or to month keeping its
// day and year ("M"); otherwise ("D", "W") it stays where it was.
struct DialogFill {
    RuleKind kind = RuleKind::Once;
    std::optional<QDate> date;
    std::optional<int> month;
    QString text;
};

// nullopt for a record of unknown kind. Throws the conversion error when an
// "N" or "Y" date or an "M" month does not convert.
std::optional<DialogFill> dialogFill(QByteArrayView rawLine, const DateForms &forms);

// Both are read for every record of the file on every move of the calendar,
// so they are inline; only the conversions are not.
namespace detail {
qint32 monthNumber(QByteArrayView parameter);
QDate yearlyDate(QByteArrayView parameter, const DateForms &forms);
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
inline bool sameBytes(QByteArrayView a, const QByteArray &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.constData(), size_t(a.size())) == 0;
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
    case 'Y':
        rule.kind = RuleKind::Yearly;
        rule.yearly = detail::yearlyDate(record.parameter, forms);
        break;
    default: return false;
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

bool fallsOn(const Rule &rule, const DayTarget &day)
{
    switch (rule.kind) {
    case RuleKind::Once: return detail::sameBytes(rule.parameter, day.dateText);
    case RuleKind::Daily: return true;
    case RuleKind::Weekly: return detail::equalsAsciiUpper(rule.parameter, day.weekdayUpper);
    // The parameter as stored, not the number: "05" and " 5" never match.
    case RuleKind::Monthly: return detail::sameBytes(rule.parameter, day.monthText);
    case RuleKind::Yearly: return rule.yearly.day() == day.date.day() && rule.yearly.month() == day.date.month();
    }
    return false;
}

} // namespace qd
