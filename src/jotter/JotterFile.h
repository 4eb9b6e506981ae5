// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The jotter file. Its text is lines divided by CR LF; the load keeps only
// the non-empty lines, each with its CR LF, and the save writes the text as
// it stands followed by one CR LF, so a load and a save add one empty line
// that the next load drops again.
#include "FileStamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace qd {

QStringList defaultJotterLines();

// The jotter text for the lines of a file.
QString jotterText(const QStringList &lines);
// The jotter text for a file's bytes: the same as jotterText of its lines.
QString jotterTextOfBytes(QByteArrayView bytes);
// The file's bytes for a jotter text.
QByteArray jotterBytes(const QString &text);

// Reads the file into a jotter text, first creating the default file when
// none exists. stamp, when given, gets the stamp of what was read.
QString loadJotterFile(const QString &path, FileStamp *stamp = nullptr);
// With expected, only over the file of that stamp (see saveFile). Returns
// the new stamp.
FileStamp saveJotterFile(const QString &path, const QString &text, const FileStamp *expected = nullptr);

} // namespace qd
