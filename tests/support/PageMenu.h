// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page control's popup menu (QPrefsMen) opened as a user opens it: the
// right mouse button on the tabs, which the platform sends as a context
// menu event. Qt Widgets and Qt Test.
#include "Controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace qd::testing {

inline QMenu *openPageMenu(QWidget &mf)
{
    QTabBar *tabs = control<QTabWidget>(mf, "Page")->tabBar();
    const QPoint at = tabs->tabRect(0).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
    QApplication::sendEvent(tabs, &event);
    if (!QTest::qWaitFor([&] { return control<QMenu>(mf, "QPrefsMen")->isVisible(); }))
        qWarning("the page menu did not open");
    return control<QMenu>(mf, "QPrefsMen");
}

} // namespace qd::testing
