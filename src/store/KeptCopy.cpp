// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeptCopy.h"

#include "Error.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace qd {

namespace {

// Far more than a day of quits can make; past it, something is wrong.
constexpr int MostKeptCopies = 1000;
// Tries before giving up on a file that another program writes again and
// again.
constexpr int MostTries = 5;

} // namespace

QString changedElsewhereName(const QString &path, const QDateTime &moment, int number)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    // Dots rather than a colon in the time: other systems that share the
    // folder cannot have a colon in a file name.
    QString kept = QStringLiteral("%1 (changed elsewhere %2)").arg(base, moment.toString(QStringLiteral("yyyy-MM-dd HH.mm")));
    if (number > 1)
        kept += QStringLiteral(" (%1)").arg(number);
    return info.dir().filePath(kept + suffix);
}

KeptCopy keepOtherVersion(const QString &path, const QDateTime &moment)
{
    KeptCopy copy;
    const QByteArray bytes = readFileBytes(path, &copy.keptVersion);
    for (int number = 1; number <= MostKeptCopies; ++number) {
        const QString name = changedElsewhereName(path, moment, number);
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        try {
            // Only where there is still no file: another copy made meanwhile
            // is not written over.
            saveFile(name, bytes, FileStamp::absent());
        } catch (const FileChangedElsewhere &) {
            continue;
        }
        copy.path = name;
        return copy;
    }
    throw QuilldayError(QStringLiteral("Could not keep the other version of %1: %2 copies of it are kept already")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(MostKeptCopies));
}

SavedKeeping saveKeepingOtherVersion(const QString &path, const QByteArray &bytes, const FileStamp &expected,
                                     const QDateTime &moment)
{
    SavedKeeping result;
    FileStamp over = expected;
    for (int attempt = 0; attempt < MostTries; ++attempt) {
        try {
            result.stamp = saveFile(path, bytes, over);
            return result;
        } catch (const FileChangedElsewhere &) {
        }
        const FileStamp now = currentStamp(path);
        const bool same = now.exists && now.size == bytes.size() && now.bytes == bytes;
        if (now.exists && !same) {
            const KeptCopy copy = keepOtherVersion(path, moment);
            result.kept << copy.path;
            over = copy.keptVersion;
        } else {
            over = now;
        }
    }
    throw FileChangedElsewhere(path);
}

} // namespace qd
