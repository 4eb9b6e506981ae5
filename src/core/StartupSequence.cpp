// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartupSequence.h"

namespace qd {

// Walks StartupOrder and turns each entry into one call on the StartSteps it is given, so the
// caller alone decides what a step does. Only the command-line step can return true and end the
// program; otherwise the loop runs out and returns false.
bool runStartUp(StartSteps &steps, const StartOptions &options, QDate today, const DateForms &forms)
{
    for (StartStep step : StartupOrder) {
        switch (step) {
        case StartStep::CalChange: steps.changeCalendar(today); break;
        case StartStep::ReadM: steps.readMessages(); break;
        case StartStep::ReadP: steps.readPrefs(); break;
        case StartStep::ReadJ: steps.readJotter(); break;
        case StartStep::ReadS: steps.readSchemes(); break;
        case StartStep::SpreadAppearance: steps.spreadAppearance(); break;
        case StartStep::CommandLine:
            if (options.endStart(steps.somethingToShowToday(), forms.dateText(today), steps.passiveDate()))
                return true;
            break;
        }
    }
    return false;
}

} // namespace qd
