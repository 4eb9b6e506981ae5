// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateArgument.h"

namespace qd {

namespace {

// Reads dates and names typed on the command line, each function giving nullopt when the text does
// not fit. Written dates are tried first, then the words around today, then signed offsets, and
// weekday names last. Weekday and month names share one lookup, which goes through the English
// names before the locale's.
bool isDigit(QChar c) { return c >= QChar(u'0') && c <= QChar(u'9'); }

// "+3", "-10": the days from today; six digits at most.
std::optional<qint64> dayOffset(const QString &text)
{
    // A sign and one to six digits, so the number stays within 999999 either way.
    if (text.size() < 2 || text.size() > 7 || (text[0] != QChar(u'+') && text[0] != QChar(u'-')))
        return std::nullopt;
    qint64 days = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        days = days * 10 + (text[i].unicode() - u'0');
    }
    return text[0] == QChar(u'-') ? -days : days;
}

QString withoutFinalDot(const QString &name) { return name.endsWith(QChar(u'.')) ? name.chopped(1) : name; }

bool sameName(const QString &typed, const QString &name)
{
    // A locale name may be empty. Without this test a typed "." would match it once its dot is
    // dropped.
    return !name.isEmpty() && withoutFinalDot(typed).compare(withoutFinalDot(name), Qt::CaseInsensitive) == 0;
}

// The number (from 1) of the first of count names, English or the
// locale's, long or short, that the text gives.
template <class LongName, class ShortName>
std::optional<int> numberOfName(const QString &text, const DateForms &forms, int count, LongName longName,
                                ShortName shortName)
{
    if (text.isEmpty())
        return std::nullopt;
    static const DateForms english;
    // English wins where a word means one number in English and another in the locale.
    for (const DateForms *f : {&english, &forms}) {
        for (int n = 1; n <= count; ++n) {
            if (sameName(text, longName(*f, n)) || sameName(text, shortName(*f, n)))
                return n;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QDate> parseDateArgument(const QString &text, const DateForms &forms)
{
    // The size is tested first, which keeps the fixed positions below inside the text.
    if (text.size() == 10 && text[4] == QChar(u'-') && text[7] == QChar(u'-')) {
        bool digits = true;
        // toInt alone would accept a sign or a space, as in "2025-+5-01".
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            digits = digits && isDigit(text[i]);
        if (digits) {
            const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
            // An impossible day such as 2025-02-30 is not refused here but goes on to the locale's
            // form.
            if (date.isValid() && date.year() >= 1)
                return date;
        }
    }
    return forms.parseDate(text);
}

std::optional<QDate> parseDateArgument(const QString &text, QDate today, const DateForms &forms)
{
    if (const std::optional<QDate> date = parseDateArgument(text, forms))
        return date;
    // Empty means the text is no offset, which differs from 0 for today. The test below is for
    // presence, not for a nonzero value.
    std::optional<qint64> offset;
    if (text.compare(QLatin1StringView("today"), Qt::CaseInsensitive) == 0)
        offset = 0;
    else if (text.compare(QLatin1StringView("tomorrow"), Qt::CaseInsensitive) == 0)
        offset = 1;
    else if (text.compare(QLatin1StringView("yesterday"), Qt::CaseInsensitive) == 0)
        offset = -1;
    else
        offset = dayOffset(text);
    if (offset) {
        const QDate date = today.addDays(*offset);
        // Keeps years to 1 through 9999. Counted from 2025, "-999999" falls before year 1 and
        // gives nothing.
        if (date.isValid() && date >= QDate(1, 1, 1) && date <= QDate(9999, 12, 31))
            return date;
        return std::nullopt;
    }
    if (const std::optional<int> weekday = weekdayOfName(text, forms)) {
        const QDate date = nextWeekday(today, *weekday);
        // Fails only in the last days of 9999, when the next such weekday falls in year 10000.
        if (date <= QDate(9999, 12, 31))
            return date;
    }
    return std::nullopt;
}

std::optional<int> weekdayOfName(const QString &name, const DateForms &forms)
{
    return numberOfName(
        name, forms, 7, [](const DateForms &f, int n) { return f.longDayName(n); },
        [](const DateForms &f, int n) { return f.shortDayName(n); });
}

std::optional<int> monthOfName(const QString &name, const DateForms &forms)
{
    return numberOfName(
        name, forms, 12, [](const DateForms &f, int n) { return f.longMonthName(n); },
        [](const DateForms &f, int n) { return f.shortMonthName(n); });
}

QDate nextWeekday(QDate today, int weekday)
{
    // Adding 7 keeps the remainder from going negative. From Wednesday (4) to Monday (2) it is (2
    // - 4 + 7) % 7 = 5 days. The same weekday gives 0, which becomes 7 so that today is left out.
    const int ahead = (weekday - DateForms::weekdayOf(today) + 7) % 7;
    return today.addDays(ahead == 0 ? 7 : ahead);
}

} // namespace qd
