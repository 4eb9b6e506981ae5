#pragma once
// The message file: one record per line (Rule.h says what a record means).
#include "RawLines.h"

#include <QString>
#include <QStringList>

namespace qd {

QString defaultMessageLine();

// Reads every line of the message file, first creating it with the default
// line when it is missing. Throws QuilldayError on any input/output failure,
// in which case nothing of the file is returned.
RawLines loadMessageFile(const QString &path);
// Writes the first `count` lines (all of them for -1).
void saveMessageFile(const QString &path, const RawLines &lines, qsizetype count = -1);

} // namespace qd
