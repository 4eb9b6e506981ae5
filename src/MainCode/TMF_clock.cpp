// The clock tick: time, weekday and date, the title, the window height and
// the Remove/Change buttons, once a second.
#include "TMF.h"

#include "Constants.h"
#include "PlainWidgets.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace qd;

void TMF::Timer3Timer()
{
    const QDateTime now = clock().now(); // one reading for the whole tick
    const QString time = forms().timeText(now.time());
    const QString date = forms().dateText(now.date());
    const QString day = forms().longDayName(DateForms::weekdayOf(now.date()));

    setLabelText(TimeDisp, time);
    setLabelText(DateDisp, date);
    setLabelText(DayDisp, day);

    QString title = QStringLiteral("Quillday v") + Version;
    if (Clock->isChecked())
        title += QStringLiteral(" - ") + time + QStringLiteral(" - ") + day + QStringLiteral(" - ") + date;
    setWindowTitle(title);

    const bool jotter = Jotter->isChecked();
    const int height = jotter ? Jot->y() + Jot->height() + 5 : Page->y() + Page->height() + 5;
    if (this->height() != height)
        setFixedSize(592, height);
    // Below the window's edge the jotter is no stop of the Tab cycle, and
    // nothing typed can land in it unseen: the focus moves on if it was there.
    if (Jot->isHidden() == jotter)
        Jot->setVisible(jotter);

    if (!AMList->selectionModel()->hasSelection()) {
        RemoveM->setEnabled(false);
        ChangeM->setEnabled(false);
    }
}
