#include "DataDir.h"

#include <QDir>

namespace qd {

namespace {

// The per-user data folder, by the XDG base directory rules; empty when
// none is known. Read here rather than through QStandardPaths, which takes
// the root for an unset HOME and the current folder for a relative path.
QString userDataHome()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(dataHome))
        return dataHome;
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home))
        return {};
    return QDir(home).filePath(QStringLiteral(".local/share"));
}

} // namespace

QString dataDirPath()
{
    QString dir = qEnvironmentVariable("QUILLDAY_DATA_DIR");
    if (dir.isEmpty()) {
        const QString base = userDataHome();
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
