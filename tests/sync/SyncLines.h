// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message file's lines as the sync tests compare them, and the UID a
// line keeps in its uid= field.
#include "DataFiles.h"
#include "RawLines.h"

#include <QByteArrayList>

namespace qd::testing {

inline QByteArrayList linesIn(const QString &path)
{
    const qd::RawLines lines = qd::RawLines::fromFileBytes(readFile(path));
    QByteArrayList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << lines.bytes(i).toByteArray();
    return out;
}

inline QByteArray uidOf(const QByteArray &line)
{
    const qsizetype at = line.indexOf(Sep + "uid=");
    return at < 0 ? QByteArray() : line.mid(at + 5);
}

} // namespace qd::testing
