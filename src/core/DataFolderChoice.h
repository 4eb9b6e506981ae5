// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Data folder...": the user picks the folder Quillday keeps its files in
// from now on, for instance one a sync tool keeps in step between machines.
#include "DataDir.h"

#include <QString>
#include <QStringList>

namespace qd {

struct DataFolderUse {
    QString folder;        // the folder chosen, as an absolute path
    QStringList copied;    // the files copied into it; empty when it held Quillday's files already
    DataDirChoice nextStart; // the folder a start without --data-dir takes now (QUILLDAY_DATA_DIR still wins)
};

// Makes chosen the data folder from now on: a folder that holds any of
// Quillday's four files is used as it is; one that holds none of them
// (empty, or with files of other programs) first gets the four files of
// current copied, each through the save routine and never over a file that
// appeared meanwhile. Nothing in current is ever removed. The choice is then
// stored in the settings file, for the window, the login start and the
// shell. A folder that is missing is made.
//
// Throws QuilldayError, and stores nothing, when chosen cannot be made or is
// no folder, when another Quillday runs on it, or when a file of current
// cannot be read or a copy cannot be written (copies already made stay: they
// are whole files, and another try skips a folder that holds them).
DataFolderUse useDataFolder(const QString &current, const QString &chosen);

} // namespace qd
