// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fields.h"

namespace qd {

// Steps over n - 1 separators, then cuts at the next one or the line's end: split at ';', field 2
// of "a;b;c" is "b" and field 4 is empty.
QString GetField(QStringView line, QChar sep, int n)
{
    if (n < 1 || n > MaxFields)
        return QString();
    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype next = line.indexOf(sep, start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    qsizetype end = line.indexOf(sep, start);
    if (end < 0)
        end = line.size();
    return line.sliced(start, end - start).toString();
}

} // namespace qd
