// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A message added to the message file from outside the window (the shell's
// --add), the way the dialog's OK adds one.
#include "FileStamp.h"

#include <QString>

namespace qd {

// Adds record after the lines of the message file, as the message dialog's
// OK adds one, without the window: through the save routine, and only over
// the file as it was read. When another program changed the file between
// the read and the save, it is read again and the record appended to what
// it holds then, once; a second change throws FileChangedElsewhere, and
// nothing is added. Adds take turns among themselves (not with the window,
// whose lock they leave alone). A missing file (and folder) is made,
// holding the record alone. A file that holds MaxMessages messages already
// is refused in the dialog's words. Returns the stamp of what it wrote.
FileStamp appendMessage(const QString &path, const QString &record);

} // namespace qd
