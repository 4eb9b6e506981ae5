#include "MessageListModel.h"

#include "Error.h"

#include <algorithm>

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    return display(index.row());
}

int MessageListModel::rowOf(int raw) const
{
    // The lines keep the order of the raw lines they come from.
    const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), raw,
                                     [](const qd::ListedLine &l, int r) { return l.raw < r; });
    return int(it - m_lines.begin());
}

QString MessageListModel::display(int row) const
{
    const int raw = m_lines[size_t(row)].raw;
    if (raw < 0 || raw >= m_raw.size())
        return QString();
    // The record converted when it was evaluated, so this cannot throw; a
    // view must never see an exception all the same.
    try {
        return qd::displayLine(m_raw.bytes(raw), m_forms).value_or(QString());
    } catch (const QuilldayError &) {
        return QString();
    }
}

void MessageListModel::setLines(std::vector<qd::ListedLine> lines, const qd::RawLines &rawLines,
                                const qd::DateForms &forms)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_raw = rawLines;
    m_forms = forms;
    endResetModel();
}

void MessageListModel::clear()
{
    beginResetModel();
    m_lines.clear();
    m_raw.clear();
    endResetModel();
}
