// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppendMessage.h"

#include "Charset.h"
#include "Constants.h"
#include "Error.h"
#include "InstanceLock.h"
#include "RawLines.h"
#include "SaveFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/file.h>

namespace qd {

namespace {

// Adds take turns on one data folder: two that compared the file with what
// they read at the same moment would both replace it, and one line would be
// lost. The turn is a lock of their own beside the folder's lock, which the
// window holds and they leave alone; flock() lets it go when the process
// ends, however it ends.
class AddTurn {
public:
    explicit AddTurn(const QString &dataDir)
    {
        const QString lockPath = lockFilePath(dataDir);
        if (lockPath.isEmpty())
            return; // no lock folder: the save routine's compare alone
        QDir().mkpath(QFileInfo(lockPath).absolutePath());
        m_file.setFileName(lockPath + QStringLiteral(".add"));
        if (!m_file.open(QIODevice::ReadWrite))
            return;
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while (::flock(m_file.handle(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (deadline.hasExpired())
                throw QuilldayError(QStringLiteral("Another Quillday has been adding a message to %1 for half a "
                                                   "minute; try again")
                                        .arg(QDir::toNativeSeparators(dataDir)));
            QThread::msleep(5);
        }
    }

private:
    QFile m_file; // closing it ends the turn
};

// The number of lines of a file whose bytes are already as a save writes
// them back (each line ended by CR LF, no Ctrl-Z), so that the record can
// simply follow them; -1 for any other file.
qsizetype linesAsWritten(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return 0;
    if (!bytes.endsWith("\r\n") || bytes.contains(CtrlZ))
        return -1;
    qsizetype lines = 0;
    const char *p = bytes.constData(), *end = p + bytes.size();
    while ((p = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p))))) {
        if (p + 1 == end || p[1] != '\n')
            return -1;
        ++lines;
        p += 2;
    }
    return lines;
}

} // namespace

FileStamp appendMessage(const QString &path, const QString &record)
{
    const QByteArray line = encodeText(record);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    const AddTurn turn(folder);
    for (int attempt = 0;; ++attempt) {
        const FileStamp stamp = currentStamp(path);
        // Most files are as the program wrote them: the record follows their
        // bytes, without splitting 65,535 lines to join them again.
        qsizetype count = stamp.exists ? linesAsWritten(stamp.bytes) : 0;
        QByteArray bytes;
        if (count >= 0) {
            bytes = stamp.bytes + line + "\r\n";
        } else {
            const RawLines lines = RawLines::fromFileBytes(stamp.bytes);
            count = lines.size();
            bytes = lines.fileBytesWith(line);
        }
        if (count >= MaxMessages)
            throw QuilldayError(QStringLiteral("The message file already holds %1 messages, the most it can hold. "
                                               "Please remove a message before adding another")
                                    .arg(MaxMessages));
        try {
            return saveFile(path, bytes, stamp);
        } catch (const FileChangedElsewhere &) {
            if (attempt > 0)
                throw;
        }
    }
}

} // namespace qd
