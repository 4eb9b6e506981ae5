#pragma once
// The message file: one record per line, "<kind><parameter>" FieldSep "<text>".
#include "RawLines.h"

#include <QString>
#include <QStringList>

namespace qd {

QString defaultMessageLine();

// Reads every line of the message file, first creating it with the default
// line when it is missing. Throws QuilldayError on any input/output failure,
// in which case nothing of the file is returned.
RawLines loadMessageFile(const QString &path);
// Writes the first `count` lines (all of them for -1).
void saveMessageFile(const QString &path, const RawLines &lines, qsizetype count = -1);

// One record as the evaluation sees it: the kind letter upper-cased (ASCII
// only), the parameter as stored, and the text field.
struct Record {
    QChar kind;
    QString parameter;
    QString text;
};
Record parseRecord(QStringView line);
QString buildRecord(QChar kind, const QString &parameter, const QString &text);

} // namespace qd
