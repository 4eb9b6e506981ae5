// Loading and saving the message file.
#include "TMF.h"

#include "Constants.h"
#include "Error.h"
#include "Evaluate.h"
#include "MessageFile.h"
#include "MessageListModel.h"

#include <QPlainTextEdit>

using namespace qd;

void TMF::ReadM()
{
    TotMess = 0;
    TodMessTot = 0;
    TMMem->clear();
    TodayTexts.clear();
    AMListModel->clear();
    AMListI.clear();
    m_messLoaded = false;

    AMListI = loadMessageFile(filePath(MessFileName));
    TotMess = int(AMListI.size());
    m_messLoaded = true;

    // Every line stays in the raw list, even past a record whose parameter
    // does not convert; only listing and matching stop there.
    // The list shows a few dozen lines at a time: their texts are built when
    // shown rather than one for each of up to 65,535 records on every read.
    Evaluation ev = evaluate(AMListI, Cal->date(), m_forms, Listing::Deferred);
    AMListModel->setLines(std::move(ev.listed), AMListI, m_forms);
    TodayTexts = std::move(ev.matches);
    TodMessTot = int(TodayTexts.size());
    TMMem->setPlainText(TodayTexts.join(QLatin1Char('\n')));
    if (ev.error)
        throw QuilldayError(*ev.error);
}

void TMF::WriteM()
{
    if (!m_messLoaded)
        throw QuilldayError(QStringLiteral("The message file could not be read completely, so it was not "
                                           "overwritten; nothing was saved"));
    saveMessageFile(filePath(MessFileName), AMListI, TotMess);
}
