// The Add/Remove page: Add, Change, Remove and the key to the dates.
#include "TMF.h"

#include "MessageListModel.h"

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

void TMF::AddMClick() {}
void TMF::ChangeMClick() {}
void TMF::RemoveMClick() {}

void TMF::storeMessage(int, const QString &) {}
void TMF::showMainWindow() { show(); }
