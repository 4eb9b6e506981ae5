// The printout of the day's messages.
#include "TMF.h"

#include "Constants.h"
#include "Error.h"
#include "Printout.h"

using namespace qd;

void TMF::PrintButClick()
{
    if (!prompter().ask(Prompter::Question::OkCancel, QStringLiteral("Really print?")))
        return;
    if (!m_services.printer)
        throw QuilldayError(QStringLiteral("There is no default printer to print on"));

    // The heading names today, whatever date the calendar panel shows.
    const QString today = m_forms.dateText(clock().now().date());
    const QStringList texts = m_core.TodayTexts();
    m_services.printer->print([&](QPainter &painter, const PrintSeam::NewPage &newPage) {
        drawPrintout(painter, newPage, Version, today, texts);
    });
}
