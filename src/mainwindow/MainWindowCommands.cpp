// SPDX-License-Identifier: GPL-3.0-or-later
// The Add/Remove page: Add, Change, Remove and the key to the dates. The
// session holds the edit in progress; the dialog shows it.
#include "MainWindow.h"

#include "MessageDialog.h"
#include "MessageListModel.h"
#include "MessageListView.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>

using namespace qd;

int MainWindow::selectedRawLine() const
{
    const QModelIndexList rows = m_messageList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return m_messageListModel->rawLine(rows.first().row());
}

void MainWindow::onListSelectionChanged()
{
    if (m_messageList->selectionModel()->hasSelection()) {
        m_removeButton->setEnabled(true);
        m_changeButton->setEnabled(true);
    }
}

void MainWindow::onKeyClicked() { m_keyPanel->setVisible(m_keyPanel->isHidden()); }

void MainWindow::openDialog(const QString &caption, const DialogFill &fill, bool focusText)
{
    // The calendar goes first: when it refuses the date the dialog stays
    // closed, keeps what it held, and no edit is in progress.
    try {
        const Appearance &appearance = m_session.appearance();
        m_dialog->showFill(fill, shownColour(appearance.formColour), shownColour(appearance.pageColour));
    } catch (...) {
        m_session.cancelEdit();
        throw;
    }
    m_dialog->show();
    hide();
    m_dialog->activateWindow();
    if (focusText)
        m_dialog->focusText();
    m_dialog->setWindowTitle(caption);
}

void MainWindow::onAddClicked()
{
    if (!m_dialog)
        return;
    openDialog(QStringLiteral("Add a message"), m_session.beginAdd(clock().now().date()), true);
}

void MainWindow::onChangeClicked()
{
    if (!m_dialog)
        return;
    if (const std::optional<DialogFill> fill = m_session.beginChange(selectedRawLine()))
        openDialog(QStringLiteral("Change a message"), *fill, false);
}

void MainWindow::attachDialog(MessageDialog *dialog)
{
    if (m_dialog)
        disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (!dialog)
        return;
    if (dialog->parentWidget() != this)
        dialog->setParent(this, dialog->windowFlags());
    connect(dialog, &MessageDialog::leaving, this, &MainWindow::comeBack);
}

void MainWindow::onRemoveClicked()
{
    const int i = selectedRawLine();
    if (i < 0 || i >= m_session.messages().count())
        return;
    const int row = m_messageList->selectionModel()->selectedRows().first().row();
    // The message as it stands now: the list may be read again meanwhile.
    const LineRef<QByteArray> message = m_session.messageAt(i);
    if (!prompter().ask(Prompter::Question::YesNo, m_session.removeQuestion(i)))
        return;
    m_session.remove(message);
    // The list stays where the user was: on the column where the message stood.
    m_messageList->showRow(qMin(row, m_messageListModel->rowCount() - 1));
}

// The list shows the message just added or changed.
void MainWindow::messageStored(int rawLine)
{
    m_messageList->showRow(m_messageListModel->rowOf(rawLine));
}

void MainWindow::comeBack()
{
    show();
    activateWindow();
    guard([this] { offerConflictCopies(); });
}
