// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace qd {

// Integer text: leading blanks (code 32 only), then an optional sign and
// decimal digits in the signed 32-bit range, or "$" and one to eight hex
// digits taken as a 32-bit pattern; nothing may follow. Anything else throws
// "'<text>' is not a valid integer value".
qint32 StrToInt(const QString &text);

QString integerError(const QString &text);
QString dateError(const QString &text);

// Upper-cases the ASCII letters a to z only.
QString asciiUpper(QStringView text);

} // namespace qd
