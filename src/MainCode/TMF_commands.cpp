// The Add/Remove page: Add, Change, Remove and the key to the dates.
#include "TMF.h"

#include "Constants.h"
#include "Error.h"
#include "Fields.h"
#include "MessageListModel.h"
#include "MessageRecord.h"
#include "TAF.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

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
    AF->setColours(shownColour(FormColour), shownColour(PageColour));
    AF->InsLine->setText(QStringLiteral("-1"));
    AF->None->setChecked(true);
    AF->ACal->setDate(today);
    AF->MessIn->clear();
    openDialog(QStringLiteral("Add a message"), true);
}

void TMF::ChangeMClick()
{
    const int i = selectedRecord();
    if (!AF || i < 0 || i >= TotMess)
        return;
    const std::optional<DialogFill> fill = dialogFill(AMListI[i], m_forms);
    if (!fill)
        return;
    // The calendar goes first: when it refuses the date the dialog stays
    // closed and keeps what it held.
    if (fill->date)
        AF->ACal->setDate(*fill->date);
    else if (fill->month)
        AF->ACal->setMonth(*fill->month);
    AF->setColours(shownColour(FormColour), shownColour(PageColour));
    AF->setRecurrence(fill->kind);
    AF->MessIn->setText(fill->text);
    AF->InsLine->setText(QString::number(i));
    openDialog(QStringLiteral("Change a message"), false);
}

void TMF::RemoveMClick()
{
    const int i = selectedRecord();
    if (i < 0 || i >= TotMess)
        return;
    const QString text = GetField(AMListI[i], QChar(FieldSep), 2);
    const QString question = QStringLiteral("Really delete message \"") + text + QStringLiteral("\" ?");
    if (!prompter().ask(Prompter::Question::YesNo, question))
        return;
    QStringList lines = AMListI.mid(0, TotMess);
    lines.removeAt(i);
    writeMessages(lines);
    ReadM();
    CalChange();
}

void TMF::storeMessage(int insLine, const QString &record)
{
    QStringList lines = AMListI.mid(0, TotMess);
    if (insLine == -1) {
        if (lines.size() >= MaxMessages)
            throw QuilldayError(QStringLiteral("The message file already holds %1 messages, the most it can hold")
                                    .arg(MaxMessages));
        lines.append(record);
    } else {
        if (insLine < 0 || insLine >= lines.size())
            throw QuilldayError(QStringLiteral("The message to change is no longer in the list"));
        lines[insLine] = record;
    }
    writeMessages(lines);
}

void TMF::writeMessages(const QStringList &lines)
{
    // WriteM saves the raw list; if it fails, the old file is still whole on
    // disk, so the lists go back to it. Keeping the change would save it a
    // second time at the next OK, or at quit.
    RawLines before = AMListI;
    const int beforeCount = TotMess;
    AMListI = lines;
    AMListI.keepTailOf(before);
    TotMess = int(lines.size());
    try {
        WriteM();
    } catch (...) {
        AMListI = std::move(before);
        TotMess = beforeCount;
        throw;
    }
}

void TMF::reloadMessages()
{
    ReadM();
    CalChange();
}

void TMF::showMainWindow()
{
    show();
    activateWindow();
}
