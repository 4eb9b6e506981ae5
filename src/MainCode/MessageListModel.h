#pragma once
// The display lines of the Add/Remove page. Each line remembers the raw line
// of the message file it was built from, so a selection names the right raw
// line even when lines of unknown kind have no display line.
#include "DateForms.h"
#include "Evaluate.h"

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The listed lines of an evaluation without display texts: a text is
    // built from its raw line when the view asks for it, which is only for
    // the rows shown.
    void setLines(std::vector<qd::ListedLine> lines, const qd::RawLines &rawLines, const qd::DateForms &forms);
    void clear();
    const qd::ListedLine &line(int row) const { return m_lines[size_t(row)]; }
    // The row of the display line built from raw line raw, or of the first
    // one after it; rowCount() when none follows.
    int rowOf(int raw) const;
    QString display(int row) const;

private:
    std::vector<qd::ListedLine> m_lines;
    qd::RawLines m_raw; // the raw lines as evaluated (shared, not copied)
    qd::DateForms m_forms;
};
