#include "InstanceLock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace qd {

namespace {

bool holderKnown(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app);
}

// How long ago the lock file was last changed, either way round (a clock
// set back must not keep a lock for ever). A lock that cannot be looked at (a
// link to nothing) has no age of its own: it counts as old.
std::chrono::milliseconds ageOf(const QLockFile &lock, std::chrono::milliseconds old)
{
    const QFileInfo info(lock.fileName());
    if (!info.exists())
        return old;
    return std::chrono::milliseconds(qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())));
}

} // namespace

InstanceLock takeInstanceLock(QLockFile &lock, std::chrono::milliseconds unreadableAge)
{
    // No age of its own makes a lock stale: Qt would take over the lock of a
    // Quillday that has been running for longer.
    lock.setStaleLockTime(0);
    // However its date moves, a lock without a holder is waited on no longer
    // than this.
    const QDeadlineTimer patience(unreadableAge);
    for (bool removed = false;;) {
        if (lock.tryLock(0))
            return InstanceLock::Taken;
        if (lock.error() != QLockFile::LockFailedError)
            return InstanceLock::Unavailable;
        // A holder that can be read runs (Qt took over a dead one's lock).
        if (holderKnown(lock) || removed)
            return InstanceLock::HeldByAnother;
        const std::chrono::milliseconds age = ageOf(lock, unreadableAge);
        if (age < unreadableAge && !patience.hasExpired()) {
            std::this_thread::sleep_for(std::min(unreadableAge - age, std::chrono::milliseconds(100)));
            continue;
        }
        // Two starts must not both remove it, or the later one would remove
        // the lock the earlier one has just made (as Qt guards stale locks).
        QLockFile removal(lock.fileName() + QStringLiteral(".rmlock"));
        if (removal.tryLock(0) && !holderKnown(lock) && ageOf(lock, unreadableAge) >= unreadableAge)
            lock.removeStaleLockFile();
        removed = true;
    }
}

} // namespace qd
