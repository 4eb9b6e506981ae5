// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives the windows with the keyboard as a user does: every key goes to the
// widget that holds the focus, with its window shown and active, so that the
// window's own key handling, the focus chain and the shortcuts all take part.
// Nothing here calls a named control. Every wait is bounded by patience().
#include "Patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace qd::keys {

// How long a window may take to show and become active on a loaded machine.
inline int windowPatience()
{
    return testing::patience(std::chrono::seconds(30));
}

// Waits until the window is the active one, where keys go. (A window whose
// owner has the focus counts as active to QTest::qWaitForWindowActive, but
// the keys still go to the owner: the message dialog hides its owner and is
// activated after it.)
[[nodiscard]] inline bool becomesActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, windowPatience());
}

// Shows the window and waits until it is the active one.
[[nodiscard]] inline bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, windowPatience()) && becomesActive(window);
}

// The control that holds the focus, by its name. A control that passes the
// focus on to an inner widget (the calendar to its grid) answers for it.
inline QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<none>");
    while (w->objectName().isEmpty() && w->parentWidget() && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// One key where the focus is, as the keyboard delivers it: Shift+Tab comes
// as Backtab with Shift held.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = QApplication::focusWidget();
    QVERIFY2(w, "no widget holds the focus");
    QTest::keyClick(w, key, modifiers);
}

inline void tab() { press(Qt::Key_Tab); }
inline void backTab() { press(Qt::Key_Backtab, Qt::ShiftModifier); }
inline void nextPage() { press(Qt::Key_Tab, Qt::ControlModifier); }
inline void previousPage() { press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }

// The stops that n presses of Tab, or of Shift+Tab, visit in turn.
inline QStringList tabs(int n, bool back = false)
{
    QStringList visited;
    for (int i = 0; i < n && QApplication::focusWidget(); ++i) {
        back ? backTab() : tab();
        visited << focusName();
    }
    return visited;
}

// A cycle of stops seen from its first one: Tab visits the rest and comes
// back to the first; Shift+Tab goes the other way round.
inline QStringList forwardFromFirst(const QStringList &cycle) { return cycle.mid(1) << cycle.first(); }

inline QStringList backwardFromFirst(const QStringList &cycle)
{
    QStringList out;
    for (qsizetype i = cycle.size() - 1; i >= 0; --i)
        out << cycle.at(i);
    return out;
}

// Counts the clicks of every button of a window, by the button's name.
class ClickLog {
public:
    explicit ClickLog(QWidget *window)
    {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            QObject::connect(b, &QAbstractButton::clicked, b, [this, b] { clicks << b->objectName(); });
    }
    QStringList clicks;
};

} // namespace qd::keys
