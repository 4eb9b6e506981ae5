#include "MonthCal.h"

#include "Error.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QSignalBlocker>

namespace qd {

namespace {
const QString EncodeError = QStringLiteral("Invalid argument to date encode");
}

MonthCal::MonthCal(QDate today, QWidget *parent)
    : QCalendarWidget(parent)
{
    setFirstDayOfWeek(Qt::Sunday);
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setDateEditEnabled(false);
    setGridVisible(true);
    show(today);
    connect(this, &QCalendarWidget::selectionChanged, this, &MonthCal::userSelected);
}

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
    if (!next.isValid())
        throw QuilldayError(EncodeError);
    take(next);
}

void MonthCal::setYear(int value)
{
    if (value < 1 || value == m_date.year())
        return;
    const QDate next(value, m_date.month(), m_date.day());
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
    show(date);
    emit changed();
}

void MonthCal::show(QDate date)
{
    m_date = date;
    // Limiting the range to the month shown keeps clicks and arrow keys from
    // ever selecting a day of another month.
    const QSignalBlocker block(this);
    const QDate first(date.year(), date.month(), 1);
    setDateRange(first, first.addDays(first.daysInMonth() - 1));
    setCurrentPage(date.year(), date.month());
    setSelectedDate(date);
}

void MonthCal::userSelected()
{
    const QDate picked = selectedDate();
    if (picked.year() == m_date.year() && picked.month() == m_date.month()) {
        setDay(picked.day());
        return;
    }
    show(m_date);
}

void MonthCal::setColor(const QColor &colour)
{
    if (auto *view = findChild<QAbstractItemView *>()) {
        QPalette p = view->palette();
        p.setColor(QPalette::Base, colour);
        p.setColor(QPalette::Window, colour);
        view->setPalette(p);
    }
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

QColor MonthCal::color() const
{
    if (auto *view = findChild<QAbstractItemView *>())
        return view->palette().color(QPalette::Base);
    return palette().color(QPalette::Base);
}

void MonthCal::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    if (date.year() != m_date.year() || date.month() != m_date.month()) {
        painter->fillRect(rect, color());
        return;
    }
    QCalendarWidget::paintCell(painter, rect, date);
}

} // namespace qd
