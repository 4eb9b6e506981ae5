// The message lists as the window shows them: the core reads and evaluates
// the message file, the window fills the day's messages and the list.
#include "TMF.h"

#include "Error.h"
#include "Evaluate.h"
#include "MessageListModel.h"

#include <QPlainTextEdit>

using namespace qd;

void TMF::ReadM()
{
    TMMem->clear();
    AMListModel->clear();
    // The list shows a few dozen lines at a time: their texts are built when
    // shown rather than one for each of up to 65,535 records on every read.
    Evaluation ev = m_core.ReadM(Cal->date(), Listing::Deferred);
    AMListModel->setLines(std::move(ev.listed), m_core.messages.AMListI(), m_forms);
    TMMem->setPlainText(m_core.TodayTexts().join(QLatin1Char('\n')));
    if (ev.error)
        throw QuilldayError(*ev.error);
}

void TMF::WriteM()
{
    m_core.messages.write();
}
