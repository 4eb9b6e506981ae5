#include "DataDir.h"

#include "Error.h"

#include <QDir>
#include <QStandardPaths>

namespace qd {

QString dataDir()
{
    QString dir = qEnvironmentVariable("QUILLDAY_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw QuilldayError(QStringLiteral("No folder for the data files could be found"));
    if (!QDir().mkpath(dir))
        throw QuilldayError(QStringLiteral("Could not create the data folder %1").arg(QDir::toNativeSeparators(dir)));
    return QDir(dir).absolutePath();
}

} // namespace qd
