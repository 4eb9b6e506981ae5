#pragma once
// Drives the main window (its calendar and its Add/Remove page) and the
// message dialog through their real widgets.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
#include "FullDisk.h"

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

inline QStringList listed(TMF &mf)
{
    QStringList out;
    for (int i = 0; i < mf.AMList->model()->rowCount(); ++i)
        out << mf.AMList->model()->index(i, 0).data().toString();
    return out;
}

// Shows the main window on its Add/Remove page.
inline void showAddRem(TMF &mf)
{
    mf.show();
    mf.Page->setCurrentWidget(mf.AddRemTab);
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
}

inline void clickRow(TMF &mf, int row)
{
    const QRect r = mf.AMList->visualRect(mf.AMList->model()->index(row, 0));
    QVERIFY(r.isValid());
    QTest::mouseClick(mf.AMList->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(mf.AMList->selectionModel()->isRowSelected(row, {}));
}

inline void click(QWidget *w)
{
    QVERIFY(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton);
}

// The dialog has been opened and the main window hidden.
inline void checkOpen(AppFixture &fx, const QString &caption)
{
    QVERIFY(fx.af()->isVisible());
    QVERIFY(fx.mf()->isHidden());
    QCOMPARE(fx.af()->windowTitle(), caption);
    QVERIFY(QTest::qWaitForWindowExposed(fx.af()));
}

inline void checkClosed(AppFixture &fx)
{
    QVERIFY(fx.af()->isHidden());
    QVERIFY(fx.mf()->isVisible());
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
