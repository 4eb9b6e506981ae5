// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageListModel.h"

#include "Error.h"

#include <algorithm>

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lines().size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(lines().size()))
        return {};
    if (role == RawLineRole)
        return rawLine(index.row());
    if (role != Qt::DisplayRole)
        return {};
    return display(index.row());
}

int MessageListModel::rowOf(int raw) const
{
    // The lines keep the order of the raw lines they come from.
    const auto it = std::lower_bound(lines().begin(), lines().end(), raw,
                                     [](const qd::ListedLine &l, int r) { return l.raw < r; });
    return int(it - lines().begin());
}

QString MessageListModel::display(int row) const
{
    const int raw = rawLine(row);
    if (raw < 0 || raw >= m_day.lines.size())
        return QString();
    // The record converted when it was evaluated, so this cannot throw; a
    // view must never see an exception all the same.
    try {
        return qd::displayLine(m_day.lines.bytes(raw), m_forms).value_or(QString());
    } catch (const QuilldayError &) {
        return QString();
    }
}

void MessageListModel::setDay(const qd::DayMessages &day, const qd::DateForms &forms)
{
    beginResetModel();
    m_day = day;
    m_forms = forms;
    endResetModel();
}
