// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "Convert.h"

namespace qd {

StartOptions StartOptions::fromArguments(const QStringList &arguments)
{
    StartOptions options;
    for (const QString &argument : arguments) {
        // The whole argument must match: "/p" sets quitIfRanToday, "/P/QNM" sets nothing. Order
        // and repeats make no difference, as flags are only ever set.
        const QString option = asciiUpper(argument);
        if (option == QLatin1String("/QNM"))
            options.quitIfNothingDue = true;
        else if (option == QLatin1String("/P"))
            options.quitIfRanToday = true;
    }
    return options;
}

} // namespace qd
