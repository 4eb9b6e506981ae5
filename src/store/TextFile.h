#pragma once
// Text files of the program: a CR ends a line and one LF right after it
// belongs to that line end; a lone LF is an ordinary character; Ctrl-Z ends
// the file; the end of the file ends the last line. Lines are written with
// CR LF after each one.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qd {

// Line k of `previous` is reused (shared, not copied) where line k of the
// bytes reads as the same text, so re-reading an unchanged file allocates
// next to nothing.
QStringList splitTextLines(QByteArrayView bytes, const QStringList &previous = {});
QByteArray joinTextLines(const QStringList &lines);

// Reads a whole file; throws QuilldayError with the system's text when the
// file cannot be opened or read to its end.
QByteArray readFileBytes(const QString &path);
QStringList readTextFile(const QString &path, const QStringList &previous = {});
void writeTextFile(const QString &path, const QStringList &lines);

} // namespace qd
