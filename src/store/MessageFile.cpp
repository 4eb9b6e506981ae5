// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageFile.h"

#include "Constants.h"
#include "Convert.h"
#include "Fields.h"
#include "SaveFile.h"
#include "TextFile.h"

namespace qd {

// Loads and saves the message file as raw lines; the stamp filled in by a load can be handed to a
// save, which then goes through only over that same file.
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
    // fileBytes does not take -1 for all lines, so a negative count becomes the size here.
    const QByteArray bytes = lines.fileBytes(count < 0 ? lines.size() : count);
    return expected ? saveFile(path, bytes, *expected) : saveFile(path, bytes);
}

} // namespace qd
