// SPDX-License-Identifier: GPL-3.0-or-later
#include "Convert.h"

#include "Error.h"

namespace qd {

namespace {
// Reads integer text strictly into 32 bits and words the errors for bad numbers and dates.
// StrToInt skips leading blanks, then takes the hex path after a "$" or the signed decimal path;
// both throw with the whole text as it was passed in. The hex path relies on the -1 that marks a
// character as no hex digit.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

QString integerError(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString dateError(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

qint32 StrToInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QChar(u' '))
        ++i;
    if (i < n && text[i] == QChar(u'$')) {
        ++i;
        const qsizetype digits = n - i;
        if (digits < 1 || digits > 8)
            throw QuilldayError(integerError(text));
        quint32 value = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text[i].unicode());
            if (d < 0)
                throw QuilldayError(integerError(text));
            value = value * 16 + quint32(d);
        }
        // Eight digits just fill the 32 bits, so the top bit becomes the sign: "$FFFFFFFF" gives
        // -1.
        return qint32(value);
    }
    bool negative = false;
    if (i < n && (text[i] == QChar(u'-') || text[i] == QChar(u'+'))) {
        negative = text[i] == QChar(u'-');
        ++i;
    }
    if (i >= n)
        throw QuilldayError(integerError(text));
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throw QuilldayError(integerError(text));
        value = value * 10 + (c - u'0');
        // Tested at each digit so that a long run cannot overflow the 64 bits. 2147483648 itself
        // passes, because "-2147483648" needs it; without the minus the range test below refuses
        // it.
        if (value > qint64(1) << 31)
            throw QuilldayError(integerError(text));
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL || value < -2147483648LL)
        throw QuilldayError(integerError(text));
    return qint32(value);
}

QString asciiUpper(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        if (c >= QChar(u'a') && c <= QChar(u'z'))
            c = QChar(char16_t(c.unicode() - 32));
    }
    return out;
}

} // namespace qd
