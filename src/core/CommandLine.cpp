#include "CommandLine.h"

#include "Convert.h"

namespace qd {

bool commandLineEnds(const QStringList &arguments, bool somethingToShow, const QString &todayText,
                     const QString &passiveDate)
{
    for (const QString &argument : arguments) {
        const QString option = asciiUpper(argument);
        if (option == QLatin1String("/QNM") && !somethingToShow)
            return true;
        if (option == QLatin1String("/P") && todayText == passiveDate)
            return true;
    }
    return false;
}

} // namespace qd
