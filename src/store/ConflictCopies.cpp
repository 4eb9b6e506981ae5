// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConflictCopies.h"

#include "Error.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace qd {

namespace {

// Far more than any folder holds; past it, something is wrong.
constexpr int MostMergedCopies = 1000;

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// "QDMFile.Txt" as "QDMFile" and ".Txt".
std::pair<QString, QString> baseAndSuffix(const QString &fileName)
{
    // The split is at the last dot. A name without a dot (-1), or whose only dot comes first (0),
    // is all base with an empty suffix.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

} // namespace

// Goes by the file name alone and opens nothing. The target names are tried in order and the first
// that fits wins; its path is put in the copy's own folder, without a check that it exists.
std::optional<ConflictCopy> conflictCopyOf(const QString &path, const QStringList &targetNames)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    for (const QString &targetName : targetNames) {
        const auto [base, suffix] = baseAndSuffix(targetName);
        // Escaped, so that the dot of ".Txt" or a bracket in a name matches only itself. The
        // two-argument arg() below fills both places in one pass, so a "%2" within the base stays
        // as it is.
        const QString b = QRegularExpression::escape(base);
        const QString s = QRegularExpression::escape(suffix);
        const QString target = info.dir().filePath(targetName);
        static const QString syncthing = QStringLiteral(R"(^%1\.sync-conflict-\d{8}-\d{6}(-[0-9A-Za-z]+)?%2$)");
        if (QRegularExpression(syncthing.arg(b, s)).match(name).hasMatch())
            return ConflictCopy{path, target, QStringLiteral("Syncthing")};
        // Quillday's own sync with a calendar (SyncMirror.h).
        static const QString calendar = QStringLiteral(R"(^%1 \(sync conflict \d{4}-\d{2}-\d{2} \d{2}\.\d{2}\)( \(\d+\))?%2$)");
        if (QRegularExpression(calendar.arg(b, s)).match(name).hasMatch())
            return ConflictCopy{path, target, QStringLiteral("Quillday's calendar sync")};
        // Nextcloud and ownCloud name nobody before "conflicted copy";
        // Dropbox names who made it ("Ann's conflicted copy").
        static const QString named = QStringLiteral(R"(^%1 \(([^()]*)(?i:conflicted copy)[^()]*\)( \(\d+\))?%2$)");
        // "QDMFile (Ann's conflicted copy 2026-12-21).Txt" captures "Ann's " and counts as
        // Dropbox; "QDMFile (conflicted copy 2026-12-21 140500).Txt" captures nothing and counts
        // as Nextcloud or ownCloud.
        const QRegularExpressionMatch m = QRegularExpression(named.arg(b, s)).match(name);
        if (m.hasMatch())
            return ConflictCopy{path, target,
                                m.captured(1).isEmpty() ? QStringLiteral("Nextcloud or ownCloud") : QStringLiteral("Dropbox")};
    }
    return std::nullopt;
}

// The target itself is not listed, as each pattern wants a mark between base and suffix. Copies
// come in name order, hidden ones too.
QList<ConflictCopy> findConflictCopies(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    QList<ConflictCopy> copies;
    const QStringList names = target.dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (std::optional<ConflictCopy> copy = conflictCopyOf(target.dir().filePath(name), {target.fileName()}))
            copies << *copy;
    }
    return copies;
}

// Counts duplicates: each line of the file pairs off one equal line of the copy, byte for byte.
// With A, A, B in the file and A, A, A, C in the copy, the result is A, C, in the copy's order.
QList<QByteArray> linesMissingFrom(const RawLines &file, const RawLines &copy)
{
    QHash<QByteArray, qsizetype> unmatched;
    for (qsizetype i = 0; i < file.size(); ++i)
        ++unmatched[file.bytes(i).toByteArray()];
    QList<QByteArray> missing;
    for (qsizetype i = 0; i < copy.size(); ++i) {
        QByteArray line = copy.bytes(i).toByteArray();
        auto it = unmatched.find(line);
        if (it != unmatched.end() && *it > 0)
            --*it;
        else
            missing << std::move(line);
    }
    return missing;
}

