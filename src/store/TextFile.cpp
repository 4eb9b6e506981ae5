// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

namespace {

// The character of each byte, as decodeText gives it, looked up once:
// decoding line by line through a converter set one up for every line, which
// cost more than the reading.
struct ByteTable {
    char16_t chars[256];
    bool usable = true;
    ByteTable()
    {
        // One decoding of all 256 bytes: a converter per byte cost more than
        // the reading of a whole file.
        char bytes[256];
        for (int b = 0; b < 256; ++b)
            bytes[b] = char(b);
        const QString all = decodeText(QByteArrayView(bytes, 256));
        // Each byte must be one character for a lookup to give the same, and
        // ASCII must stay itself for the widening of ASCII lines below.
        usable = all.size() == 256;
        for (int b = 0; usable && b < 256; ++b) {
            chars[b] = all[b].unicode();
            usable = b >= 0x80 || chars[b] == b;
        }
    }
};

// Whether every byte is below 128, looked at eight bytes at a time.
bool isAscii(QByteArrayView bytes)
{
    constexpr quint64 HighBits = 0x8080808080808080ULL;
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    quint64 seen = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        seen |= word;
    }
    for (; i < n; ++i)
        seen |= uchar(p[i]);
    return (seen & HighBits) == 0;
}

const ByteTable &byteTable()
{
    static const ByteTable table;
    return table;
}

QString decodeLine(QByteArrayView bytes, const ByteTable &table)
{
    if (!table.usable)
        return decodeText(bytes);
    // Most texts are ASCII alone, which Qt's Latin-1 conversion widens many
    // bytes at a time; a line with any other byte goes through the table.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    const uchar *src = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out(n, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = table.chars[src[i]];
    return out;
}

} // namespace

QString decodeLine(QByteArrayView bytes)
{
    return decodeLine(bytes, byteTable());
}

QStringList splitTextLines(QByteArrayView bytes)
{
    const ByteTable &table = byteTable();
    QStringList lines;
    forEachFileLine(bytes, [&](int, QByteArrayView line) {
        lines.append(decodeLine(line, table));
        return true;
    });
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

QuilldayError readError(const QString &path, const QString &reason)
{
    return QuilldayError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

void openForReading(QFile &file, const QString &path)
{
    // Without O_NONBLOCK the open of a FIFO would wait for a writer; once
    // open, fstat tells what the path names after its links.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw readError(path, qt_error_string(errno));
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const int statError = errno;
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw readError(path, statted ? QStringLiteral("it is not a regular file") : qt_error_string(statError));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw readError(path, file.errorString());
    }
}

QByteArray readFileBytes(const QString &path, FileStamp *stamp)
{
    QFile file;
    openForReading(file, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw readError(path, file.errorString());
    if (stamp) {
        struct stat st {};
        if (::fstat(file.handle(), &st) != 0)
            throw readError(path, qt_error_string(errno));
        *stamp = FileStamp::of(bytes, st);
    }
    return bytes;
}

void forEachLineOfFile(const QString &path, const std::function<bool(int, QByteArrayView)> &line)
{
    QFile file;
    openForReading(file, path);
    constexpr qsizetype Block = 64 * 1024;
    QByteArray pending; // lines the blocks read so far have not ended yet
    // The bytes of pending before this one hold no CR: each byte is searched
    // once, so that a line of many blocks costs what many short lines do.
    qsizetype searched = 0;
    int index = 0;
    bool stopped = false;
    auto handOut = [&](QByteArrayView bytes) {
        forEachFileLine(bytes, [&](int, QByteArrayView l) {
            stopped = !line(index++, l);
            return !stopped;
        });
    };
    for (;;) {
        const qsizetype had = pending.size();
        pending.resize(had + Block);
        const qint64 n = file.read(pending.data() + had, Block);
        if (n < 0)
            throw readError(path, file.errorString());
        pending.resize(had + qsizetype(n));
        const QByteArrayView view(pending);
        // The end of the file, or a Ctrl-Z, ends the last line.
        const qsizetype ctrlZ = view.sliced(had).indexOf(char(CtrlZ));
        if (n == 0 || ctrlZ >= 0) {
            handOut(ctrlZ >= 0 ? view.first(had + ctrlZ) : view);
            return;
        }
        // Otherwise only the lines that surely ended: up to a CR with a byte
        // after it, which tells whether an LF belongs to that line end. The
        // last byte is searched with the next block.
        const qsizetype last = view.size() - 1;
        const qsizetype found = view.sliced(searched, last - searched).lastIndexOf('\r');
        if (found < 0) {
            searched = last;
            continue;
        }
        const qsizetype cr = searched + found;
        const qsizetype complete = cr + 1 + (view[cr + 1] == '\n' ? 1 : 0);
        handOut(view.first(complete));
        if (stopped)
            return;
        pending.remove(0, complete);
        searched = qMax(qsizetype(0), pending.size() - 1);
    }
}

QStringList readTextFile(const QString &path, FileStamp *stamp)
{
    return splitTextLines(readFileBytes(path, stamp));
}

FileStamp writeTextFile(const QString &path, const QStringList &lines, const FileStamp *expected)
{
    const QByteArray bytes = joinTextLines(lines);
    return expected ? saveFile(path, bytes, *expected) : saveFile(path, bytes);
}

void createIfMissing(const QString &path, const QStringList &defaultLines)
{
    if (!QFileInfo::exists(path))
        writeTextFile(path, defaultLines);
}

} // namespace qd
