// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A colour value of the files as the running style shows it, and a colour
// chosen on screen as the value the files store.
#include "ColourValue.h"

#include <QColor>
#include <QPalette>

namespace qd {

// A system colour (negative) is looked up in the palette each time.
QColor resolveColour(qint32 value, const QPalette &palette);
// Always a plain red-green-blue value, never a system colour.
qint32 colourValue(const QColor &colour);

} // namespace qd
