#include "JotterFile.h"

#include "Charset.h"
#include "Constants.h"
#include "SaveFile.h"
#include "TextFile.h"

namespace qd {

QStringList defaultJotterLines()
{
    return {
        QStringLiteral("Welcome to Quillday v") + Version,
        QStringLiteral("This is the Jotter. You can type stuff here and it will be here when you reload."),
        QStringLiteral("Write to the Quillday team at quillday@example.org"),
        QStringLiteral("Happy jotting, the Quillday team"),
    };
}

QString jotterText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QByteArray jotterBytes(const QString &text)
{
    return encodeText(text) + "\r\n";
}

QString loadJotterFile(const QString &path)
{
    createIfMissing(path, defaultJotterLines());
    return jotterText(readTextFile(path));
}

void saveJotterFile(const QString &path, const QString &text)
{
    saveFile(path, jotterBytes(text));
}

} // namespace qd
