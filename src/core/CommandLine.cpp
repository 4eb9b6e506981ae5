#include "CommandLine.h"

#include "Convert.h"

namespace qd {

bool commandLineEnds(const QStringList &arguments, int todayCount, const QString &todayText,
                     const QString &passiveDate)
{
    for (const QString &argument : arguments) {
        const QString option = asciiUpper(argument);
        if (option == QLatin1String("/QNM") && todayCount == 0)
            return true;
        if (option == QLatin1String("/P") && todayText == passiveDate)
            return true;
    }
    return false;
}

} // namespace qd
