#include "MessageListModel.h"

#include "Error.h"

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

QString MessageListModel::display(int row) const
{
    const qd::ListedLine &l = m_lines[size_t(row)];
    if (!m_forms || l.raw < 0 || l.raw >= m_raw.size())
        return l.display;
    // The record converted when it was evaluated, so this cannot throw; a
    // view must never see an exception all the same.
    try {
        return qd::displayLine(m_raw.bytes(l.raw), *m_forms).value_or(QString());
    } catch (const QuilldayError &) {
        return QString();
    }
}

void MessageListModel::setLines(std::vector<qd::ListedLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_raw.clear();
    m_forms.reset();
    endResetModel();
}

void MessageListModel::setDeferredLines(std::vector<qd::ListedLine> lines, const qd::RawLines &rawLines,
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
    setLines({});
}
