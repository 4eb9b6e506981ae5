// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonthCal.h"

#include "Error.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QTableView>

namespace qd {

namespace {
// Holds one date and draws its month as a table, with the date's day as the selected cell.
// Keyboard and mouse input in the grid becomes a day number and goes through setDay(), the same
// route other callers use. The setters check a value against m_date, then take() has showDate()
// update date, model and selection before changed() goes out. The model must be given its month
// before a day is looked up, because the cell of a day depends on the weekday of the 1st.
const QString EncodeError = QStringLiteral("Invalid argument to date encode");
}

// Row 0 holds the weekday names; rows 1 to 6 the weeks, the 1st in row 1.
class MonthModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 7; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 7; }

    // The day in a cell, or 0 for the header row and the empty cells.
    int dayAt(int row, int column) const
    {
        if (row < 1)
            return 0;
        // With the 1st on a Wednesday m_firstColumn is 3: row 1, column 3 gives 0 + 3 - 3 + 1 = 1,
        // while row 1, column 0 gives -2 and so counts as empty.
        const int day = (row - 1) * 7 + column - m_firstColumn + 1;
        return day >= 1 && day <= m_days ? day : 0;
    }
    QModelIndex indexOfDay(int day) const
    {
        // The inverse of dayAt(). With m_firstColumn 3, day 31 is cell 33, so row 5, column 5. The
        // latest case, day 31 with m_firstColumn 6, is cell 36 in row 6, which is why six week
        // rows are enough.
        const int cell = day - 1 + m_firstColumn;
        return index(1 + cell / 7, cell % 7);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        if (index.row() == 0) {
            const int qtDay = index.column() == 0 ? 7 : index.column(); // Qt counts Monday as 1
            return QLocale().dayName(qtDay, QLocale::ShortFormat);
        }
        const int day = dayAt(index.row(), index.column());
        return day > 0 ? QVariant(day) : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Enabled without being selectable: the names are not drawn greyed out, yet cannot become
        // the selected day.
        if (index.row() == 0)
            return Qt::ItemIsEnabled;
        return dayAt(index.row(), index.column()) > 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void setMonth(QDate first)
    {
        // The reset makes the view drop its selection and current cell, so the caller has to
        // select a day again afterwards.
        beginResetModel();
        m_firstColumn = first.dayOfWeek() % 7; // Sunday is column 0
        m_days = first.daysInMonth();
        m_shown = first;
        endResetModel();
    }
    QDate shown() const { return m_shown; }

private:
    // Column of the 1st, 0 to 6; also the number of empty cells before it.
    int m_firstColumn = 0;
    int m_days = 31;
    QDate m_shown;
};

namespace {

// The grid only reports which day the user picked; the calendar applies its
// rules. Steps that would leave the month, and the mouse wheel, do nothing.
class DayGrid : public QTableView {
public:
    DayGrid(MonthCal *cal, MonthModel *model)
        : QTableView(cal), m_cal(cal), m_model(model)
    {
        // This also creates the selection model that showDate() and selectedDate() use.
        setModel(model);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // Lets the stretched cells shrink with a small calendar; with the scroll bars off, cells
        // held at a larger minimum would be cut off.
        horizontalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setMinimumSectionSize(1);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setShowGrid(true);
        // Tab then leaves the grid instead of stepping from cell to cell.
        setTabKeyNavigation(false);
        setCornerButtonEnabled(false);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QDate from = m_cal->date();
        QDate to;
        switch (event->key()) {
        case Qt::Key_Up: to = from.addDays(-7); break;
        case Qt::Key_Down: to = from.addDays(7); break;
        // In a right-to-left layout the columns are mirrored, so the cell to the left is the next
        // day.
        case Qt::Key_Left: to = from.addDays(layoutDirection() == Qt::RightToLeft ? 1 : -1); break;
        case Qt::Key_Right: to = from.addDays(layoutDirection() == Qt::RightToLeft ? -1 : 1); break;
        case Qt::Key_Home: to = QDate(from.year(), from.month(), 1); break;
        case Qt::Key_End: to = QDate(from.year(), from.month(), from.daysInMonth()); break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            event->accept();
            return;
        default:
            event->ignore(); // Tab, Enter, Escape and the rest belong to the window
            return;
        }
        event->accept();
        // Up on the 3rd lands in the previous month and is dropped, though the key still counts as
        // handled.
        if (to.month() == from.month() && to.year() == from.year())
            m_cal->setDay(to.day());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        setFocus(Qt::MouseFocusReason);
        if (event->button() != Qt::LeftButton)
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        // The weekday names and empty cells give 0, so a click there only takes the focus.
        if (const int day = index.isValid() ? m_model->dayAt(index.row(), index.column()) : 0)
            m_cal->setDay(day);
    }
    // The base class would move the selection while dragging, leaving the grid showing another day
    // than m_date.
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    MonthCal *m_cal;
    MonthModel *m_model;
};

} // namespace

