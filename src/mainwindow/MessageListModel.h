// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display lines of the Add/Remove page: the listed lines of the day the
// session read last. Each line remembers the raw line of the message file it
// was built from (RawLineRole), so a selection names the right raw line even
// when lines of unknown kind have no display line.
#include "DateForms.h"
#include "DayMessages.h"

#include <QAbstractListModel>

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The raw line of a row, as an int.
    static constexpr int RawLineRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The listed lines of a day, whose evaluation built no display texts: a
    // text is built from its raw line when the view asks for it, which is
    // only for the rows shown.
    void setDay(const qd::DayMessages &day, const qd::DateForms &forms);
    int rawLine(int row) const { return lines()[size_t(row)].raw; }
    // The row of the display line built from raw line raw, or of the first
    // one after it; rowCount() when none follows.
    int rowOf(int raw) const;
    QString display(int row) const;

private:
    const std::vector<qd::ListedLine> &lines() const { return m_day.evaluation->listed; }

    qd::DayMessages m_day; // as the session read it (shared, not copied)
    qd::DateForms m_forms;
};
