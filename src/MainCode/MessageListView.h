#pragma once
// The list of the Add/Remove page. Its display lines flow in columns as wide
// as the list, one column seen at a time, and are laid out in batches, so
// that a reload of 65,535 lines does not wait for all of them.
#include <QListView>

class MessageListView : public QListView {
    Q_OBJECT
public:
    explicit MessageListView(QWidget *parent = nullptr);

    // Brings the column of the row into view without selecting it, as soon
    // as the row is laid out: after a reload that can be some batches later,
    // and a scroll before then would stop at the end of what is laid out.
    void showRow(int row);

    void doItemsLayout() override;
    // A new list forgets a row still waiting to be shown.
    void reset() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void showPendingRow();

    int m_pendingRow = -1;
    bool m_showing = false;
};
