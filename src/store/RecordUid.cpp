// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordUid.h"

#include "Constants.h"

#include <QByteArrayList>

namespace qd {

namespace {

// Finds, sets and removes a record's uid= field by splitting the line at the separator and joining
// it again. The search starts at the third field, so a text that begins with "uid=" is not taken
// for one, and it stops at the first match. withUid writes the value unchecked; whyNoRecordUid
// tells beforehand whether it can be kept.
constexpr QByteArrayView Tag("uid=");

bool isUidField(QByteArrayView field)
{
    // The size test comes first because first() must not be asked for more bytes than the field
    // has.
    return field.size() >= Tag.size() && field.first(Tag.size()).compare(Tag, Qt::CaseInsensitive) == 0;
}

// The fields of a line: the rule, the text, then the further ones.
QByteArrayList fieldsOf(QByteArrayView line) { return line.toByteArray().split(char(FieldSepByte)); }

QByteArray joined(const QByteArrayList &fields) { return fields.join(char(FieldSepByte)); }

} // namespace

std::optional<QByteArray> recordUid(QByteArrayView rawLine)
{
    const QByteArrayList fields = fieldsOf(rawLine);
    for (qsizetype i = 2; i < fields.size(); ++i) {
        // An empty first uid= ends the search: a later one is not tried.
        if (isUidField(fields[i]))
            return fields[i].size() > Tag.size() ? std::optional<QByteArray>(fields[i].mid(Tag.size())) : std::nullopt;
    }
    return std::nullopt;
}

QByteArray withUid(QByteArrayView rawLine, QByteArrayView uid)
{
    QByteArrayList fields = fieldsOf(rawLine);
    const QByteArray field = Tag.toByteArray() + uid.toByteArray();
    for (qsizetype i = 2; i < fields.size(); ++i) {
        if (isUidField(fields[i])) {
            fields[i] = field;
            return joined(fields);
        }
    }
    // A bare "D" becomes "D", an empty text and the uid= field; without the filler the field would
    // be read as the text.
    while (fields.size() < 2)
        fields << QByteArray();
    fields << field;
    return joined(fields);
}

QByteArray withoutUid(QByteArrayView rawLine)
{
    QByteArrayList fields = fieldsOf(rawLine);
    for (qsizetype i = 2; i < fields.size(); ++i) {
        if (isUidField(fields[i])) {
            fields.removeAt(i);
            return joined(fields);
        }
    }
    return rawLine.toByteArray();
}

std::optional<QString> whyNoRecordUid(QByteArrayView uid)
{
    if (uid.isEmpty())
        return QStringLiteral("the event has no UID");
    if (uid.size() > MaxUidLength)
        return QStringLiteral("its UID is longer than the %1 characters a message keeps").arg(MaxUidLength);
    for (char c : uid) {
        if (uchar(c) < 0x21 || uchar(c) > 0x7e)
            return QStringLiteral("its UID holds a character other than printable ASCII, which a message does not keep");
    }
    return std::nullopt;
}

} // namespace qd
