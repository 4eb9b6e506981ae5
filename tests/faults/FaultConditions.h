// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conditions a fault test puts a data folder in: a disk with only so much
// room left, the immutable flag (what chattr +i sets), a read-only folder.
#include "Isolation.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qd::faults {

using qd::testing::SmallDisk;

inline constexpr int Block = 4096;
// Writes of less than this stay in Qt's own buffer until the file is closed,
// so a save that trusts write() alone sees a full disk only above it.
inline constexpr int QtBuffer = 16 * 1024;

inline qint64 freeBytes(const QString &folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Takes all but the given number of blocks with the disk's filler file.
inline bool leaveFree(SmallDisk &disk, int blocks)
{
    QFile f(disk.filePath(QStringLiteral("filler")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    qint64 left = freeBytes(disk.path()) - qint64(blocks) * Block;
    const QByteArray block(Block, 'F');
    while (left > 0) {
        const qint64 n = qMin<qint64>(left, Block);
        if (f.write(block.constData(), n) != n || !f.flush())
            return false;
        left -= n;
    }
    f.close();
    return freeBytes(disk.path()) == qint64(blocks) * Block;
}

// The immutable flag (chattr +i) on a file or folder for as long as this
// lives: a folder left immutable could not be deleted afterwards.
class Immutable {
public:
    explicit Immutable(const QString &path) : m_path(path)
    {
        m_error = change(true);
        m_set = m_error.isEmpty();
    }
    ~Immutable() { lift(); }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;

    bool isSet() const { return m_set; }
    QString error() const { return m_error; }
    bool lift()
    {
        if (m_set && change(false).isEmpty())
            m_set = false;
        return !m_set;
    }

private:
    QString change(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        int flags = 0;
        QString error;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
                error = QString::fromLocal8Bit(std::strerror(errno));
        }
        ::close(fd);
        return error;
    }

    QString m_path;
    QString m_error;
    bool m_set = false;
};

// A folder its owner may read but not write, for as long as this lives.
// Only meaningful for a user other than root.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        m_set = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ReadOnlyFolder() { lift(); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isSet() const { return m_set; }
    bool lift()
    {
        if (m_set && QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            m_set = false;
        return !m_set;
    }

private:
    QString m_path;
    bool m_set = false;
};

} // namespace qd::faults
