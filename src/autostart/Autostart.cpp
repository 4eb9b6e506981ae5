// SPDX-License-Identifier: GPL-3.0-or-later
#include "Autostart.h"

#include "AppId.h"
#include "Convert.h"
#include "DesktopEntryFile.h"
#include "Error.h"
#include "ExecLine.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::autostart {

namespace {

// No entry a person typed or a desktop wrote comes near this; a larger file
// is not read into memory.
constexpr qsizetype MaxEntrySize = 1024 * 1024;

// The keys that "on" and "off" set; an entry that holds nothing else than
// what "on" writes is the program's own.
const QList<QByteArray> SwitchKeys = {"Exec", "TryExec", "Hidden", "X-GNOME-Autostart-enabled"};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool isTrue(const std::optional<QByteArray> &value)
{
    return value && (*value == "true" || *value == "1");
}

bool isFalse(const std::optional<QByteArray> &value)
{
    return value && (*value == "false" || *value == "0");
}

bool isMissing(int err)
{
    // A missing folder on the way means there is no entry either.
    return err == ENOENT || err == ENOTDIR;
}

QuilldayError notRegular(const QString &path)
{
    return readError(path, QStringLiteral("it is not a regular file"));
}

// The folders of path that are missing, made the way the XDG base directory
// rules ask for them (mode 0700).
void makeFolders(const QString &folder)
{
    QStringList missing;
    for (QString dir = QDir::cleanPath(folder); !QFileInfo::exists(dir);) {
        missing.prepend(dir);
        const QString up = QFileInfo(dir).path();
        if (up == dir)
            break;
        dir = up;
    }
    for (const QString &dir : missing) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            throw QuilldayError(QStringLiteral("Could not create the folder %1: %2").arg(shown(dir), systemText(errno)));
    }
}

// The bytes of the regular file at path (a link is followed); nothing when
// there is none. Anything else is reported before it is opened: the open of
// a FIFO would wait for a writer for good. The open itself does not wait
// either, should a FIFO take the file's place in between.
std::optional<QByteArray> readRegularFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (isMissing(errno))
            return std::nullopt;
        throw readError(path, systemText(errno));
    }
    if (!S_ISREG(st.st_mode))
        throw notRegular(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (isMissing(errno))
            return std::nullopt;
        throw readError(path, systemText(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        throw readError(path, systemText(errno));
    if (!S_ISREG(st.st_mode))
        throw notRegular(path);
    QByteArray bytes;
    char block[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw readError(path, systemText(errno));
        if (n == 0)
            return bytes;
        if (bytes.size() + n > MaxEntrySize)
            throw readError(path, QStringLiteral("it is too large for a desktop entry"));
        bytes.append(block, n);
    }
}

// Writes bytes as the entry at path through saveFile, beside the entry
// under a name of this run's own, then renames that over the entry. So a
// link at path is replaced, never followed (saveFile would write into
// its target, wherever that is), and another program that removes or
// writes the entry meanwhile changes nothing here.
void replaceEntry(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode)
{
    static std::atomic<int> serial = 0;
    const QString folder = QFileInfo(path).path();
    const QString temporary = QStringLiteral("%1/.%2.new-%3-%4")
                                  .arg(folder, QFileInfo(path).fileName(), QString::number(::getpid()),
                                       QString::number(serial++));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    ::unlink(temporaryName.constData());
    try {
        saveFile(temporary, bytes);
    } catch (const QuilldayError &e) {
        // The reason is the folder's: say it of the entry.
        ::unlink(temporaryName.constData());
        throw QuilldayError(QString(e.text()).replace(shown(temporary), shown(path)));
    }
    if (mode)
        ::chmod(temporaryName.constData(), *mode);
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(temporaryName.constData());
        throw QuilldayError(QStringLiteral("Could not save %1: %2").arg(shown(path), systemText(err)));
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void removeEntry(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && !isMissing(errno))
        throw QuilldayError(QStringLiteral("Could not remove %1: %2").arg(shown(path), systemText(errno)));
}

// What lstat says of path; nothing when there is no entry.
std::optional<struct stat> entryStatus(const QString &path, const char *doing)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return st;
    if (isMissing(errno))
        return std::nullopt;
    throw QuilldayError(QStringLiteral("Could not %1 %2: %3").arg(QLatin1StringView(doing), shown(path), systemText(errno)));
}

// The entry made to start program at login: what it needs changed, every
// other line as it was.
QByteArray turnedOn(DesktopEntryFile entry, const QString &program)
{
    const QString path = QFileInfo(program).absoluteFilePath();
    if (!entry.hasEntryGroup()) {
        entry.insertGroup(entryText(path));
        return entry.bytes();
    }
    if (entry.value("Type") != "Application")
        entry.setValue("Type", "Application");
    if (!entry.value("Name"))
        entry.setValue("Name", "Quillday");
    entry.setValue("Exec", mergedExecValue(entry.value("Exec").value_or(QByteArray()), path));
    // A TryExec that names another path would keep the entry from starting.
    entry.replaceValue("TryExec", escapedValue(path).toUtf8());
    entry.replaceValue("Hidden", "false");
    entry.replaceValue("X-GNOME-Autostart-enabled", "true");
    return entry.bytes();
}

bool isProgramsOwn(const DesktopEntryFile &entry)
{
    static const QList<QByteArray> own = DesktopEntryFile(entryText(QStringLiteral("/"))).linesWithout(SwitchKeys);
    return entry.hasEntryGroup() && entry.linesWithout(SwitchKeys) == own;
}

} // namespace

