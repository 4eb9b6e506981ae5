#include "FileStamp.h"

#include "Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

namespace {

constexpr auto HashKind = QCryptographicHash::Blake2b_256;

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

} // namespace

QByteArray contentHash(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, HashKind);
}

FileStamp FileStamp::of(QByteArrayView bytes, const struct stat &st)
{
    FileStamp s;
    s.exists = true;
    s.size = bytes.size();
    s.modifiedNs = nanoseconds(st.st_mtim);
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.hash = contentHash(bytes);
    return s;
}

FileStamp currentStamp(const QString &path, const FileStamp *expected)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO put in the file's place must not wait for a writer.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return FileStamp::absent();
        throw cannotCheck(path, errno);
    }
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0)
        throw cannotCheck(path, errno);
    if (!S_ISREG(before.st_mode))
        throw QuilldayError(QStringLiteral("Could not check %1: it is not a regular file").arg(QDir::toNativeSeparators(path)));

    FileStamp s;
    s.exists = true;
    s.size = before.st_size;
    s.modifiedNs = nanoseconds(before.st_mtim);
    s.device = quint64(before.st_dev);
    s.inode = quint64(before.st_ino);
    if (expected && (!expected->exists || expected->size != s.size))
        return s;

    QCryptographicHash hash(HashKind);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw cannotCheck(path, errno);
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
        total += n;
    }
    // Changed while it was read, or replaced meanwhile: these bytes are no
    // version of the file, and the stamp matches none.
    struct stat after {}, now {};
    if (::fstat(fd.get(), &after) != 0 || !sameLook(before, after) || ::stat(name.constData(), &now) != 0 ||
        !sameLook(before, now) || total != s.size)
        return s;
    s.hash = hash.result();
    return s;
}

bool stillAsStamped(const QString &path, const FileStamp &stamp)
{
    return currentStamp(path, &stamp).sameContentAs(stamp);
}

} // namespace qd
