// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The six appearance values as the files store them: a font (name and size)
// and four colour values. A negative colour names a system colour and is kept
// as that number.
#include "ColourValue.h"

#include <QString>

namespace qd {

inline constexpr int MaxFontName = 31;

// The face of the window font, and the font of a window as created.
inline const QString WindowFontName = QStringLiteral("MS Sans Serif");

// As constructed: the values of a window as created.
struct Appearance {
    QString fontName = WindowFontName;
    int fontSize = 8;
    qint32 fontColour = SysWindowText;
    qint32 pageColour = SysWindow;
    qint32 formColour = SysButtonFace;
    qint32 jotColour = SysWindow;

    bool operator==(const Appearance &) const = default;
};

// What "&Reset" gives: black on white, form colour stays button face.
inline Appearance resetAppearance()
{
    Appearance a;
    a.fontColour = 0;
    a.pageColour = 0xFFFFFF;
    a.jotColour = 0xFFFFFF;
    return a;
}

// A face name is kept to its first 31 characters; an empty one changes nothing.
inline void setFontName(Appearance &a, const QString &name)
{
    if (!name.isEmpty())
        a.fontName = name.left(MaxFontName);
}

} // namespace qd
