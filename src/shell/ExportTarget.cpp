// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportTarget.h"

#include "Constants.h"
#include "Error.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd {

namespace {

// Where the bytes written to a path end up: its folder with every symlink
// resolved, and the name there, after following the symlinks of the last
// part one by one (a save follows them too, also to a target that does not
// exist yet). Or one of this process's own descriptors: /dev/stdout and
// /dev/fd/N lead to /proc/<pid>/fd/N, whose "links" are open files rather
// than names.
struct Destination {
    QByteArray folder;
    QByteArray name;
    std::optional<int> descriptor;
    QByteArray path() const { return (folder == "/" ? QByteArray() : folder) + '/' + name; }
};

QByteArray realFolder(const QByteArray &folder)
{
    char resolved[PATH_MAX];
    // A folder that does not exist stays as written: nothing can be saved there.
    return ::realpath(folder.constData(), resolved) ? QByteArray(resolved) : folder;
}

std::optional<int> ownDescriptor(const QByteArray &folder, const QByteArray &name)
{
    static const QRegularExpression descriptors(QStringLiteral("^/proc/(\\d+)(/task/\\d+)?/fd$"));
    const QRegularExpressionMatch m = descriptors.match(QString::fromLocal8Bit(folder));
    bool isNumber = false;
    const int fd = name.toInt(&isNumber);
    if (!m.hasMatch() || !isNumber || fd < 0 || m.captured(1).toLongLong() != ::getpid())
        return std::nullopt;
    return fd;
}

Destination destinationOf(const QString &path)
{
    QByteArray current = QFile::encodeName(path);
    if (!current.startsWith('/'))
        current = QFile::encodeName(QDir::currentPath()) + '/' + current;
    Destination d;
    // As many links as the system follows in one path.
    for (int hop = 0; hop < 40; ++hop) {
        const qsizetype slash = current.lastIndexOf('/');
        d.folder = realFolder(slash == 0 ? QByteArray("/") : current.left(slash));
        d.name = current.mid(slash + 1);
        if ((d.descriptor = ownDescriptor(d.folder, d.name)))
            return d;
        const QByteArray here = d.path();
        struct stat st {};
        if (d.name.isEmpty() || ::lstat(here.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return d;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(here.constData(), target, sizeof target - 1);
        if (n <= 0)
            return d;
        current = QByteArray(target, n);
        if (!current.startsWith('/'))
            current = d.folder + '/' + current;
    }
    return d; // a loop of links: the write fails with the system's reason
}

bool isWithin(const QByteArray &folder, const QByteArray &top)
{
    return folder == top || folder.startsWith(top.endsWith('/') ? top : top + '/');
}

[[noreturn]] void fail(const QString &path, int err)
{
    throw QuilldayError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), systemText(err)));
}

void writeAll(int fd, const QByteArray &bytes, const QString &path)
{
    if (const int err = writeAllBytes(fd, bytes))
        fail(path, err);
}

} // namespace

std::optional<QString> whyNotAnExportTarget(const QString &path, const QString &dataDir)
{
    Destination d = destinationOf(path);
    if (d.descriptor) {
        // An open file: the name it was opened by ("pipe:[...]" for a pipe).
        char target[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(*d.descriptor);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        const QByteArray opened = n > 0 ? QByteArray(target, n) : QByteArray();
        if (!opened.startsWith('/'))
            return std::nullopt;
        const qsizetype slash = opened.lastIndexOf('/');
        d.folder = slash == 0 ? QByteArray("/") : opened.left(slash);
        d.name = opened.mid(slash + 1);
    }
    const QByteArray dataFolder = realFolder(QFile::encodeName(QDir::cleanPath(QDir(dataDir).absolutePath())));
    if (!isWithin(d.folder, dataFolder))
        return std::nullopt;
    for (const QString &name : {MessFileName, PrefFileName, JotFileName, SchFileName}) {
        if (d.folder == dataFolder && d.name == QFile::encodeName(name))
            return QStringLiteral("%1 is one of Quillday's data files").arg(path);
    }
    return QStringLiteral("%1 is in Quillday's data folder").arg(path);
}

void writeExport(const QString &path, const QByteArray &bytes)
{
    const Destination d = destinationOf(path);
    if (d.descriptor) {
        // The shell's own redirection (">", ">>", a pipe) holds as it does
        // for "-"; the descriptor stays open, it is not ours.
        writeAll(*d.descriptor, bytes, path);
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        saveFile(path, bytes);
        return;
    }
    // Never created here: it exists, and a reader may wait on it.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail(path, errno);
    // Replaced by a regular file meanwhile: that one is saved whole.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::close(fd);
        saveFile(path, bytes);
        return;
    }
    try {
        writeAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR)
        fail(path, errno);
}

} // namespace qd
