// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolderChoice.h"

#include "Constants.h"
#include "Error.h"
#include "InstanceLock.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace qd {

namespace {

const QStringList DataFileNames{MessFileName, PrefFileName, JotFileName, SchFileName};

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

bool sameFolder(const QString &a, const QString &b)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so two missing
    // folders do not pass for the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

DataFolderUse useDataFolder(const QString &current, const QString &chosen)
{
    DataFolderUse use;
    use.folder = QDir(chosen).absolutePath();
    const QFileInfo info(use.folder);
    if (info.exists() && !info.isDir())
        throw QuilldayError(QStringLiteral("%1 is not a folder").arg(shown(use.folder)));
    if (!QDir().mkpath(use.folder))
        throw QuilldayError(QStringLiteral("Could not create the folder %1").arg(shown(use.folder)));

    // Compared only after mkpath, since a folder must exist to have a canonical path. Choosing the
    // current folder again skips both the check for another run and the copying.
    const bool same = sameFolder(current, use.folder);
    if (!same && dataFolderInUse(use.folder))
        throw QuilldayError(QStringLiteral("Quillday is already running on %1").arg(shown(use.folder)));

    const QDir to(use.folder);
    const bool holdsQuilldaysFiles = std::any_of(DataFileNames.cbegin(), DataFileNames.cend(), [&](const QString &name) {
        const QFileInfo file(to.filePath(name));
        // exists() follows a link, so one whose target is missing needs isSymLink() to count as a
        // file held here.
        return file.exists() || file.isSymLink();
    });
    if (!same && !holdsQuilldaysFiles) {
        // Every file is read before any is written, so that a file that
        // cannot be read leaves the chosen folder as it was.
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QString &name : DataFileNames) {
            const QString from = QDir(current).filePath(name);
            // A file that current lacks is passed over, so fewer than four may be copied.
            if (QFileInfo::exists(from))
                files.emplace_back(name, readFileBytes(from));
        }
        for (const auto &[name, bytes] : files) {
            try {
                // The absent stamp says that no file of this name is expected; if one has turned
                // up since the check above, the save throws FileChangedElsewhere instead of
                // replacing it.
                saveFile(to.filePath(name), bytes, FileStamp::absent());
            } catch (const FileChangedElsewhere &) {
                throw QuilldayError(QStringLiteral("Could not copy %1 to %2: another program put a file of that name "
                                                   "there meanwhile; the data folder stays as it was")
                                        .arg(name, shown(use.folder)));
            }
            use.copied << name;
        }
    }
    // Stored only once every copy is written, so a throw above leaves the earlier choice standing.
    // chooseDataDir comes after it, to answer with the new choice in place.
    storeDataDir(use.folder);
    use.nextStart = chooseDataDir();
    return use;
}

} // namespace qd
