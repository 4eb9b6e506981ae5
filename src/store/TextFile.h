#pragma once
// Text files of the program: a CR ends a line and one LF right after it
// belongs to that line end; a lone LF is an ordinary character; Ctrl-Z ends
// the file; the end of the file ends the last line. Lines are written with
// CR LF after each one.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>

namespace qd {

// Calls line(index, bytes) for each line of a file's bytes by the text-file
// rules (a CR ends a line and an LF right after it belongs to that line end;
// a lone LF is part of the line; Ctrl-Z ends the file; the end of the file
// ends the last line), until it returns false. Returns where the Ctrl-Z
// that ended the file stands, or -1.
template <class Line>
qsizetype forEachFileLine(QByteArrayView bytes, Line &&line)
{
    const qsizetype eof = bytes.indexOf(char(26) /* Ctrl-Z */);
    const qsizetype size = eof >= 0 ? eof : bytes.size();
    const char *data = bytes.data();
    qsizetype start = 0;
    for (int index = 0; start < size; ++index) {
        const void *cr = std::memchr(data + start, '\r', size_t(size - start));
        const qsizetype end = cr ? static_cast<const char *>(cr) - data : size;
        if (!line(index, QByteArrayView(data + start, end - start)))
            break;
        start = end + 1;
        if (start < size && data[start] == '\n')
            ++start;
    }
    return eof;
}

QStringList splitTextLines(QByteArrayView bytes);
QByteArray joinTextLines(const QStringList &lines);
// One line's bytes as text; the same as decodeText, looked up byte by byte.
QString decodeLine(QByteArrayView bytes);

// Reads a whole file; throws QuilldayError with the system's text when the
// file cannot be opened or read to its end.
QByteArray readFileBytes(const QString &path);
// Reads a file block by block and hands out its lines as forEachFileLine
// does, until line returns false, without holding the whole file in memory.
// Throws as readFileBytes does.
void forEachLineOfFile(const QString &path, const std::function<bool(int index, QByteArrayView line)> &line);
QStringList readTextFile(const QString &path);
void writeTextFile(const QString &path, const QStringList &lines);
// Every reader first creates its file with these lines when it is missing.
void createIfMissing(const QString &path, const QStringList &defaultLines);

} // namespace qd
