// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchemeFile.h"

#include "Constants.h"
#include "Convert.h"
#include "Fields.h"
#include "SaveFile.h"
#include "TextFile.h"

namespace qd {

// Turns appearances into separated scheme lines and back, and keeps the file's bytes unchanged
// where the lines have not changed. A caller holds the bytes from loading and hands them back as
// asRead when saving. The bytes that saving returns then replace them for the next save.
QStringList defaultSchemeLines()
{
    return {
        schemeLine(QStringLiteral("Pastal"), Appearance{WindowFontName, 8, 0, 14999996, 13486211, 15910617}),
        schemeLine(QStringLiteral("Autumn"), Appearance{QStringLiteral("Arial Black"), 9, 4736444, 13224172, 9736920, 13812210}),
        schemeLine(QStringLiteral("Summer days"), Appearance{QStringLiteral("Arial"), 11, 13595920, 9566975, 16237964, 9698728}),
    };
}

QByteArray loadSchemeFileBytes(const QString &path, FileStamp *stamp)
{
    createIfMissing(path, defaultSchemeLines());
    return readFileBytes(path, stamp);
}

QByteArray schemeFileBytes(const QStringList &lines, const QByteArray &asRead)
{
    // Null means no earlier bytes to keep. An empty file that was read is not null and is compared
    // like any other.
    if (!asRead.isNull() && splitTextLines(asRead) == lines)
        return asRead;
    QByteArray bytes = joinTextLines(lines);
    // The tail is copied from the first Ctrl-Z on, that byte included. Null bytes give -1 here, so
    // nothing is added.
    const qsizetype eof = asRead.indexOf(CtrlZ);
    if (eof >= 0)
        bytes += asRead.mid(eof);
    return bytes;
}

QByteArray saveSchemeFile(const QString &path, const QStringList &lines, const QByteArray &asRead, FileStamp *written,
                          const FileStamp *expected)
{
    QByteArray bytes = schemeFileBytes(lines, asRead);
    const FileStamp stamp = expected ? saveFile(path, bytes, *expected) : saveFile(path, bytes);
    if (written)
        *written = stamp;
    return bytes;
}

QString schemeName(QStringView line)
{
    return GetField(line, QChar(FieldSep), 1);
}

QString schemeLine(const QString &name, const Appearance &look)
{
    // Nothing is escaped, so name and font name must be free of FieldSep, or the fields after them
    // shift when the line is read.
    const QChar sep(FieldSep);
    return name + sep + look.fontName + sep + QString::number(look.fontSize) + sep + QString::number(look.fontColour)
        + sep + QString::number(look.pageColour) + sep + QString::number(look.formColour) + sep
        + QString::number(look.jotColour);
}

void applySchemeLine(QStringView line, Appearance &look)
{
    const QChar sep(FieldSep);
    setFontName(look, GetField(line, sep, 2));
    look.fontSize = StrToInt(GetField(line, sep, 3));
    look.fontColour = StrToInt(GetField(line, sep, 4));
    look.pageColour = StrToInt(GetField(line, sep, 5));
    look.formColour = StrToInt(GetField(line, sep, 6));
    look.jotColour = StrToInt(GetField(line, sep, 7));
}

} // namespace qd
