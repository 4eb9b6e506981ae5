// The message lists as the window shows them: the day's messages on the
// Today page and every message on the Add/Remove page, as the session read
// them last.
#include "TMF.h"

#include "MessageListModel.h"

#include <QPlainTextEdit>

using namespace qd;

void TMF::messagesRead(const DayMessages &day)
{
    AMListModel->setDay(day, forms());
    TMMem->setPlainText(day.dueTexts().join(QLatin1Char('\n')));
}

void TMF::WriteM()
{
    m_session.messages().write();
}
