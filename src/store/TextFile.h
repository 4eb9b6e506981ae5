#pragma once
// Text files of the program: a CR ends a line and one LF right after it
// belongs to that line end; a lone LF is an ordinary character; Ctrl-Z ends
// the file; the end of the file ends the last line. Lines are written with
// CR LF after each one.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qd {

QStringList splitTextLines(QByteArrayView bytes);
QByteArray joinTextLines(const QStringList &lines);
// One line's bytes as text; the same as decodeText, looked up byte by byte.
QString decodeLine(QByteArrayView bytes);

// Reads a whole file; throws QuilldayError with the system's text when the
// file cannot be opened or read to its end.
QByteArray readFileBytes(const QString &path);
QStringList readTextFile(const QString &path);
void writeTextFile(const QString &path, const QStringList &lines);
// Every reader first creates its file with these lines when it is missing.
void createIfMissing(const QString &path, const QStringList &defaultLines);

} // namespace qd
