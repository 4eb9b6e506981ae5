#pragma once
// The month calendar of both windows. It always holds a real date and keeps
// these rules: setting Day, Month or Year ignores a value below 1, a month
// above 12, a day beyond the month shown and the present value; a value that
// makes no real date (31 February, year 10000) is refused with "Invalid
// argument to date encode". A whole date is set in one step. Each real change
// emits changed() once; nothing else does.
//
// Drawn Sunday first, without navigation bar or week numbers; the cells
// outside the month stay empty and cannot be selected.
#include <QCalendarWidget>
#include <QDate>

namespace qd {

class MonthCal : public QCalendarWidget {
    Q_OBJECT
public:
    MonthCal(QDate today, QWidget *parent);

    QDate date() const { return m_date; }
    int day() const { return m_date.day(); }
    int month() const { return m_date.month(); }
    int year() const { return m_date.year(); }

    void setDay(int value);
    void setMonth(int value);
    void setYear(int value);
    void setDate(QDate date);

    void setColor(const QColor &colour);
    QColor color() const;

signals:
    void changed();

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    void take(QDate date);
    void showDate(QDate date);
    void userSelected();

    QDate m_date;
};

} // namespace qd
