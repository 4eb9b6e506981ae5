// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of the Add/Remove page. Its display lines flow in columns as wide
// as the list, one column seen at a time. All lines are one height, so the
// list lays out even 65,535 of them in one pass of a few milliseconds, and
// its scroll range always reaches the last column: a list laid out in
// batches let a scroll to a row stop at the end of the first batch.
#include <QListView>

class MessageListView : public QListView {
    Q_OBJECT
public:
    explicit MessageListView(QWidget *parent = nullptr);

    // Brings the column of the row into view without selecting it, once the
    // list has its lines laid out.
    void showRow(int row);

    void doItemsLayout() override;
    // A new list forgets a row still waiting to be shown.
    void reset() override;

private:
    void showPendingRow();

    int m_pendingRow = -1;
    bool m_showing = false;
};
