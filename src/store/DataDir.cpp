#include "DataDir.h"

#include "Error.h"

#include <QDir>
#include <QStandardPaths>

namespace qd {

QString dataDirPath()
{
    QString dir = qEnvironmentVariable("QUILLDAY_DATA_DIR");
    if (dir.isEmpty()) {
        // Named here rather than through the application's name, so that it is
        // the same folder before any QCoreApplication exists.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            return {};
        dir = QDir(base).filePath(QStringLiteral("Quillday"));
    }
    return QDir(dir).absolutePath();
}

QString dataDir()
{
    const QString dir = dataDirPath();
    if (dir.isEmpty())
        throw QuilldayError(QStringLiteral("No folder for the data files could be found"));
    if (!QDir().mkpath(dir))
        throw QuilldayError(QStringLiteral("Could not create the data folder %1").arg(QDir::toNativeSeparators(dir)));
    return dir;
}

} // namespace qd
