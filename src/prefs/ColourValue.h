// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colour values of the files: a non-negative value is red in the low byte,
// green in the second, blue in the third; a negative one names a system
// colour by the index in its low byte and is never resolved when stored.
// How a value is shown on screen is the windows' business (ShownColour.h).
#include <QtGlobal>

namespace qd {

inline constexpr qint32 SysWindowText = qint32(0x80000008u);
inline constexpr qint32 SysWindow = qint32(0x80000005u);
inline constexpr qint32 SysButtonFace = qint32(0x8000000Fu);

} // namespace qd
