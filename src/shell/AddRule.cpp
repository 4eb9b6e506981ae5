// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddRule.h"

#include "Charset.h"
#include "Convert.h"
#include "DateArgument.h"
#include "RuleExtras.h"

#include <QRegularExpression>

namespace qd {

namespace {

// Reads the words of an added rule into dialog choices and extras, or into a refusal with its
// cause. The settings are parsed first, then the RULE word fixes the kind and the date, since a
// plain date needs to know whether and in which unit it repeats. Last, the result is encoded as a
// record and read back, which catches settings that do not go together. Each failure returns at
// once, so the user hears of the first problem only.
AddRuleReading refused(const QString &cause) { return {std::nullopt, cause}; }

// Plain digits from 1 to most.
std::optional<int> number(const QString &text, int most)
{
    // Four digits at most keep the value within 9999, so the sum below cannot overflow. Leading
    // zeros count as digits: "0007" gives 7, "00007" is refused.
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < QChar(u'0') || c > QChar(u'9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= 1 && value <= most ? std::optional<int>(value) : std::nullopt;
}

QString dateHelp(const DateForms &forms)
{
    return QStringLiteral("write yyyy-MM-dd, %1, today, tomorrow, yesterday, +N, -N or a weekday").arg(forms.shortDateFormat());
}

// The kind a one-date RULE becomes when it repeats: the date is where the
// count starts.
RuleKind kindRepeating(EveryUnit unit)
{
    // The kind says only how the rule is written. For "3m" it is Daily, while the extras still
    // hold 3 and the unit of months.
    switch (unit) {
    case EveryUnit::Weeks: return RuleKind::Weekly;
    case EveryUnit::Years: return RuleKind::Yearly;
    default: return RuleKind::Daily; // days, or months on the day of the start
    }
}

} // namespace

AddRuleReading readAddRule(const AddWords &words, QDate today, const DateForms &forms)
{
    AddChoice add;
    DialogChoices &c = add.choices;
    RuleExtras &e = add.extras;
    c.date = today;

    // The richer rules' settings first: a one-date RULE with --every starts
    // the count on its date.
    if (words.every) {
        static const QRegularExpression form(QStringLiteral("^([0-9]{1,4})([dwmy])$"));
        const QRegularExpressionMatch m = form.match(*words.every);
        // The pattern checks the shape, number() the range: "0d" matches the pattern but is
        // refused, as is a count above MaxEvery.
        const std::optional<int> n = m.hasMatch() ? number(m.captured(1), MaxEvery) : std::nullopt;
        if (!n)
            return refused(QStringLiteral("--every: '%1' is not N days, weeks, months or years "
                                          "(1d to %2d, or w, m, y in place of d)")
                               .arg(*words.every)
                               .arg(MaxEvery));
        e.every = *n;
        // The cast needs the values of EveryUnit to be the letters themselves. The pattern lets
        // through only d, w, m and y, in lower case.
        e.unit = EveryUnit(m.captured(2).at(0).toLatin1());
    }
    if (words.from) {
        const std::optional<QDate> from = parseDateArgument(*words.from, today, forms);
        if (!from)
            return refused(QStringLiteral("--from: %1 (%2)").arg(dateError(*words.from), dateHelp(forms)));
        e.from = *from;
    }
    if (words.until) {
        const std::optional<QDate> until = parseDateArgument(*words.until, today, forms);
        if (!until)
            return refused(QStringLiteral("--until: %1 (%2)").arg(dateError(*words.until), dateHelp(forms)));
        e.until = *until;
    }
    if (words.nth) {
        // The word is tried before the digits, as number() would refuse it. Digits stop at 4, so
        // the last week can only be asked for by name.
        if (words.nth->compare(QLatin1StringView("last"), Qt::CaseInsensitive) == 0)
            e.nth = LastWeekOfMonth;
        else if (const std::optional<int> n = number(*words.nth, 4))
            e.nth = *n;
        else
            return refused(QStringLiteral("--nth: '%1' is not 1, 2, 3, 4 or last").arg(*words.nth));
    }
    if (words.notice) {
        const std::optional<int> n = number(*words.notice, MaxNotice);
        if (!n)
            return refused(QStringLiteral("--notice: '%1' is not a number of days from 1 to %2").arg(*words.notice).arg(MaxNotice));
        e.notice = *n;
    }
    if (words.since) {
        const std::optional<int> year = number(*words.since, 9999);
        if (!year)
            return refused(QStringLiteral("--since: '%1' is not a year from 1 to 9999").arg(*words.since));
        e.since = *year;
    }

    // Split on a copy at the first space only, so that a date with spaces stays whole: "yearly 1
    // May 2025" becomes "yearly" and "1 May 2025". A bare "yearly" has no space, stays one part
    // and is refused below for its missing date.
    QStringList rule = words.rule;
    // "yearly DATE" as one argument, as a shell user may quote it.
    if (rule.size() == 1 && rule.first().section(QChar(u' '), 0, 0).compare(QLatin1StringView("yearly"), Qt::CaseInsensitive) == 0 &&
        rule.first().contains(QChar(u' ')))
        rule = QStringList{rule.first().section(QChar(u' '), 0, 0), rule.first().section(QChar(u' '), 1).trimmed()};
    // value(0) gives an empty word for an empty list, where first() would need an element.
    const QString &word = rule.value(0);
    const bool yearly = word.compare(QLatin1StringView("yearly"), Qt::CaseInsensitive) == 0;
    // Two parts and the word "yearly" must come together: "daily tomorrow" is refused as one word
    // too many, "yearly" alone as one too few.
    if (yearly != (rule.size() == 2))
        return refused(yearly ? QStringLiteral("--add yearly needs a DATE, then the TEXT")
                              : QStringLiteral("--add takes a RULE and a TEXT, and no more"));

    if (yearly) {
        const std::optional<QDate> date = parseDateArgument(rule[1], today, forms);
        if (!date)
            return refused(QStringLiteral("--add yearly: %1 (%2)").arg(dateError(rule[1]), dateHelp(forms)));
        c.kind = RuleKind::Yearly;
        c.date = *date;
    } else if (word.compare(QLatin1StringView("daily"), Qt::CaseInsensitive) == 0) {
        c.kind = RuleKind::Daily;
    } else {
        // Names come before dates because parseDateArgument also knows weekday names. Were it
        // asked first, "monday" would become a single date, next Monday, rather than a weekly
        // rule.
        const std::optional<int> weekday = weekdayOfName(word, forms);
        const std::optional<int> month = monthOfName(word, forms);
        // Short names can clash, as "mar" does in Spanish for martes and marzo, so neither meaning
        // is picked.
        if (weekday && month)
            return refused(QStringLiteral("--add: '%1' names a weekday and a month; write the whole name").arg(word));
        if (weekday) {
            c.kind = RuleKind::Weekly;
            // The date lies after today even when today is that weekday: on a Monday, "monday"
            // gives the date a week ahead.
            c.date = nextWeekday(today, *weekday);
        } else if (month) {
            c.kind = RuleKind::Monthly;
            c.date = QDate(today.year(), *month, 1);
        } else if (const std::optional<QDate> date = parseDateArgument(word, today, forms)) {
            c.date = *date;
            c.kind = RuleKind::Once;
            // The date of the RULE is itself the start, so a separate --from would give two.
            // "2025-05-01" with "2w" becomes Weekly, every 2, from 2025-05-01.
            if (e.every) {
                if (e.from.isValid())
                    return refused(QStringLiteral("--from: --every counts from the date of the RULE, %1").arg(word));
                c.kind = kindRepeating(e.unit);
                e.from = *date;
            }
        } else {
            return refused(QStringLiteral("--add: '%1' is no RULE: a date (%2), daily, a weekday, a month, or yearly DATE")
                               .arg(word, dateHelp(forms)));
        }
    }
    // Every so often counts from a start: today, unless given.
    if (e.every && !e.from.isValid())
        e.from = today;

    // The settings must make a rule that reads back as they say: the
    // record's own reading tells why not (every=2w on a daily rule...).
    const QByteArray record = encodeText(recordFor(c, forms, e));
    Rule read;
    // Two ways to fail: the record is not read as a rule at all, or it is read but its extras are
    // marked bad. Both are reported through extrasProblem.
    if (!readRule(viewRecord(record), forms, read) || read.extrasState == ExtrasState::Bad)
        return refused(QStringLiteral("--add: ") + extrasProblem(read));
    return {add, QString()};
}

} // namespace qd
