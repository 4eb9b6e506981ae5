// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vanity scroll text of the Information page (ScrMem).
#include <QString>
#include <QStringList>

namespace qd {

// Where the scroll starts over.
inline const QString ScrollEndMark = QStringLiteral("#");

// Line 0 is empty, then the 63 lines of the text, three empty lines and the
// end mark.
QStringList scrollText();

} // namespace qd
