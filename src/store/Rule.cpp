#include "Rule.h"

#include "Charset.h"
#include "Constants.h"
#include "Convert.h"
#include "Error.h"
#include "TextFile.h"

#include <cstring>

namespace qd {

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
    const QString text = decodeLine(parameter);
    const std::optional<QDate> date = forms.parseDate(text);
    if (!date)
        throw QuilldayError(dateError(text));
    return *date;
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

DayTarget::DayTarget(QDate day, const DateForms &forms)
    : date(day)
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
    switch (rule.kind) {
    case RuleKind::Once: return QStringLiteral("[N] ") + parameter + QStringLiteral(" > ") + decodeLine(text);
    case RuleKind::Daily: return QStringLiteral("[D] ") + parameter + QStringLiteral(" > ") + decodeLine(text);
    case RuleKind::Weekly: return QStringLiteral("[W] (") + parameter + QStringLiteral(") > ") + decodeLine(text);
    case RuleKind::Monthly: {
        // A number that names no month is shown as it is stored.
        const QString name = rule.month >= 1 && rule.month <= 12 ? forms.shortMonthName(rule.month) : parameter;
        return QStringLiteral("[M] (") + name + QStringLiteral(") > ") + decodeLine(text);
    }
    case RuleKind::Yearly: return QStringLiteral("[Y] (") + parameter + QStringLiteral(") >") + decodeLine(text);
    }
    return QString();
}

QString recordFor(const DialogChoices &c, const DateForms &forms)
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

std::optional<DialogFill> dialogFill(QByteArrayView rawLine, const DateForms &forms)
{
    const RecordView record = viewRecord(rawLine);
    const std::optional<Rule> rule = readRule(record, forms);
    if (!rule)
        return std::nullopt;
    DialogFill fill;
    fill.kind = rule->kind;
    fill.text = decodeLine(record.text());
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
