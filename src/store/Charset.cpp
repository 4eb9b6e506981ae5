// SPDX-License-Identifier: GPL-3.0-or-later
#include "Charset.h"

#include "Constants.h"
#include "Error.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace qd {

QString decodeText(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

namespace {

// Windows-1252 is ASCII below 0x80: most texts need no converter, whose
// making costs more than converting a short text (a sync converts thousands).
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QByteArray encodeText(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder converter("windows-1252", QStringConverter::Flag::Stateless);
    QByteArray bytes = converter.encode(text);
    // Qt writes Ctrl-Z for a character it cannot encode; that would end the
    // file early, so it is an error here.
    if (converter.hasError())
        throw QuilldayError(QStringLiteral("The text cannot be stored in the Windows-1252 character set"));
    return bytes;
}

bool fitsCharset(const QString &text)
{
    // encode() is lazy: the text is only converted (and errors only noted)
    // once the result becomes a QByteArray.
    if (isAscii(text))
        return true;
    // Stateless, so that half of a surrogate pair at the end counts as an
    // error instead of waiting for the other half.
    QStringEncoder converter("windows-1252", QStringConverter::Flag::Stateless);
    const QByteArray bytes = converter.encode(text);
    return !converter.hasError();
}

std::optional<QString> whyUnstorable(const QString &text, FieldUse use)
{
    for (QChar c : text) {
        if (use == FieldUse::Field && (c == QChar(u'\r') || c == QChar(u'\n')))
            return QStringLiteral("A line break cannot be stored");
        if (c == QChar(char16_t(CtrlZ)))
            return QStringLiteral("The character Ctrl-Z (code 26) cannot be stored: it ends the file");
        if (use == FieldUse::Field && c == QChar(FieldSep))
            return QStringLiteral("The character \u2021 (code 135) cannot be stored: it divides the fields of a line");
    }
    if (!fitsCharset(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A character outside the Basic Multilingual Plane is two halves.
            const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const QString character = text.mid(i, len);
            if (!fitsCharset(character))
                return QStringLiteral("The character \"%1\" cannot be stored: the file's character set (Windows-1252) does not hold it").arg(character);
            i += len - 1;
        }
        return QStringLiteral("The text holds a character that the file's character set (Windows-1252) does not hold");
    }
    return std::nullopt;
}

} // namespace qd
