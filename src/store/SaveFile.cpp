#include "SaveFile.h"

#include "Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

namespace {

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void fail(QSaveFile &file, const QString &path, const QString &reason)
{
    file.cancelWriting();
    throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

void saveFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));

    // QSaveFile alone can report success on a full disk and leave an empty
    // file behind, so every step is checked: the count written, the flush,
    // the data reaching the disk and the size the disk reports.
    if (file.write(bytes) != bytes.size())
        fail(file, path, file.errorString());
    if (!file.flush())
        fail(file, path, file.errorString());
    if (::fdatasync(file.handle()) != 0)
        fail(file, path, systemText(errno));
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        fail(file, path, systemText(errno));
    if (st.st_size != bytes.size())
        fail(file, path, systemText(ENOSPC));
    if (!file.commit())
        throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));

    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace qd
