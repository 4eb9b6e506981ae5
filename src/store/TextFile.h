// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text files of the program: a CR ends a line and one LF right after it
// belongs to that line end; a lone LF is an ordinary character; Ctrl-Z ends
// the file; the end of the file ends the last line. Lines are written with
// CR LF after each one.
#include "Constants.h"
#include "Error.h"
#include "FileStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>

class QFile;

namespace qd {

// Where the next byte c stands in [from, end), or end.
inline const char *nextByte(const char *from, const char *end, char c)
{
    const void *found = std::memchr(from, c, size_t(end - from));
    return found ? static_cast<const char *>(found) : end;
}

// Calls line(index, bytes) for each line of a file's bytes by the text-file
// rules (a CR ends a line and an LF right after it belongs to that line end;
// a lone LF is part of the line; Ctrl-Z ends the file; the end of the file
// ends the last line), until it returns false. Returns where the Ctrl-Z
// that ended the file stands, or -1.
template <class Line>
qsizetype forEachFileLine(QByteArrayView bytes, Line &&line)
{
    const qsizetype eof = bytes.indexOf(CtrlZ);
    const char *p = bytes.data();
    const char *const end = p + (eof >= 0 ? eof : bytes.size());
    for (int index = 0; p < end; ++index) {
        const char *cr = nextByte(p, end, '\r');
        if (!line(index, QByteArrayView(p, cr - p)))
            break;
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
    return eof;
}

QStringList splitTextLines(QByteArrayView bytes);
QByteArray joinTextLines(const QStringList &lines);
// One line's bytes as text; the same as decodeText, looked up byte by byte.
QString decodeLine(QByteArrayView bytes);

// The error for a file that cannot be opened or read: its path and the
// system's reason.
QuilldayError readError(const QString &path, const QString &reason);
// Opens a file for reading; throws readError when it cannot be opened or is
// not a regular file after its links (a FIFO, a device, a folder), before a
// byte of it is read: a FIFO never waits for a writer, /dev/zero is never
// read without end. Every reader of the data files opens them here.
void openForReading(QFile &file, const QString &path);
// Reads a whole file; throws readError when the file cannot be opened or
// read to its end. stamp, when given, gets the stamp of the bytes read.
QByteArray readFileBytes(const QString &path, FileStamp *stamp = nullptr);
// Reads a file block by block and hands out its lines as forEachFileLine
// does, until line returns false, without holding the whole file in memory.
// Throws as readFileBytes does.
void forEachLineOfFile(const QString &path, const std::function<bool(int index, QByteArrayView line)> &line);
QStringList readTextFile(const QString &path, FileStamp *stamp = nullptr);
// Through saveFile; with expected, only over the file of that stamp.
FileStamp writeTextFile(const QString &path, const QStringList &lines, const FileStamp *expected = nullptr);
// Every reader first creates its file with these lines when it is missing.
// A path that names anything (a FIFO, a device) is not missing: its reader
// then refuses it.
void createIfMissing(const QString &path, const QStringList &defaultLines);

} // namespace qd
