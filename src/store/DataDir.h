#pragma once
#include <QString>

namespace qd {

// The folder of the four data files: $QUILLDAY_DATA_DIR when set, else the
// per-user application data folder. Created when missing; throws
// QuilldayError when it cannot be.
QString dataDir();

} // namespace qd