QString entryPath()
{
    // QStandardPaths takes a relative XDG_CONFIG_HOME as it stands, and "/"
    // for a missing HOME; the XDG rules ignore a relative path.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            throw QuilldayError(QStringLiteral("No home folder is known: HOME is not set to an absolute path, "
                                               "and XDG_CONFIG_HOME is not one either"));
        config = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QStringLiteral("/autostart/") + AppId + QStringLiteral(".desktop"));
}

QByteArray entryText(const QString &program)
{
    const QString path = QFileInfo(program).absoluteFilePath();
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Quillday\n";
    text += "Comment=Shows the day's messages at login when something is due\n";
    // Without the program the desktop skips the entry instead of failing.
    text += "TryExec=" + escapedValue(path).toUtf8() + '\n';
    text += "Exec=" + execValue(path) + '\n';
    text += "Icon=" + AppId.toUtf8() + '\n';
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool isOn(const QString &path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        return false;
    const DesktopEntryFile entry(*bytes);
    const std::optional<QByteArray> exec = entry.value("Exec");
    return entry.value("Type") == "Application" && exec && !exec->isEmpty() && !isTrue(entry.value("Hidden"))
        && !isFalse(entry.value("X-GNOME-Autostart-enabled"));
}

void turnOn(const QString &path, const QString &program)
{
    makeFolders(QFileInfo(path).path());
    const std::optional<struct stat> st = entryStatus(path, "read");
    QByteArray text = entryText(program);
    std::optional<mode_t> mode;
    if (st && S_ISLNK(st->st_mode)) {
        // The link is replaced. What it leads to keeps its lines where they
        // are; when it is an entry, the new one starts from it.
        try {
            if (const std::optional<QByteArray> bytes = readRegularFile(path)) {
                const DesktopEntryFile entry(*bytes);
                if (!entry.firstFault() && entry.hasEntryGroup())
                    text = turnedOn(entry, program);
            }
        } catch (const QuilldayError &) {
            // Nothing that can be read: the program's own entry takes its place.
        }
    } else if (st && S_ISREG(st->st_mode)) {
        // An entry removed since (by another "off") leaves the program's own.
        if (const std::optional<QByteArray> bytes = readRegularFile(path)) {
            const DesktopEntryFile entry(*bytes);
            if (const auto fault = entry.firstFault())
                throw QuilldayError(QStringLiteral("Could not turn on %1: line %2 %3")
                                        .arg(shown(path), QString::number(fault->line), fault->why));
            text = turnedOn(entry, program);
            if (text == *bytes)
                return;
            mode = st->st_mode & 07777;
        }
    } else if (st) {
        throw notRegular(path);
    }
    replaceEntry(path, text, mode);
}

void turnOff(const QString &path)
{
    const std::optional<struct stat> st = entryStatus(path, "remove");
    if (!st)
        return;
    // A link is removed; what it leads to is not this program's to change.
    if (S_ISLNK(st->st_mode)) {
        removeEntry(path);
        return;
    }
    if (!S_ISREG(st->st_mode))
        throw notRegular(path);
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        return;
    DesktopEntryFile entry(*bytes);
    if (entry.isBlank() || isProgramsOwn(entry)) {
        removeEntry(path);
        return;
    }
    // Without the group it starts nothing as it is.
    if (!entry.hasEntryGroup())
        return;
    // Lines of the user's own: switched off the way desktops do it, so that
    // "on" brings them back.
    entry.setValue("Hidden", "true");
    entry.replaceValue("X-GNOME-Autostart-enabled", "false");
    if (entry.bytes() != *bytes)
        replaceEntry(path, entry.bytes(), st->st_mode & 07777);
}

int runCommand(const QString &word, const QString &program, QTextStream &out, QTextStream &err)
{
    // In any letter case, as the program's other options.
    const QString command = asciiUpper(word);
    if (command != u"ON" && command != u"OFF" && command != u"STATUS") {
        err << "Usage: quillday --autostart on|off|status\n";
        err.flush();
        return 2;
    }
    try {
        const QString path = entryPath();
        if (command == u"ON")
            turnOn(path, program);
        else if (command == u"OFF")
            turnOff(path);
        else
            out << (isOn(path) ? "on" : "off") << '\n';
    } catch (const QuilldayError &e) {
        err << "quillday: " << e.text() << '\n';
        err.flush();
        return 1;
    }
    out.flush();
    return 0;
}

} // namespace qd::autostart
