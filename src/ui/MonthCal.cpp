#include "MonthCal.h"

#include "Error.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace qd {

namespace {
const QString EncodeError = QStringLiteral("Invalid argument to date encode");

// Qt's grid moves an arrow key's step to the nearest day in range, so Up
// from the 3rd would select the 1st and Down from the 28th the 31st. A step
// onto an empty cell must select nothing, so such keys stop here.
class ArrowFence : public QObject {
public:
    ArrowFence(const MonthCal *cal, QObject *parent) : QObject(parent), m_cal(cal) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool rtl = m_cal->layoutDirection() == Qt::RightToLeft;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Up: step = -7; break;
        case Qt::Key_Down: step = 7; break;
        case Qt::Key_Left: step = rtl ? 1 : -1; break;
        case Qt::Key_Right: step = rtl ? -1 : 1; break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true; // would change the month
        default: return QObject::eventFilter(watched, event);
        }
        const QDate from = m_cal->date();
        const QDate to = from.addDays(step);
        return to.month() != from.month() || to.year() != from.year();
    }

private:
    const MonthCal *m_cal;
};
} // namespace

MonthCal::MonthCal(QDate today, QWidget *parent)
    : QCalendarWidget(parent)
{
    setFirstDayOfWeek(Qt::Sunday);
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setDateEditEnabled(false);
    setGridVisible(true);
    showDate(today);
    if (auto *view = findChild<QAbstractItemView *>())
        view->installEventFilter(new ArrowFence(this, this));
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
    showDate(date);
    emit changed();
}

void MonthCal::showDate(QDate date)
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
    showDate(m_date);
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
