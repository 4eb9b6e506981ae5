// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scheme file: one named appearance per separated line,
// name, font name, size, font, page, form and jotter colour.
#include "Appearance.h"
#include "FileStamp.h"

#include <QString>
#include <QStringList>

namespace qd {

// The three built-in schemes written when no file exists.
QStringList defaultSchemeLines();

// The file's own bytes as read (every line, empty ones included); the
// default file is created first when none exists. stamp, when given, gets
// their stamp.
QByteArray loadSchemeFileBytes(const QString &path, FileStamp *stamp = nullptr);
// Saves schemeFileBytes(lines, asRead) and returns those bytes, the file's
// bytes from now on. With expected, only over the file of that stamp (see
// saveFile); written, gets the new stamp.
QByteArray saveSchemeFile(const QString &path, const QStringList &lines, const QByteArray &asRead = QByteArray(),
                          FileStamp *written = nullptr, const FileStamp *expected = nullptr);
// What the file is to hold for these lines, given the bytes it held when read
// (or last saved): the very same bytes when the lines are the same, so that
// an unchanged list leaves the file as it was; else the lines with CR LF,
// followed by what came after a Ctrl-Z in the old file.
QByteArray schemeFileBytes(const QStringList &lines, const QByteArray &asRead);

QString schemeName(QStringView line);
QString schemeLine(const QString &name, const Appearance &look);

// Sets look from fields 2 to 7 in order. A number that does not convert
// throws the conversion error; the fields before it stay applied.
void applySchemeLine(QStringView line, Appearance &look);

} // namespace qd
