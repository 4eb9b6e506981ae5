// SPDX-License-Identifier: GPL-3.0-or-later
// Integer text against a plain reading of its rule: leading blanks (code 32
// only), then a sign and decimal digits in the signed 32-bit range, or "$"
// and one to eight hex digits taken as a 32-bit pattern, and nothing after.
#include "FuzzSupport.h"

#include "Charset.h"
#include "Convert.h"
#include "Error.h"

#include <optional>

namespace {

std::optional<qint32> plainInteger(const QString &t)
{
    qsizetype i = 0;
    while (i < t.size() && t[i].unicode() == u' ')
        ++i;
    if (i < t.size() && t[i].unicode() == u'$') {
        const QString digits = t.mid(i + 1);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        quint32 v = 0;
        for (QChar c : digits) {
            const char16_t u = c.unicode();
            int d;
            if (u >= u'0' && u <= u'9')
                d = u - u'0';
            else if (u >= u'a' && u <= u'f')
                d = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                d = u - u'A' + 10;
            else
                return std::nullopt;
            v = v << 4 | quint32(d);
        }
        return qint32(v);
    }
    bool negative = false;
    if (i < t.size() && (t[i].unicode() == u'-' || t[i].unicode() == u'+')) {
        negative = t[i].unicode() == u'-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        v = v * 10 + (u - u'0');
        if (v > 4294967296LL)
            v = 4294967296LL; // out of range whatever follows
    }
    if (negative)
        v = -v;
    if (v < -2147483648LL || v > 2147483647LL)
        return std::nullopt;
    return qint32(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the bytes are a file's text (Windows-1252) or typed text (UTF-8).
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    const QString text = data[0] & 1 ? QString::fromUtf8(bytes) : qd::decodeText(bytes);

    const std::optional<qint32> want = plainInteger(text);
    std::optional<qint32> got;
    try {
        got = qd::StrToInt(text);
    } catch (const QuilldayError &e) {
        FUZZ_CHECK(e.text() == QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"),
                    "wrong conversion error", e.text());
    }
    FUZZ_CHECK(got == want, "StrToInt differs from the plain reading",
                QStringLiteral("%1: %2 against %3")
                    .arg(fuzz::shown(text), got ? QString::number(*got) : QStringLiteral("error"),
                         want ? QString::number(*want) : QStringLiteral("error")));
    if (got)
        FUZZ_CHECK(qd::StrToInt(QString::number(*got)) == *got, "a number written as decimal does not read back");

    // Upper-casing for comparisons changes a to z only.
    const QString upper = qd::asciiUpper(text);
    FUZZ_CHECK(upper.size() == text.size(), "asciiUpper changes the length");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char16_t w = (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
        FUZZ_CHECK(upper[i].unicode() == w, "asciiUpper changes a character it must keep", fuzz::shown(text));
    }
    return 0;
}
