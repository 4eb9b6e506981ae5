#include "DataDir.h"

#include <QDir>

namespace qd {

namespace {

// A per-user base folder by the XDG base directory rules: $variable when it
// is an absolute path, else $HOME/underHome; empty when none is known. Read
// here rather than through QStandardPaths, which takes the root for an unset
// HOME and the current folder for a relative path.
QString userBaseFolder(const char *variable, const QString &underHome)
{
    const QString base = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(base))
        return base;
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home))
        return {};
    return QDir(home).filePath(underHome);
}

} // namespace

QString dataDirPath()
{
    QString dir = qEnvironmentVariable("QUILLDAY_DATA_DIR");
    if (dir.isEmpty()) {
        const QString base = userBaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
        if (base.isEmpty())
            return {};
        // Named here rather than through the application's name, so that it is
        // the same folder before any QCoreApplication exists.
        dir = QDir(base).filePath(QStringLiteral("Quillday"));
    }
    return QDir(dir).absolutePath();
}

QuilldayError noDataDirError()
{
    const QString why = qEnvironmentVariable("HOME").isEmpty() ? QStringLiteral("HOME is not set")
                                                                : QStringLiteral("HOME is not an absolute path");
    return QuilldayError(QStringLiteral("No folder for the data files could be found: %1; "
                                        "set HOME, or QUILLDAY_DATA_DIR to the folder to use")
                             .arg(why));
}

QString configHomePath()
{
    const QString config = userBaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    if (config.isEmpty())
        throw QuilldayError(QStringLiteral("No home folder is known: HOME is not set to an absolute path, "
                                           "and XDG_CONFIG_HOME is not one either"));
    return QDir::cleanPath(config);
}

QString dataDir()
{
    const QString dir = dataDirPath();
    if (dir.isEmpty())
        throw noDataDirError();
    if (!QDir().mkpath(dir))
        throw QuilldayError(QStringLiteral("Could not create the data folder %1").arg(QDir::toNativeSeparators(dir)));
    return dir;
}

} // namespace qd
