// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShownColour.h"

namespace qd {

// Turns stored colour numbers into screen colours and back. A value from zero up carries red in
// its lowest byte, then green, then blue; a negative one picks a palette role by its low byte.
QColor resolveColour(qint32 value, const QPalette &palette)
{
    if (value >= 0)
        return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    switch (value & 0xFF) {
    case 8: return palette.color(QPalette::Active, QPalette::WindowText);
    case 5: return palette.color(QPalette::Active, QPalette::Base);
    case 15: return palette.color(QPalette::Active, QPalette::Button);
    case 18: return palette.color(QPalette::Active, QPalette::ButtonText);
    case 13: return palette.color(QPalette::Active, QPalette::Highlight);
    case 14: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case 4: return palette.color(QPalette::Active, QPalette::Window);
    case 24: return palette.color(QPalette::Active, QPalette::ToolTipBase);
    case 23: return palette.color(QPalette::Active, QPalette::ToolTipText);
    // An index without a case above still gets a colour.
    default: return palette.color(QPalette::Active, QPalette::Window);
    }
}

qint32 colourValue(const QColor &colour)
{
    // Alpha is dropped: (10, 20, 30) gives 10 + 5120 + 1966080 = 1971210.
    const QColor rgb = colour.toRgb();
    return qint32(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

} // namespace qd
