// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message file: one record per line (Rule.h says what a record means).
#include "FileStamp.h"
#include "RawLines.h"

#include <QString>
#include <QStringList>

namespace qd {

QString defaultMessageLine();

// Reads every line of the message file, first creating it with the default
// line when it is missing. Throws QuilldayError on any input/output failure,
// in which case nothing of the file is returned. stamp, when given, gets
// the stamp of what was read.
RawLines loadMessageFile(const QString &path, FileStamp *stamp = nullptr);
// Writes the first `count` lines (all of them for -1); with expected, only
// over the file of that stamp (see saveFile). Returns the new stamp.
FileStamp saveMessageFile(const QString &path, const RawLines &lines, qsizetype count = -1,
                          const FileStamp *expected = nullptr);

} // namespace qd
