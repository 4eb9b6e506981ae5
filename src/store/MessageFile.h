#pragma once
// The message file: one record per line, "<kind><parameter>" FieldSep "<text>".
#include <QString>
#include <QStringList>

namespace qd {

QString defaultMessageLine();

// Reads every line of the message file, first creating it with the default
// line when it is missing. Throws QuilldayError on any input/output failure,
// in which case nothing of the file is returned.
// `previous` (the lines of an earlier read) only saves work: see
// splitTextLines.
QStringList loadMessageFile(const QString &path, const QStringList &previous = {});
void saveMessageFile(const QString &path, const QStringList &lines);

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
