// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateForms.h"

#include "Charset.h"
#include "Convert.h"
#include "Error.h"

namespace qd {

namespace {

// Writes dates and times as text and reads dates back, in a form taken from a locale or in fixed
// English defaults. A locale's date format is first reduced to a purely numeric one, then split
// into tokens; dateText and parseDate both walk that one token list, so what is written and what
// is read stay in step. Locale names and time forms replace the defaults one by one, and those
// that must go into a file only when its character set can hold them.
const char *const EnglishShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const EnglishLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const EnglishShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const EnglishLongMonths[] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November", "December"};

const QString FallbackDateFormat = QStringLiteral("dd/MM/yyyy");
const QString FallbackTimeFormat = QStringLiteral("HH:mm:ss");

// A name written into a file is the locale's only when the file can hold it.
QString storable(const QString &name, const char *english)
{
    if (name.isEmpty() || !fitsCharset(name))
        return QString::fromLatin1(english);
    return name;
}

// A name only shown on screen is the locale's wherever the locale has one.
QString shown(const QString &name, const char *english)
{
    return name.isEmpty() ? QString::fromLatin1(english) : name;
}

bool isDigitRun(QChar c) { return c == QChar(u'd') || c == QChar(u'M') || c == QChar(u'y'); }

} // namespace

// Accepts a format only if it has one day, one month and one year, all as numbers; anything else
// gives the fallback whole, never a mixture. "d.M.yy" becomes "d.M.yyyy", while "d MMM yyyy" falls
// back because of its month name.
QString numericDateFormat(const QString &format)
{
    QString out;
    int days = 0, months = 0, years = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype j = i;
        while (j < format.size() && format[j] == c)
            ++j;
        const qsizetype run = j - i;
        if (isDigitRun(c)) {
            if (c == QChar(u'y')) {
                // Any run of y becomes four digits, so the century is always written out and
                // parseDate need not guess it.
                out += QStringLiteral("yyyy");
                ++years;
            } else {
                if (run > 2)
                    return FallbackDateFormat; // a name, not a number
                out += QString(run, c);
                (c == QChar(u'd') ? days : months)++;
            }
        } else {
            // A letter or quote would bring in words, and a digit in a separator could not be told
            // from the digits of the date beside it.
            if (c.isLetter() || c == QChar(u'\'') || c.isDigit())
                return FallbackDateFormat;
            out += format.mid(i, run);
        }
        i = j;
    }
    // The date text goes into the message file, so its separators must fit
    // the file's character set too.
    if (days != 1 || months != 1 || years != 1 || !fitsCharset(out))
        return FallbackDateFormat;
    return out;
}

// Drops each unquoted "t", the zone, and trims the blank it leaves: "HH:mm:ss t" gives "HH:mm:ss".
// A t inside quotes is literal text and stays. A doubled quote flips the flag twice, so it leaves
// the state as it was.
QString timeFormatWithoutZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QChar(u'\''))
            quoted = !quoted;
        if (!quoted && c == QChar(u't'))
            continue;
        out += c;
    }
    return out.trimmed();
}

// Fills every list and format, so that fromLocale can assign by index and leave alone whatever it
// does not replace.
DateForms::DateForms()
{
    for (int i = 0; i < 7; ++i) {
        m_shortDays << QString::fromLatin1(EnglishShortDays[i]);
        m_longDays << QString::fromLatin1(EnglishLongDays[i]);
    }
    for (int i = 0; i < 12; ++i) {
        m_shortMonths << QString::fromLatin1(EnglishShortMonths[i]);
        m_longMonths << QString::fromLatin1(EnglishLongMonths[i]);
    }
    m_timeFormat = FallbackTimeFormat;
    m_timeLocale = QLocale::c();
    setDateFormat(FallbackDateFormat);
}

