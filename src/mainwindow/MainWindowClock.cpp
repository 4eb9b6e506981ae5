// SPDX-License-Identifier: GPL-3.0-or-later
// The clock tick: time, weekday and date, the title, the window height and
// the Remove/Change buttons, once a second.
#include "MainWindow.h"

#include "Constants.h"
#include "JotterEdit.h"
#include "MessageListView.h"
#include "PlainWidgets.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace qd;

void MainWindow::onClockTick()
{
    const QDateTime now = clock().now(); // one reading for the whole tick
    const QString time = forms().timeText(now.time());
    const QString date = forms().dateText(now.date());
    const QString day = forms().longDayName(DateForms::weekdayOf(now.date()));

    setLabelText(m_clockTime, time);
    setLabelText(m_clockDate, date);
    setLabelText(m_clockDay, day);

    QString title = QStringLiteral("Quillday v") + Version;
    if (m_clockSwitch->isChecked())
        title += QStringLiteral(" - ") + time + QStringLiteral(" - ") + day + QStringLiteral(" - ") + date;
    setWindowTitle(title);

    const bool jotter = m_jotterSwitch->isChecked();
    const int height = jotter ? m_jotter->y() + m_jotter->height() + 5 : m_pages->y() + m_pages->height() + 5;
    if (this->height() != height)
        setFixedSize(592, height);
    // Below the window's edge the jotter is no stop of the Tab cycle, and
    // nothing typed can land in it unseen: the focus moves on if it was there.
    if (m_jotter->isHidden() == jotter)
        m_jotter->setVisible(jotter);

    if (!m_messageList->selectionModel()->hasSelection()) {
        m_removeButton->setEnabled(false);
        m_changeButton->setEnabled(false);
    }
}
