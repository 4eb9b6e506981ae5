#include "MessageFile.h"

#include "Constants.h"
#include "Convert.h"
#include "Fields.h"
#include "SaveFile.h"
#include "TextFile.h"

namespace qd {

QString defaultMessageLine()
{
    return QStringLiteral("D") + QChar(FieldSep) + QStringLiteral("Welcome to Quilday v") + Version;
}

RawLines loadMessageFile(const QString &path)
{
    createIfMissing(path, {defaultMessageLine()});
    return RawLines::fromFileBytes(readFileBytes(path));
}

void saveMessageFile(const QString &path, const RawLines &lines, qsizetype count)
{
    saveFile(path, lines.fileBytes(count < 0 ? lines.size() : count));
}

} // namespace qd
