#include "MessageFile.h"

#include "Constants.h"
#include "Charset.h"
#include "Convert.h"
#include "Fields.h"
#include "InstanceLock.h"
#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <optional>

namespace qd {

QString defaultMessageLine()
{
    return QStringLiteral("D") + QChar(FieldSep) + QStringLiteral("Welcome to Quilday v") + Version;
}

RawLines loadMessageFile(const QString &path, FileStamp *stamp)
{
    createIfMissing(path, {defaultMessageLine()});
    return RawLines::fromFileBytes(readFileBytes(path, stamp));
}

FileStamp saveMessageFile(const QString &path, const RawLines &lines, qsizetype count, const FileStamp *expected)
{
    const QByteArray bytes = lines.fileBytes(count < 0 ? lines.size() : count);
    return expected ? saveFile(path, bytes, *expected) : saveFile(path, bytes);
}

FileStamp appendMessage(const QString &path, const QString &record)
{
    const QByteArray line = encodeText(record);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // Two adds that compare the file with what they read at the same moment
    // would both replace it, and one line would be lost: adds take turns, by
    // a lock of their own beside the folder's, which the window holds and
    // they leave alone.
    std::optional<QLockFile> turn;
    if (const QString lockPath = lockFilePath(folder); !lockPath.isEmpty()) {
        QDir().mkpath(QFileInfo(lockPath).absolutePath());
        turn.emplace(lockPath + QStringLiteral(".add"));
        if (!turn->tryLock(std::chrono::seconds(30)))
            throw QuilldayError(QStringLiteral("Another Quillday has been adding a message to %1 for half a minute; "
                                               "try again")
                                    .arg(QDir::toNativeSeparators(path)));
    }
    for (int attempt = 0;; ++attempt) {
        const FileStamp stamp = currentStamp(path);
        const RawLines lines = stamp.exists ? RawLines::fromFileBytes(stamp.bytes) : RawLines();
        if (lines.size() >= MaxMessages)
            throw QuilldayError(QStringLiteral("The message file already holds %1 messages, the most it can hold. "
                                               "Please remove a message before adding another")
                                    .arg(MaxMessages));
        try {
            return saveFile(path, lines.fileBytesWith(line), stamp);
        } catch (const FileChangedElsewhere &) {
            if (attempt > 0)
                throw;
        }
    }
}

} // namespace qd
