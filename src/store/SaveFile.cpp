// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFile.h"

#include "Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

namespace {

// QSaveFile's own text for a refused open is its own wording ("Existing
// file ... is not writable"); the system's reason is what the user can act on.
QString whyNotWritable(const QString &path, const QSaveFile &file)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        return systemText(errno);
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0)
        return systemText(errno);
    if (!S_ISDIR(st.st_mode))
        return systemText(ENOTDIR);
    if (::access(dir.constData(), W_OK | X_OK) != 0)
        return systemText(errno);
    return file.errorString();
}

[[noreturn]] void fail(QSaveFile &file, const QString &path, const QString &reason)
{
    file.cancelWriting();
    throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

int writeAllBytes(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        left -= n;
    }
    return 0;
}

namespace {

FileStamp save(const QString &path, const QByteArray &bytes, const FileStamp *expected)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), whyNotWritable(path, file)));

    // QSaveFile alone can report success on a full disk and leave an empty
    // file behind, and its own error text for a failed write is "Unknown
    // error". So the bytes go straight to the temporary file's descriptor,
    // and every step is checked: each write, the data reaching the disk and
    // the size the disk reports.
    const int fd = file.handle();
    if (const int err = writeAllBytes(fd, bytes))
        fail(file, path, systemText(err));
    if (::fdatasync(fd) != 0)
        fail(file, path, systemText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(file, path, systemText(errno));
    if (st.st_size != bytes.size())
        fail(file, path, systemText(ENOSPC));
    // The check comes after the slow part (the data reaching the disk), so
    // that only the rename below is left between it and the replacement.
    if (expected) {
        bool unchanged = false;
        try {
            unchanged = stillAsStamped(path, *expected);
        } catch (const QuilldayError &) {
            file.cancelWriting();
            throw;
        }
        if (!unchanged) {
            file.cancelWriting();
            throw FileChangedElsewhere(path);
        }
    }
    if (!file.commit())
        throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));

    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Taken from the file this run wrote, never from the path again: another
    // program may have replaced it since.
    return FileStamp::of(bytes, st);
}

} // namespace

FileStamp saveFile(const QString &path, const QByteArray &bytes)
{
    return save(path, bytes, nullptr);
}

FileStamp saveFile(const QString &path, const QByteArray &bytes, const FileStamp &expected)
{
    return save(path, bytes, &expected);
}

FileChangedElsewhere::FileChangedElsewhere(const QString &path)
    : QuilldayError(QStringLiteral("Could not save %1: another program changed it since Quillday read it")
                        .arg(QDir::toNativeSeparators(path)))
    , m_path(path)
{
}

} // namespace qd