QByteArray bytesWithLinesAdded(const QByteArray &fileBytes, const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return fileBytes;
    // Ctrl-Z ends the text, so lines put after it would not be read. "A", Ctrl-Z with B added
    // becomes "A", CR LF, "B", CR LF, Ctrl-Z; what followed the Ctrl-Z is kept.
    const qsizetype ctrlZ = fileBytes.indexOf(CtrlZ);
    QByteArray out = ctrlZ >= 0 ? fileBytes.left(ctrlZ) : fileBytes;
    // A last line without its line end would run into the first one added;
    // after a lone CR, an LF that began the first line added would be taken
    // for the rest of that line end.
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += out.endsWith('\r') ? "\n" : "\r\n";
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    if (ctrlZ >= 0)
        out += fileBytes.mid(ctrlZ);
    return out;
}

// The mark stands before the suffix, where no pattern of conflictCopyOf allows it, so a merged
// copy is not found again.
QString mergedCopyName(const QString &copyPath, int number)
{
    const QFileInfo info(copyPath);
    const auto [base, suffix] = baseAndSuffix(info.fileName());
    const QString mark = number > 1 ? QStringLiteral(" (merged %1)").arg(number) : QStringLiteral(" (merged)");
    return info.dir().filePath(base + mark + suffix);
}

MergeResult mergeConflictCopy(const QString &copyPath, const QString &targetPath, qsizetype maxLines)
{
    // The canonical path sees through symbolic links. It is empty for a missing file, which must
    // not count as equal to another missing one.
    const QString copyCanonical = QFileInfo(copyPath).canonicalFilePath();
    if (!copyCanonical.isEmpty() && copyCanonical == QFileInfo(targetPath).canonicalFilePath())
        throw QuilldayError(QStringLiteral("%1 is the file to merge into itself").arg(shown(copyPath)));
    const RawLines copy = RawLines::fromFileBytes(readFileBytes(copyPath));
    MergeResult result;
    result.target = targetPath;
    const QByteArray fileBytes = readFileBytes(targetPath, &result.stamp);
    const RawLines file = RawLines::fromFileBytes(fileBytes);
    const QList<QByteArray> missing = linesMissingFrom(file, copy);
    // Checked before anything is written; a negative maxLines means no limit, and exactly maxLines
    // lines still pass.
    if (maxLines >= 0 && file.size() + missing.size() > maxLines)
        throw QuilldayError(QStringLiteral("Merging %1 would give %2 %3 lines, more than the %4 it can hold; nothing was merged")
                                .arg(shown(copyPath), shown(targetPath))
                                .arg(file.size() + missing.size())
                                .arg(maxLines));
    // Saved before the copy is renamed: if the save throws, the copy keeps its name and can be
    // merged again. The stamp from the read lets saveFile notice a change made since.
    if (!missing.isEmpty())
        result.stamp = saveFile(targetPath, bytesWithLinesAdded(fileBytes, missing), result.stamp);
    result.added = int(missing.size());

    // Renamed, never removed: the copy stays for the user to look at. Qt's
    // rename never replaces a file of the new name.
    QFile copyFile(copyPath);
    for (int number = 1; number <= MostMergedCopies; ++number) {
        const QString name = mergedCopyName(copyPath, number);
        // exists() follows a link and is false for a dangling one, so links are asked for
        // separately.
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        if (copyFile.rename(name)) {
            result.copyNowAt = name;
            return result;
        }
        if (QFileInfo::exists(name))
            continue; // made meanwhile
        // The name is still free, so the rename failed for another reason, and a higher number
        // would not help.
        break;
    }
    throw QuilldayError(QStringLiteral("%1 lines were added to %2, but %3 could not be renamed: %4; merging it again adds nothing")
                            .arg(result.added)
                            .arg(shown(targetPath), shown(copyPath), copyFile.errorString()));
}

} // namespace qd
