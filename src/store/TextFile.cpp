#include "TextFile.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace qd {

namespace {

// The character of each byte, as decodeText gives it. Windows-1252 is
// Latin-1 but for the bytes 0x80 to 0x9F, so a line is widened as Latin-1
// (fast) and only those bytes are looked up. Decoding line by line through a
// converter set one up for every line, which cost more than the reading.
struct ByteTable {
    char16_t high[32]; // bytes 0x80 to 0x9F
    bool usable = true;
    ByteTable()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString c = decodeText(QByteArrayView(&byte, 1));
            if (b >= 0x80 && b <= 0x9F && c.size() == 1)
                high[b - 0x80] = c[0].unicode();
            else if (c.size() != 1 || c[0].unicode() != b)
                usable = false;
        }
    }
};

const ByteTable &byteTable()
{
    static const ByteTable table;
    return table;
}

// Most lines are plain ASCII, which Latin-1 widening already gets right.
bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (static_cast<unsigned char>(*p) & 0x80)
            return false;
    }
    return true;
}

QString decodeLine(QByteArrayView bytes, const ByteTable &table)
{
    if (!table.usable)
        return decodeText(bytes);
    QString out = QString::fromLatin1(bytes);
    if (isAscii(bytes))
        return out;
    for (QChar &c : out) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            c = QChar(table.high[c.unicode() - 0x80]);
    }
    return out;
}

} // namespace

QStringList splitTextLines(QByteArrayView bytes)
{
    const ByteTable &table = byteTable();
    const qsizetype eof = bytes.indexOf(CtrlZ);
    if (eof >= 0)
        bytes = bytes.first(eof);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype cr = bytes.indexOf('\r', start);
        if (cr < 0) {
            lines.append(decodeLine(bytes.sliced(start), table));
            break;
        }
        lines.append(decodeLine(bytes.sliced(start, cr - start), table));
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
