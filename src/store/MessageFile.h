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

// Adds record after the lines of the message file, as the message dialog's
// OK adds one, without the window: through the save routine, and only over
// the file as it was read. When another program changed the file between
// the read and the save, it is read again and the record appended to what
// it holds then, once; a second change throws FileChangedElsewhere, and
// nothing is added. Adds take turns among themselves (not with the window,
// whose lock they leave alone). A missing file (and folder) is made,
// holding the record alone. A file that holds MaxMessages messages already is refused in the
// dialog's words. Returns the stamp of what it wrote.
FileStamp appendMessage(const QString &path, const QString &record);

} // namespace qd
