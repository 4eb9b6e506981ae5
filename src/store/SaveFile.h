#pragma once
#include <QByteArray>
#include <QString>

namespace qd {

// Replaces the file at path with bytes, or throws QuilldayError and leaves
// the old file exactly as it was. Every data file is written through here.
void saveFile(const QString &path, const QByteArray &bytes);

} // namespace qd
