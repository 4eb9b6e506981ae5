// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The second versions that sync tools leave beside a file when two machines
// changed it at once, and their merge into the file. Beside QDMFile.Txt:
//   Syncthing            QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt
//                        (older versions leave out the "-ABCDEFG")
//   Nextcloud, ownCloud  QDMFile (conflicted copy 2026-12-21 140500).Txt
//   Dropbox              QDMFile (Ann's conflicted copy 2026-12-21).Txt,
//                        also with " (1)" and on before the ".Txt"
//   Quillday's calendar sync (the calendar's version of messages changed on
//   both sides)         QDMFile (sync conflict 2026-12-21 14.05).Txt,
//                        also with " (2)" and on before the ".Txt"
// The merge adds the lines of the copy that the file lacks after the file's
// own lines, in the copy's order and byte for byte; it never removes a line
// from the file. Then the copy is renamed so that it is not offered again.
#include "FileStamp.h"
#include "RawLines.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace qd {

struct ConflictCopy {
    QString path;   // the copy
    QString target; // the file beside it that it is a version of
    QString tool;   // "Syncthing", "Nextcloud or ownCloud", "Dropbox"
};

// Whether path names a sync tool's conflict copy of one of the files named
// targetNames (file names, such as "QDMFile.Txt"), by its name alone; the
// copy then belongs to that file in the same folder.
std::optional<ConflictCopy> conflictCopyOf(const QString &path, const QStringList &targetNames);

// The conflict copies beside the file at targetPath, in the order of their
// names (for Syncthing's, the order they were made in).
QList<ConflictCopy> findConflictCopies(const QString &targetPath);

// The lines of copy that file lacks, in copy's order: a line the copy holds
// n times and the file m times is added n - m times.
QList<QByteArray> linesMissingFrom(const RawLines &file, const RawLines &copy);

// The file's bytes with those lines after its own: each line with CR LF, a
// line end first where the file's last line had none, and what followed a
// Ctrl-Z in the file (never read as lines) kept after them.
QByteArray bytesWithLinesAdded(const QByteArray &fileBytes, const QList<QByteArray> &lines);

// The name the copy gets once merged, which no sync tool's pattern matches:
// "QDMFile.sync-conflict-20261221-140500-ABCDEFG (merged).Txt"; number 2 and
// on gives "(merged 2)".
QString mergedCopyName(const QString &copyPath, int number = 1);

struct MergeResult {
    int added = 0;       // lines added to the file
    QString target;      // the file merged into
    QString copyNowAt;   // where the copy is now
    FileStamp stamp;     // of the file as written (or as read, when nothing was added)
};

// Merges the copy into target: reads both, adds the copy's lines the target
// lacks (nothing is written when there are none) through the save routine,
// only over the target as it was read, then renames the copy to the first
// mergedCopyName that names no file. At most maxLines lines in the file
// (-1: no limit): a merge past it is refused. Throws QuilldayError (a
// FileChangedElsewhere when another program changed the target meanwhile;
// then nothing is written and the copy keeps its name).
MergeResult mergeConflictCopy(const QString &copyPath, const QString &targetPath, qsizetype maxLines = -1);

} // namespace qd
