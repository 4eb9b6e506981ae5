// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileStamp.h"

#include "Error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

namespace {

qint64 nanoseconds(const struct timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

QuilldayError cannotCheck(const QString &path, int err)
{
    return QuilldayError(QStringLiteral("Could not check %1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(err)));
}

// Whether nothing about the file changed between the two looks at it: a
// write while it was read changes its change time.
bool sameLook(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) && nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens the file at path and hands its status to look, then its bytes to
// block, piece by piece, until block returns false. Returns nullopt when
// there is no file; otherwise whether every block was taken and the file
// stayed as it was, and was not replaced, while it was read (else the bytes
// read are no version of it).
std::optional<bool> readAsItIs(const QString &path, const std::function<bool(const struct stat &)> &look,
                               const std::function<bool(QByteArrayView)> &block)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO put in the file's place must not wait for a writer.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw cannotCheck(path, errno);
    }
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0)
        throw cannotCheck(path, errno);
    if (!S_ISREG(before.st_mode))
        throw QuilldayError(QStringLiteral("Could not check %1: it is not a regular file").arg(QDir::toNativeSeparators(path)));
    if (!look(before))
        return false;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw cannotCheck(path, errno);
        if (n == 0)
            break;
        if (!block(QByteArrayView(buffer.constData(), n)))
            return false;
    }
    struct stat after {}, now {};
    return ::fstat(fd.get(), &after) == 0 && sameLook(before, after) && ::stat(name.constData(), &now) == 0 &&
           sameLook(before, now);
}

} // namespace

FileStamp FileStamp::of(const QByteArray &bytes, const struct stat &st)
{
    FileStamp s;
    s.exists = true;
    s.size = bytes.size();
    s.modifiedNs = nanoseconds(st.st_mtim);
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.bytes = bytes;
    return s;
}

FileStamp currentStamp(const QString &path)
{
    FileStamp s;
    QByteArray bytes;
    struct stat st {};
    const std::optional<bool> read = readAsItIs(
        path,
        [&](const struct stat &looked) {
            st = looked;
            bytes.reserve(qsizetype(looked.st_size));
            return true;
        },
        [&](QByteArrayView block) {
            bytes += block;
            return true;
        });
    if (!read)
        return FileStamp::absent();
    s = FileStamp::of(bytes, st);
    // Changed while it was read: a stamp that matches no version of it.
    if (!*read)
        s.size = -1;
    return s;
}

bool stillAsStamped(const QString &path, const FileStamp &stamp)
{
    qint64 at = 0;
    const std::optional<bool> same = readAsItIs(
        path, [&](const struct stat &st) { return stamp.exists && qint64(st.st_size) == stamp.size; },
        [&](QByteArrayView block) {
            if (at + block.size() > stamp.bytes.size() ||
                std::memcmp(block.data(), stamp.bytes.constData() + at, size_t(block.size())) != 0)
                return false;
            at += block.size();
            return true;
        });
    if (!same)
        return !stamp.exists;
    return *same && at == stamp.size;
}

} // namespace qd
