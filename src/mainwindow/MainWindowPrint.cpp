// SPDX-License-Identifier: GPL-3.0-or-later
// The printout of the day's messages.
#include "MainWindow.h"

#include "Constants.h"
#include "Error.h"
#include "Printout.h"

using namespace qd;

void MainWindow::onPrintClicked()
{
    if (!prompter().ask(Prompter::Question::OkCancel, QStringLiteral("Really print?")))
        return;
    if (!m_services.printer)
        throw QuilldayError(QStringLiteral("There is no default printer to print on"));

    // The heading names today, whatever date the calendar panel shows.
    const QString today = forms().dateText(clock().now().date());
    const QStringList texts = m_session.day().dueTexts();
    m_services.printer->print([&](QPainter &painter, const PrintSeam::NewPage &newPage) {
        drawPrintout(painter, newPage, Version, today, texts);
    });
}

// Quitting ends the following of a printout, not the printout: a job the
// printer has not printed yet stays in its queue, and the user hears where.
void MainWindow::tellOfWaitingPrintout()
{
    if (!m_services.printer)
        return;
    if (const QString queue = m_services.printer->queueHoldingPrintout(); !queue.isEmpty())
        prompter().error(QStringLiteral("The printout is still waiting in the queue of the printer \"%1\"").arg(queue));
}
