// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file that this run writes only at the quit (the preferences, the jotter)
// and that another program changed meanwhile: this run's version is written,
// and the other one is kept beside it under a name that says so, for the
// user to look at.
#include "FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qd {

// The name for the version another program left of path, kept at moment:
// "QDJFile (changed elsewhere 2026-12-21 14.05).Txt" beside "QDJFile.Txt";
// number 2 and on gives "... 14.05) (2).Txt".
QString changedElsewhereName(const QString &path, const QDateTime &moment, int number = 1);

struct KeptCopy {
    QString path;          // where the other version is kept now
    FileStamp keptVersion; // of that version as the original file held it: a save over just that one
};

// Copies the file now at path to the first changedElsewhereName that names
// no file yet (an earlier kept copy is never written over), through the
// save routine; the file at path is left as it is. Throws QuilldayError
// when it cannot be read or the copy cannot be saved.
KeptCopy keepOtherVersion(const QString &path, const QDateTime &moment);

struct SavedKeeping {
    FileStamp stamp;  // of what was written at path
    QStringList kept; // the copies made of other versions, oldest first
};

// Writes bytes at path over the file of expected, as saveFile does. When
// another program changed the file since, its version is first kept
// (keepOtherVersion) and bytes are written over that one; a version the
// same as bytes, or a file removed, needs no copy. Throws QuilldayError when
// the file, or a copy of it, cannot be written, or when the file keeps
// changing while it is written.
SavedKeeping saveKeepingOtherVersion(const QString &path, const QByteArray &bytes, const FileStamp &expected,
                                     const QDateTime &moment);

} // namespace qd
