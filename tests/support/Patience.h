// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long a test waits for another process: a server, a window manager, the
// program itself. Every such wait is for a condition, bounded by
// patience(base): the base is generous for an ordinary machine, and one
// factor for the whole suite stretches every bound on a slower one.
//
// The factor is QUILLDAY_TEST_TIME_FACTOR from the environment (a number, at
// least 1; default 1). tests/CMakeLists.txt hands CTest's runs the value the
// build was configured with as QUILLDAY_CONFIGURED_TIME_FACTOR, and stretches
// CTest's own limit of each test by it; the larger of the two counts.
// Qt Core only.
#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace qd::testing {

namespace detail {

inline double factorFrom(const char *name)
{
    const QByteArray text = qgetenv(name);
    if (text.isEmpty())
        return 1.0;
    bool ok = false;
    const double factor = text.toDouble(&ok);
    if (!ok || !(factor >= 1.0)) {
        // A typo must not quietly leave the bounds short.
        std::fprintf(stderr, "%s must be a number of at least 1, not \"%s\"\n", name, text.constData());
        std::exit(2);
    }
    return factor;
}

} // namespace detail

// How many times longer than an ordinary machine this one may take.
inline double timeFactor()
{
    static const double factor =
        std::max(detail::factorFrom("QUILLDAY_TEST_TIME_FACTOR"), detail::factorFrom("QUILLDAY_CONFIGURED_TIME_FACTOR"));
    return factor;
}

// The bound of a wait, in milliseconds as Qt's waits take it.
inline int patience(std::chrono::milliseconds base)
{
    return int(std::min(double(base.count()) * timeFactor(), double(INT_MAX)));
}

} // namespace qd::testing
