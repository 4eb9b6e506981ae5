// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceLock.h"

#include "Constants.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>

namespace qd {

namespace {

// What a lock file says of its holder, as QLockFile writes it: the process
// id, the program's name, the host name, the machine's id and its boot's id.
struct LockHolder {
    qint64 pid = 0;
    QString hostName;
    QByteArray machineId;
};

std::optional<LockHolder> holderOf(const QString &lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    LockHolder holder;
    bool ok = false;
    holder.pid = lines.value(0).toLongLong(&ok);
    if (!ok || holder.pid <= 0)
        return std::nullopt;
    holder.hostName = QString::fromUtf8(lines.value(2));
    holder.machineId = lines.value(3);
    return holder;
}

// As QLockFile judges it: by the machine's id when both sides know one,
// else by the host name.
bool onThisMachine(const LockHolder &holder)
{
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!holder.machineId.isEmpty() && !ours.isEmpty())
        return holder.machineId == ours;
    return holder.hostName.isEmpty() || holder.hostName == QSysInfo::machineHostName();
}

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

// An absolute folder from an XDG variable, else the fallback below HOME.
QString userFolder(const char *variable, const char *belowHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(set))
        return set;
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home))
        return {};
    return QDir(home).filePath(QLatin1StringView(belowHome));
}

// A lock an older Quillday left in the data folder: whether a Quillday on
// this machine that runs still holds it. Any other is removed.
bool olderQuilldayHolds(const QString &dataDir)
{
    const QString path = oldLockFilePath(dataDir);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    QLockFile old(path);
    old.setStaleLockTime(0);
    // Qt takes over the lock of a process of this machine that no longer
    // runs; letting it go then removes it.
    if (old.tryLock(0)) {
        old.unlock();
        return false;
    }
    if (old.error() != QLockFile::LockFailedError)
        return false; // it cannot be removed (a read-only folder): ignored
    // Qt leaves a lock it could not remove; the holder decides then.
    const std::optional<LockHolder> holder = holderOf(path);
    if (holder && onThisMachine(*holder) && (::kill(pid_t(holder->pid), 0) == 0 || errno == EPERM))
        return true;
    // Written on another machine (a sync tool carried it here), or garbled.
    QFile::remove(path);
    return false;
}

} // namespace

QString lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("quillday"));
    const QString cache = userFolder("XDG_CACHE_HOME", ".cache");
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("quillday"));
}

QString lockFilePath(const QString &dataDir)
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return {};
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(dataDir).absolutePath());
    QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        machine = QSysInfo::machineHostName().toUtf8();
    const QByteArray key = machine + '\n' + QFile::encodeName(canonical);
    const QByteArray name = QCryptographicHash::hash(key, QCryptographicHash::Blake2b_256).toHex().left(32);
    return QDir(folder).filePath(QStringLiteral("Quillday-%1.lock").arg(QLatin1StringView(name)));
}

QString oldLockFilePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(LockFileName);
}

InstanceLock takeInstanceLock(QLockFile &lock, std::chrono::milliseconds unreadableAge)
{
    // No age of its own makes a lock stale: Qt would take over the lock of a
    // Quillday that has been running for longer.
    lock.setStaleLockTime(0);
    // However its date moves, a lock without a holder is waited on no longer
    // than this.
    const QDeadlineTimer patience(unreadableAge);
    // Two starts must not both remove a lock, or the later one would remove
    // the lock the earlier one has just made (as Qt guards stale locks).
    auto removeIf = [&lock](auto &&stillStale) {
        QLockFile removal(lock.fileName() + QStringLiteral(".rmlock"));
        if (removal.tryLock(0) && stillStale())
            lock.removeStaleLockFile();
    };
    for (bool removed = false;;) {
        if (lock.tryLock(0))
            return InstanceLock::Taken;
        if (lock.error() != QLockFile::LockFailedError)
            return InstanceLock::Unavailable;
        if (removed)
            return InstanceLock::HeldByAnother;
        // A holder that can be read runs (Qt took over a dead one's lock),
        // unless it ran on another machine, where Qt cannot look.
        if (const std::optional<LockHolder> holder = holderOf(lock.fileName())) {
            if (onThisMachine(*holder))
                return InstanceLock::HeldByAnother;
            removeIf([&] {
                const std::optional<LockHolder> now = holderOf(lock.fileName());
                return now && !onThisMachine(*now);
            });
            removed = true;
            continue;
        }
        const std::chrono::milliseconds age = ageOf(lock, unreadableAge);
        if (age < unreadableAge && !patience.hasExpired()) {
            std::this_thread::sleep_for(std::min(unreadableAge - age, std::chrono::milliseconds(100)));
            continue;
        }
        removeIf([&] { return !holderKnown(lock) && ageOf(lock, unreadableAge) >= unreadableAge; });
        removed = true;
    }
}

DataFolderLock::DataFolderLock(const QString &dataDir) : m_dataDir(dataDir)
{
    const QString path = lockFilePath(dataDir);
    if (!path.isEmpty())
        m_lock = std::make_unique<QLockFile>(path);
}

DataFolderLock::~DataFolderLock() = default;

InstanceLock DataFolderLock::take(std::chrono::milliseconds unreadableAge)
{
    if (!m_lock || !QDir().mkpath(QFileInfo(m_lock->fileName()).absolutePath()))
        return InstanceLock::Unavailable;
    const InstanceLock taken = takeInstanceLock(*m_lock, unreadableAge);
    // Judged once this run holds its own lock, so that two starts never
    // judge the old one at once.
    if (taken != InstanceLock::HeldByAnother && olderQuilldayHolds(m_dataDir)) {
        release();
        return InstanceLock::HeldByAnother;
    }
    return taken;
}

void DataFolderLock::release()
{
    if (m_lock)
        m_lock->unlock();
}

QString DataFolderLock::fileName() const
{
    return m_lock ? m_lock->fileName() : QString();
}

bool dataFolderInUse(const QString &dataDir)
{
    DataFolderLock probe(dataDir);
    return probe.take() == InstanceLock::HeldByAnother;
}

} // namespace qd
