// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Quillday at a time on a data folder, on each machine: a second one
// would write its own, older copy of the files over the first one's changes
// when it quits.
//
// The lock lives in this machine's own folder for such files, never in the
// data folder: a sync tool would carry it to the user's other machines,
// where a lock of a process that runs elsewhere can never be judged stale.
// Quillday on two machines sharing a folder is kept safe by the save
// routine instead, which never replaces a change it has not read.
#include <QLockFile>
#include <QString>

#include <chrono>
#include <memory>

namespace qd {

enum class InstanceLock {
    Taken,         // this run holds it
    HeldByAnother, // a Quillday that runs holds it
    Unavailable,   // no lock can be made (no folder for it is known, or it cannot be written)
};

// The folder of this user's locks on this machine: quillday in
// $XDG_RUNTIME_DIR when that is an absolute path to a folder, else quillday
// in the cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache). Empty
// when none is known.
QString lockFolder();

// The lock file of the data folder dir, in lockFolder(): named after dir's
// canonical path (so that every way of naming the folder meets the same
// lock) and after this machine (so that machines sharing a cache folder do
// not meet each other's). Empty when no lock folder is known.
QString lockFilePath(const QString &dataDir);

// Where a Quillday before this version kept its lock: in the data folder.
// Such a lock is ignored and removed, unless a Quillday on this machine
// that still runs holds it.
QString oldLockFilePath(const QString &dataDir);

// Takes the lock file for this run. A lock whose holder no longer runs is
// taken over, and so is one written on another machine (the lock folder is
// this machine's: no process that runs here wrote it). So is one whose
// holder cannot be read (empty or garbled: a run that died between making
// the lock and writing its process id into it) once it is older than
// unreadableAge; a younger one may be a Quillday still writing it, so the
// start waits until it can be read or is that old. The lock of a holder that
// runs is kept however old it is.
InstanceLock takeInstanceLock(QLockFile &lock,
                              std::chrono::milliseconds unreadableAge = std::chrono::seconds(5));

// The lock of one data folder on this machine. The window holds it for its
// whole run; a shell command that writes into the folder (--merge) holds it
// while it writes, so that no window starts on the folder meanwhile.
class DataFolderLock {
public:
    explicit DataFolderLock(const QString &dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Takes it (see takeInstanceLock), making the lock folder when missing,
    // and then deals with the lock of an older version in the data folder.
    InstanceLock take(std::chrono::milliseconds unreadableAge = std::chrono::seconds(5));
    // Lets it go (also done when it is destroyed).
    void release();
    QString fileName() const;

private:
    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
};

// Whether a Quillday on this machine (its window, or a shell command that
// writes) holds the data folder now. A command that is about to write into
// the folder should rather hold a DataFolderLock while it writes: this only
// looks, and the answer may be old by the time it is acted on.
bool dataFolderInUse(const QString &dataDir);

} // namespace qd
