// SPDX-License-Identifier: GPL-3.0-or-later
#include "JotterFile.h"

#include "Charset.h"
#include "Constants.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <algorithm>

namespace qd {

QStringList defaultJotterLines()
{
    return {
        QStringLiteral("Welcome to Quillday v") + Version,
        QStringLiteral("This is the Jotter. You can type stuff here and it will be here when you reload."),
        QStringLiteral("Write to the Quillday team at quillday@example.org"),
        QStringLiteral("Happy jotting, the Quillday team"),
    };
}

QString jotterText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QByteArray jotterBytes(const QString &text)
{
    // A text of ASCII alone is its own bytes in Windows-1252; the converter
    // took a tenth of a second for 10 MB, at the end of the session too.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return (ascii ? text.toLatin1() : encodeText(text)) + "\r\n";
}

QString jotterTextOfBytes(QByteArrayView bytes)
{
    // The kept lines are gathered as bytes in one pass and decoded once: a
    // list of one text per line cost far more than the reading for a file of
    // millions of short lines. The lines are those of forEachFileLine: a CR
    // ends a line, an LF right after it belongs to that line end, a lone LF
    // is a character of the line, Ctrl-Z ends the file. Each line gains at
    // most a byte for its CR LF.
    const qsizetype eof = bytes.indexOf(CtrlZ);
    const QByteArrayView file = eof >= 0 ? bytes.first(eof) : bytes;
    QByteArray kept(2 * file.size() + 2, Qt::Uninitialized);
    char *out = kept.data();
    const char *lineStart = out;
    for (const char *p = file.data(), *end = p + file.size(); p < end; ++p) {
        if (*p != '\r') {
            *out++ = *p;
            continue;
        }
        if (p + 1 < end && p[1] == '\n')
            ++p;
        if (out != lineStart) {
            *out++ = '\r';
            *out++ = '\n';
        }
        lineStart = out;
    }
    if (out != lineStart) {
        *out++ = '\r';
        *out++ = '\n';
    }
    return decodeLine(QByteArrayView(kept.constData(), out - kept.constData()));
}

QString loadJotterFile(const QString &path, FileStamp *stamp)
{
    createIfMissing(path, defaultJotterLines());
    return jotterTextOfBytes(readFileBytes(path, stamp));
}

FileStamp saveJotterFile(const QString &path, const QString &text, const FileStamp *expected)
{
    const QByteArray bytes = jotterBytes(text);
    return expected ? saveFile(path, bytes, *expected) : saveFile(path, bytes);
}

} // namespace qd
