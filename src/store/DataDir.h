#pragma once
#include <QString>

namespace qd {

// The folder of the four data files: $QUILLDAY_DATA_DIR when set, else the
// per-user data folder (~/.local/share/Quillday). Created when missing;
// throws QuilldayError when it cannot be.
QString dataDir();

// The same folder, as an absolute path, without creating it (the shell's
// read-only commands must not); empty when no folder can be found.
QString dataDirPath();

} // namespace qd
