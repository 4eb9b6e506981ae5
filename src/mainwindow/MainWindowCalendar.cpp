// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar panel of the Today page: the refresh after every move of its
// date, and the Today and Date>> buttons. The session holds the date; the
// calendar shows it.
#include "MainWindow.h"

#include "CalendarPanel.h"
#include "PlainWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

using namespace qd;

void MainWindow::onCalendarChanged()
{
    m_session.setDate(m_calendar->date());
}

void MainWindow::dateChanged(QDate date)
{
    if (m_calendar->date() != date) {
        const QSignalBlocker quiet(m_calendar);
        m_calendar->setDate(date);
    }
    m_calendarPanel->showDate(forms());
}

void MainWindow::dayCounted(const DayMessages &day)
{
    setLabelText(m_shownDate, forms().dateText(day.date));
    setLabelText(m_messageCount, QString::number(day.total()) + QStringLiteral(" messages"));
    setLabelText(m_dueCount, QString::number(day.due()) + QStringLiteral(" for today"));
    m_printButton->setVisible(day.due() > 0);
}

// The Today button only sets the calendar; its change notice does the refresh.
void MainWindow::onTodayClicked() { m_calendar->setDate(clock().now().date()); }
void MainWindow::onCalendarButtonClicked() { m_calendarPanel->setVisible(m_calendarPanel->isHidden()); }
