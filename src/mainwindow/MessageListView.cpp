// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageListView.h"

#include <QStyledItemDelegate>

namespace {

// Every display line is as wide as the list, so the entries fill one column
// at a time and further columns are reached by scrolling sideways.
class FullWidthDelegate : public QStyledItemDelegate {
public:
    explicit FullWidthDelegate(QListView *view)
        : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(m_view->viewport()->width(), option.fontMetrics.height() + 2);
    }

private:
    QListView *m_view;
};

} // namespace

MessageListView::MessageListView(QWidget *parent)
    : QListView(parent)
{
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new FullWidthDelegate(this));
}

void MessageListView::showRow(int row)
{
    m_pendingRow = row;
    showPendingRow();
}

void MessageListView::doItemsLayout()
{
    QListView::doItemsLayout();
    showPendingRow();
}

void MessageListView::reset()
{
    m_pendingRow = -1;
    QListView::reset();
}

void MessageListView::showPendingRow()
{
    // Asking for a row's place lays out the list when that is pending, which
    // lands here again; a list with no room yet lays out later.
    if (m_pendingRow < 0 || m_showing || !model())
        return;
    const QModelIndex index = model()->index(m_pendingRow, 0);
    if (!index.isValid()) {
        m_pendingRow = -1;
        return;
    }
    m_showing = true;
    const bool laidOut = visualRect(index).isValid();
    m_showing = false;
    if (!laidOut)
        return;
    m_pendingRow = -1;
    // The current row, not a selection: the keys go on from there, and
    // Remove and Change stay off until the user selects a line.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}
