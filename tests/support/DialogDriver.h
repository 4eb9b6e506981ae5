// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives the main window (its calendar and its Add/Remove page) and the
// message dialog through their real widgets, found by their layout names.
#include "AppFixture.h"
#include "Constants.h"
#include "Controls.h"
#include "DataFiles.h"
#include "FullDisk.h"
#include "MonthCal.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace qd {

using testing::rec;

// Shows the main window on its Add/Remove page.
inline void showAddRem(MainWindow &mf)
{
    mf.show();
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control(mf, "AddRemTab"));
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
}

inline void clickRow(MainWindow &mf, int row)
{
    QListView *list = control<QListView>(mf, "AMList");
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QVERIFY(r.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(list->selectionModel()->isRowSelected(row, {}));
}

inline void click(QWidget *w)
{
    QVERIFY(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton);
}

// Clicks the control of that name in the window.
inline void click(const QWidget &window, const char *name) { click(control(window, name)); }

// The dialog has been opened and the main window hidden.
inline void checkOpen(AppFixture &fx, const QString &caption)
{
    QVERIFY(fx.dialog()->isVisible());
    QVERIFY(fx.window()->isHidden());
    QCOMPARE(fx.dialog()->windowTitle(), caption);
    QVERIFY(QTest::qWaitForWindowExposed(fx.dialog()));
}

inline void checkClosed(AppFixture &fx)
{
    QVERIFY(fx.dialog()->isHidden());
    QVERIFY(fx.window()->isVisible());
}

// Clicks the cell of a day in the calendar's grid.
inline void clickDay(MonthCal *cal, int day)
{
    auto *view = cal->findChild<QAbstractItemView *>();
    QVERIFY(view);
    QAbstractItemModel *model = view->model();
    for (int r = 1; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex idx = model->index(r, c);
            if (idx.data().toInt() == day && (day > 7 || r < 3) && (day < 22 || r > 3)) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
                return;
            }
        }
    }
    QFAIL("day not found");
}

} // namespace qd
