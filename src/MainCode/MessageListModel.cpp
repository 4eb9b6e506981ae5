#include "MessageListModel.h"

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    return m_lines[size_t(index.row())].display;
}

void MessageListModel::setLines(std::vector<qd::ListedLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void MessageListModel::clear()
{
    setLines({});
}
