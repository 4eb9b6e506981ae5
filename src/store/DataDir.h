#pragma once
#include "Error.h"

#include <QString>

namespace qd {

// The folder of the four data files: $QUILLDAY_DATA_DIR when set, else
// Quillday in the user's data folder by the XDG base directory rules:
// $XDG_DATA_HOME when it is an absolute path (a relative one is ignored),
// else ~/.local/share. Created when missing; throws QuilldayError when it
// cannot be, or when no folder is known (noDataDirError).
QString dataDir();

// The same folder, as an absolute path, without creating it (the shell's
// read-only commands must not); empty when no folder is known: no
// QUILLDAY_DATA_DIR, no absolute XDG_DATA_HOME and no home folder (HOME
// unset, empty or relative), where another program would take the root or
// the current folder for it.
QString dataDirPath();

// The error for a data folder that is not known: why, and what to set.
QuilldayError noDataDirError();

// $XDG_CONFIG_HOME, or $HOME/.config when the variable is unset, empty or
// not an absolute path, as the XDG base directory rules say. Throws
// QuilldayError when HOME is not an absolute path either: no folder is
// guessed.
QString configHomePath();

} // namespace qd
