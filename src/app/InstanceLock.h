#pragma once
// One Quillday at a time on a data folder: a second one would write its own,
// older copy of the files over the first one's changes when it quits.
#include <QLockFile>

#include <chrono>

namespace qd {

enum class InstanceLock {
    Taken,         // this run holds it
    HeldByAnother, // a Quillday that runs holds it
    Unavailable,   // no lock can be made there (a read-only folder)
};

// Takes the lock file for this run. A lock whose holder no longer runs is
// taken over. So is one whose holder cannot be read (empty or garbled: a run
// that died between making the lock and writing its process id into it) once
// it is older than unreadableAge; a younger one may be a Quillday still
// writing it, so the start waits until it can be read or is that old. The
// lock of a holder that runs is kept however old it is.
InstanceLock takeInstanceLock(QLockFile &lock,
                              std::chrono::milliseconds unreadableAge = std::chrono::seconds(5));

} // namespace qd
