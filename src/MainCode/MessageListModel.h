#pragma once
// The display lines of the Add/Remove page. Each line remembers the raw line
// of the message file it was built from, so a selection names the right raw
// line even when lines of unknown kind have no display line.
#include "Evaluate.h"

#include <QAbstractListModel>
#include <vector>

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setLines(std::vector<qd::ListedLine> lines);
    void clear();
    const qd::ListedLine &line(int row) const { return m_lines[size_t(row)]; }

private:
    std::vector<qd::ListedLine> m_lines;
};
