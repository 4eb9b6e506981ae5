// The Add/Remove page: Add, Change, Remove and the key to the dates. The
// session holds the edit in progress; the dialog shows it.
#include "TMF.h"

#include "MessageListModel.h"
#include "TAF.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>

using namespace qd;

void TMF::setupCommands() {}

int TMF::selectedRecord() const
{
    const QModelIndexList rows = AMList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return AMListModel->rawLine(rows.first().row());
}

void TMF::AMListClick()
{
    if (AMList->selectionModel()->hasSelection()) {
        RemoveM->setEnabled(true);
        ChangeM->setEnabled(true);
    }
}

void TMF::ToggleKeyClick() { KeyPan->setVisible(KeyPan->isHidden()); }

void TMF::openDialog(const QString &caption, const DialogFill &fill, bool focusText)
{
    // The calendar goes first: when it refuses the date the dialog stays
    // closed, keeps what it held, and no edit is in progress.
    try {
        AF->showFill(fill, shownColour(m_look.formColour), shownColour(m_look.pageColour));
    } catch (...) {
        m_session.cancelEdit();
        throw;
    }
    AF->show();
    hide();
    AF->activateWindow();
    if (focusText)
        AF->focusText();
    AF->setWindowTitle(caption);
}

void TMF::AddMClick()
{
    if (!AF)
        return;
    openDialog(QStringLiteral("Add a message"), m_session.beginAdd(clock().now().date()), true);
}

void TMF::ChangeMClick()
{
    if (!AF)
        return;
    if (const std::optional<DialogFill> fill = m_session.beginChange(selectedRecord()))
        openDialog(QStringLiteral("Change a message"), *fill, false);
}

void TMF::attachDialog(TAF *dialog)
{
    if (AF)
        disconnect(AF, nullptr, this, nullptr);
    AF = dialog;
    if (!dialog)
        return;
    if (dialog->parentWidget() != this)
        dialog->setParent(this, dialog->windowFlags());
    connect(dialog, &TAF::leaving, this, &TMF::showMainWindow);
}

void TMF::RemoveMClick()
{
    const int i = selectedRecord();
    if (i < 0 || i >= m_session.messages().count())
        return;
    const int row = AMList->selectionModel()->selectedRows().first().row();
    if (!prompter().ask(Prompter::Question::YesNo, m_session.removeQuestion(i)))
        return;
    m_session.remove(i);
    // The list stays where the user was: on the column where the message stood.
    AMList->showRow(qMin(row, AMListModel->rowCount() - 1));
}

// The list shows the message just added or changed.
void TMF::messageStored(int rawLine)
{
    AMList->showRow(AMListModel->rowOf(rawLine));
}

void TMF::showMainWindow()
{
    show();
    activateWindow();
}
