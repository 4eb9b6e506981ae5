#include "TextFile.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>

namespace qd {

QStringList splitTextLines(QByteArrayView bytes)
{
    const qsizetype eof = bytes.indexOf(CtrlZ);
    if (eof >= 0)
        bytes = bytes.first(eof);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype cr = bytes.indexOf('\r', start);
        if (cr < 0) {
            lines.append(decodeText(bytes.sliced(start)));
            break;
        }
        lines.append(decodeText(bytes.sliced(start, cr - start)));
        start = cr + 1;
        if (start < size && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

QByteArray joinTextLines(const QStringList &lines)
{
    QByteArray out;
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + 2;
    out.reserve(total);
    for (const QString &line : lines) {
        out += encodeText(line);
        out += "\r\n";
    }
    return out;
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuilldayError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QuilldayError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

QStringList readTextFile(const QString &path)
{
    return splitTextLines(readFileBytes(path));
}

void writeTextFile(const QString &path, const QStringList &lines)
{
    saveFile(path, joinTextLines(lines));
}

} // namespace qd
