#include "Autostart.h"

#include "AppId.h"
#include "Convert.h"
#include "Error.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::autostart {

namespace {

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One argument of an Exec line: quoted when it holds a reserved character,
// with ", `, $ and \ escaped inside the quotes; a literal % is %%.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
        text.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                text += u'\\';
            text += c;
        }
        text = u'"' + text + u'"';
    }
    return text.replace(u'%', QStringLiteral("%%"));
}

// The escapes of a string value, applied after the Exec quoting.
QString escapedValue(const QString &value)
{
    QString text;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': text += QStringLiteral("\\\\"); break;
        case u'\n': text += QStringLiteral("\\n"); break;
        case u'\t': text += QStringLiteral("\\t"); break;
        case u'\r': text += QStringLiteral("\\r"); break;
        default: text += c;
        }
    }
    return text;
}

bool isTrue(const QByteArray &value)
{
    return value == "true" || value == "1";
}

bool isFalse(const QByteArray &value)
{
    return value == "false" || value == "0";
}

// The folders of path that are missing, made the way the XDG base directory
// rules ask for them (mode 0700).
void makeFolders(const QString &folder)
{
    QStringList missing;
    for (QString dir = QDir::cleanPath(folder); !QFileInfo::exists(dir) && !QDir(dir).isRoot();
         dir = QFileInfo(dir).path())
        missing.prepend(dir);
    for (const QString &dir : missing) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            throw QuilldayError(QStringLiteral("Could not create the folder %1: %2").arg(shown(dir), systemText(errno)));
    }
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
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Quillday\n");
    text += QStringLiteral("Comment=Shows the day's messages at login when something is due\n");
    // Without the program the desktop skips the entry instead of failing.
    text += QStringLiteral("TryExec=") + escapedValue(path) + u'\n';
    text += QStringLiteral("Exec=") + escapedValue(execArgument(path)) + QStringLiteral(" /P /QNM\n");
    text += QStringLiteral("Icon=") + AppId + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool isOn(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw readError(path, file.errorString());
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Only the first group is the entry; what follows are actions.
            if (inEntry)
                break;
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inEntry || line.startsWith('#') || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if ((key == "Hidden" && isTrue(value)) || (key == "X-GNOME-Autostart-enabled" && isFalse(value)))
            return false;
    }
    if (file.error() != QFileDevice::NoError)
        throw readError(path, file.errorString());
    return true;
}

void turnOn(const QString &path, const QString &program)
{
    makeFolders(QFileInfo(path).path());
    saveFile(path, entryText(program));
}

void turnOff(const QString &path)
{
    // A missing folder on the way means there is no entry either.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw QuilldayError(QStringLiteral("Could not remove %1: %2").arg(shown(path), systemText(errno)));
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