MonthCal::MonthCal(QDate today, QWidget *parent)
    : QWidget(parent)
{
    m_model = new MonthModel(this);
    // The grid's constructor needs the finished model. Both are children of the calendar, which
    // deletes them.
    m_grid = new DayGrid(this, m_model);
    setFocusProxy(m_grid);
    QPalette p = m_grid->palette();
    // Keeps the selected day in the same colours when the window is not active.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    m_grid->setPalette(p);
    // Not take(): the first date is no change, so no signal goes out.
    showDate(today);
}

QDate MonthCal::selectedDate() const
{
    // Read back from the grid rather than from m_date; a null date means nothing is selected.
    const QModelIndexList rows = m_grid->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return {};
    const QDate shown = m_model->shown();
    return QDate(shown.year(), shown.month(), m_model->dayAt(rows.first().row(), rows.first().column()));
}

int MonthCal::monthShown() const { return m_model->shown().month(); }
int MonthCal::yearShown() const { return m_model->shown().year(); }

void MonthCal::setDay(int value)
{
    if (value < 1 || value > m_date.daysInMonth() || value == m_date.day())
        return;
    take(QDate(m_date.year(), m_date.month(), value));
}

void MonthCal::setMonth(int value)
{
    if (value < 1 || value > 12 || value == m_date.month())
        return;
    const QDate next(m_date.year(), value, m_date.day());
    // Going from 31 January to month 2 ends here, with m_date and the grid still untouched.
    if (!next.isValid())
        throw QuilldayError(EncodeError);
    take(next);
}

void MonthCal::setYear(int value)
{
    if (value < 1 || value == m_date.year())
        return;
    const QDate next(value, m_date.month(), m_date.day());
    // 29 February 2024 with year 2023 is no valid date. The upper limit needs its own test because
    // QDate accepts years above 9999.
    if (value > 9999 || !next.isValid())
        throw QuilldayError(EncodeError);
    take(next);
}

void MonthCal::setDate(QDate date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw QuilldayError(EncodeError);
    if (date == m_date)
        return;
    take(date);
}

void MonthCal::take(QDate date)
{
    // Shown first, so that a slot connected to changed() already reads the new date and selection.
    showDate(date);
    emit changed();
}

void MonthCal::showDate(QDate date)
{
    // m_date is still null on the call from the constructor, which must fill the model too. Within
    // the same month only the selection moves.
    const bool newMonth = !m_date.isValid() || date.year() != m_date.year() || date.month() != m_date.month();
    m_date = date;
    if (newMonth)
        m_model->setMonth(QDate(date.year(), date.month(), 1));
    const QModelIndex cell = m_model->indexOfDay(date.day());
    // Clearing and selecting in one step leaves exactly one cell selected, and makes it the
    // current one.
    m_grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

void MonthCal::setColor(const QColor &colour)
{
    // Starts from the grid's present palette so that the highlight colours set in the constructor
    // survive.
    QPalette p = m_grid->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    m_grid->setPalette(p);
}

QColor MonthCal::color() const
{
    return m_grid->palette().color(QPalette::Base);
}

void MonthCal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the grid, so it is fitted to the calendar by hand.
    m_grid->setGeometry(rect());
}

} // namespace qd
