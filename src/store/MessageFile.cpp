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

Record parseRecord(QStringView line)
{
    const QChar sep(FieldSep);
    const QString rule = GetField(line, sep, 1);
    Record r;
    if (!rule.isEmpty()) {
        QChar k = rule[0];
        if (k >= QChar(u'a') && k <= QChar(u'z'))
            k = QChar(char16_t(k.unicode() - 32));
        r.kind = k;
        r.parameter = rule.mid(1);
    }
    r.text = GetField(line, sep, 2);
    return r;
}

QString buildRecord(QChar kind, const QString &parameter, const QString &text)
{
    return QString(kind) + parameter + QChar(FieldSep) + text;
}

} // namespace qd
