// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Separated lines: fields divided by one separator character, numbered from 1.
#include <QString>

namespace qd {

inline constexpr int MaxFields = 99;

// Field n (1 to 99) of line; a field the line does not reach is empty.
// Text after the 99th separator belongs to no field.
QString GetField(QStringView line, QChar sep, int n);

} // namespace qd
