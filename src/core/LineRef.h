// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line an edit acts on, as it stood when the edit began: its place and
// its bytes. The list may be read again before the edit is saved (another
// program changed the file), and the edit must then act on the same line or
// on none.
#include <optional>

namespace qd {

template <class Line>
struct LineRef {
    int index = -1;
    Line line;
};

// Where the line of ref stands in a list of count lines (at(i) gives line
// i): at its old place when that still holds it, else the only line the
// same as it; nullopt when it is gone, or when two or more lines are the
// same as it and none is at its old place, so that the choice would be a
// guess.
template <class Line, class At>
std::optional<int> locateLine(const LineRef<Line> &ref, int count, At &&at)
{
    if (ref.index >= 0 && ref.index < count && at(ref.index) == ref.line)
        return ref.index;
    std::optional<int> found;
    for (int i = 0; i < count; ++i) {
        if (at(i) != ref.line)
            continue;
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

} // namespace qd
