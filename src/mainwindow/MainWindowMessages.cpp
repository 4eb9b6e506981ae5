// SPDX-License-Identifier: GPL-3.0-or-later
// The message lists as the window shows them: the day's messages on the
// Today page and every message on the Add/Remove page, as the session read
// them last.
#include "MainWindow.h"

#include "MessageListModel.h"

#include <QPlainTextEdit>

using namespace qd;

void MainWindow::messagesRead(const DayMessages &day)
{
    m_messageListModel->setDay(day, forms());
    m_dayMessages->setPlainText(day.pageLines().join(QLatin1Char('\n')));
}
