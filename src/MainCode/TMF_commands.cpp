// The Add/Remove page: Add, Change, Remove and the key to the dates.
#include "TMF.h"

#include "Constants.h"
#include "Fields.h"
#include "MessageListModel.h"
#include "Rule.h"
#include "TAF.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

using namespace qd;

void TMF::setupCommands() {}

int TMF::selectedRecord() const
{
    const QModelIndexList rows = AMList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return AMListModel->line(rows.first().row()).raw;
}

void TMF::AMListClick()
{
    if (AMList->selectionModel()->hasSelection()) {
        RemoveM->setEnabled(true);
        ChangeM->setEnabled(true);
    }
}

void TMF::ToggleKeyClick() { KeyPan->setVisible(KeyPan->isHidden()); }

void TMF::openDialog(const QString &caption, bool focusText)
{
    AF->show();
    hide();
    AF->activateWindow();
    if (focusText)
        AF->MessIn->setFocus();
    AF->setWindowTitle(caption);
}

void TMF::AddMClick()
{
    if (!AF)
        return;
    const QDate today = clock().now().date();
    AF->setColours(shownColour(m_look.formColour), shownColour(m_look.pageColour));
    AF->InsLine->setText(QStringLiteral("-1"));
    AF->None->setChecked(true);
    AF->ACal->setDate(today);
    AF->MessIn->clear();
    openDialog(QStringLiteral("Add a message"), true);
}

void TMF::ChangeMClick()
{
    const int i = selectedRecord();
    if (!AF || i < 0 || i >= m_core.messages.TotMess())
        return;
    const std::optional<DialogFill> fill = dialogFill(m_core.messages.AMListI().bytes(i), m_forms);
    if (!fill)
        return;
    // The calendar goes first: when it refuses the date the dialog stays
    // closed and keeps what it held.
    if (fill->date)
        AF->ACal->setDate(*fill->date);
    else if (fill->month)
        AF->ACal->setMonth(*fill->month);
    AF->setColours(shownColour(m_look.formColour), shownColour(m_look.pageColour));
    AF->setRecurrence(fill->kind);
    AF->MessIn->setText(fill->text);
    AF->InsLine->setText(QString::number(i));
    openDialog(QStringLiteral("Change a message"), false);
}

void TMF::attachDialog(TAF *dialog)
{
    AF = dialog;
    if (dialog && dialog->parentWidget() != this)
        dialog->setParent(this, dialog->windowFlags());
}

void TMF::RemoveMClick()
{
    const int i = selectedRecord();
    if (i < 0 || i >= m_core.messages.TotMess())
        return;
    const int row = AMList->selectionModel()->selectedRows().first().row();
    const QString text = GetField(m_core.messages.AMListI()[i], QChar(FieldSep), 2);
    const QString question = QStringLiteral("Really delete message \"") + text + QStringLiteral("\" ?");
    if (!prompter().ask(Prompter::Question::YesNo, question))
        return;
    m_core.messages.removeAt(i);
    ReadM();
    CalChange();
    // The list stays where the user was: on the column where the message stood.
    AMList->showRow(qMin(row, AMListModel->rowCount() - 1));
}

void TMF::storeMessage(int insLine, const QString &record)
{
    m_core.messages.store(insLine, record);
    m_storedRecord = insLine < 0 ? m_core.messages.TotMess() - 1 : insLine;
}

void TMF::reloadMessages()
{
    const int stored = std::exchange(m_storedRecord, -1);
    ReadM();
    CalChange();
    // The list shows the message just added or changed.
    if (stored >= 0)
        AMList->showRow(AMListModel->rowOf(stored));
}

void TMF::showMainWindow()
{
    show();
    activateWindow();
}