DateForms DateForms::fromLocale(const QLocale &locale)
{
    DateForms forms;
    // "W" records store the short weekday name, and matching compares with
    // it. A full name stands alone on screen: "март", not the "марта" of a
    // date.
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt counts Monday as 1 and Sunday as 7
        forms.m_shortDays[i] = storable(locale.dayName(qtDay, QLocale::ShortFormat), EnglishShortDays[i]);
        forms.m_longDays[i] = shown(locale.standaloneDayName(qtDay, QLocale::LongFormat), EnglishLongDays[i]);
    }
    for (int i = 0; i < 12; ++i) {
        forms.m_shortMonths[i] = shown(locale.monthName(i + 1, QLocale::ShortFormat), EnglishShortMonths[i]);
        forms.m_longMonths[i] = shown(locale.standaloneMonthName(i + 1, QLocale::LongFormat), EnglishLongMonths[i]);
    }
    forms.setDateFormat(numericDateFormat(locale.dateFormat(QLocale::ShortFormat)));

    // The time goes into the preferences file too: keep the locale's form only
    // when its texts (AM/PM markers, letters) fit the files' character set.
    const QString timeFormat = timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
    // One time before noon and one after, so that both day-half markers are tested against the
    // character set.
    const QString am = locale.toString(QTime(9, 41, 7), timeFormat);
    const QString pm = locale.toString(QTime(21, 41, 7), timeFormat);
    if (!timeFormat.isEmpty() && fitsCharset(am) && fitsCharset(pm)) {
        // Format and locale change together, since the locale supplies the marker texts the format
        // asks for. If the test fails, both keep their defaults.
        forms.m_timeFormat = timeFormat;
        forms.m_timeLocale = locale;
    }
    return forms;
}

// Splits the format into runs of one repeated character: "dd/MM/yyyy" gives day 2, "/", month 2,
// "/", year 4. The old tokens are cleared first because fromLocale calls this on an object whose
// constructor has already filled them.
void DateForms::setDateFormat(const QString &format)
{
    m_dateFormat = format;
    m_tokens.clear();
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype j = i;
        while (j < format.size() && format[j] == c)
            ++j;
        const int run = int(j - i);
        if (c == QChar(u'd'))
            m_tokens.push_back({Part::Day, run, {}});
        else if (c == QChar(u'M'))
            m_tokens.push_back({Part::Month, run, {}});
        else if (c == QChar(u'y'))
            m_tokens.push_back({Part::Year, 4, {}});
        else
            m_tokens.push_back({Part::Literal, run, format.mid(i, run)});
        i = j;
    }
}

QString DateForms::dateText(QDate date) const
{
    QString out;
    out.reserve(12);
    // Pads with zeros up to the width but never cuts: 5 in width 2 gives "05", and 12 in width 1
    // stays "12".
    auto number = [&out](int value, int width) {
        const QString digits = QString::number(value);
        if (digits.size() < width)
            out += QString(width - digits.size(), QChar(u'0'));
        out += digits;
    };
    for (const Token &t : m_tokens) {
        switch (t.part) {
        case Part::Day: number(date.day(), t.width); break;
        case Part::Month: number(date.month(), t.width); break;
        case Part::Year: number(date.year(), 4); break;
        case Part::Literal: out += t.literal; break;
        }
    }
    return out;
}

// Follows the tokens from left to right and gives nullopt at the first mismatch. Days and months
// may have one digit or two whatever the format's width, so "dd/MM/yyyy" reads "1/2/2024" as well
// as "01/02/2024"; the year needs exactly four.
std::optional<QDate> DateForms::parseDate(QStringView text) const
{
    int day = 0, month = 0, year = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // Takes as many digits as it may, up to maxDigits, and leaves pos after them. Only ASCII
    // digits count.
    auto digits = [&](int minDigits, int maxDigits, int &value) {
        int count = 0;
        value = 0;
        while (pos < n && count < maxDigits && text[pos] >= QChar(u'0') && text[pos] <= QChar(u'9')) {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++count;
        }
        return count >= minDigits;
    };
    for (const Token &t : m_tokens) {
        bool ok = true;
        switch (t.part) {
        case Part::Day: ok = digits(1, 2, day); break;
        case Part::Month: ok = digits(1, 2, month); break;
        case Part::Year: ok = digits(4, 4, year); break;
        case Part::Literal:
            ok = text.sliced(pos).startsWith(t.literal);
            pos += t.literal.size();
            break;
        }
        // Must come before the next token: after a failed literal pos may lie beyond the end of
        // the text, where sliced must not be called.
        if (!ok)
            return std::nullopt;
    }
    // Text left over, even a trailing blank, makes the whole text no date.
    if (pos != n)
        return std::nullopt;
    // The digits alone do not make a date: 31/02/2024 matches the tokens and is refused here.
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1)
        return std::nullopt;
    return date;
}

// For callers that need a date: the same reading as parseDate, but a failure throws with the text
// in the message.
QDate DateForms::toDate(const QString &text) const
{
    if (auto date = parseDate(text))
        return *date;
    throw QuilldayError(dateError(text));
}

QString DateForms::timeText(QTime time) const
{
    return m_timeLocale.toString(time, m_timeFormat);
}

} // namespace qd
