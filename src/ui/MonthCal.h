// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The month calendar of both windows. It always holds a real date and keeps
// these rules: setting Day, Month or Year ignores a value below 1, a month
// above 12, a day beyond the month shown and the present value; a value that
// makes no real date (31 February, year 10000) is refused with "Invalid
// argument to date encode". A whole date is set in one step. Each real change
// emits changed() once; nothing else does.
//
// Drawn as a grid of seven columns, Sunday first, and seven rows: the
// weekday names, then the weeks of the month with the 1st in the first week
// row. Cells outside the month stay empty and cannot be selected, neither
// with the mouse nor with the arrow keys.
#include <QDate>
#include <QWidget>

class QTableView;

namespace qd {

class MonthModel;

class MonthCal : public QWidget {
    Q_OBJECT
public:
    MonthCal(QDate today, QWidget *parent);

    QDate date() const { return m_date; }
    int day() const { return m_date.day(); }
    int month() const { return m_date.month(); }
    int year() const { return m_date.year(); }
    // The date the grid shows as selected, and the month it shows.
    QDate selectedDate() const;
    int monthShown() const;
    int yearShown() const;

    void setDay(int value);
    void setMonth(int value);
    void setYear(int value);
    void setDate(QDate date);

    void setColor(const QColor &colour);
    QColor color() const;

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void take(QDate date);
    void showDate(QDate date);

    QDate m_date;
    MonthModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace qd
