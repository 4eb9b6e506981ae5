// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of a window found as a user's eye finds them, by their
// layout names: every control keeps its name as its objectName (DEVELOPERS.md
// has the table). No test reaches a window's members.
#include <QAbstractItemModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace qd::testing {

// The control of that name and class in the window, or the test program
// stops with a message: a missing control is a fault of the test's own.
template <class T = QWidget> T *control(const QObject *window, const char *name)
{
    T *found = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no %s named %s in %s", T::staticMetaObject.className(), name,
               window ? qPrintable(window->objectName()) : "no window");
    return found;
}

template <class T = QWidget> T *control(const QObject &window, const char *name) { return control<T>(&window, name); }

// What a timer of the window does when it fires (the clock's tick Timer3,
// the scroller's ScrollTimer), at once.
inline void fire(const QObject &window, const char *timer)
{
    QMetaObject::invokeMethod(control<QTimer>(window, timer), "timeout", Qt::DirectConnection);
}

// Quit of the page control's menu (QuitMen): the quit's saves, then the end.
inline void quitByMenu(const QObject &window) { control<QAction>(window, "QuitMen")->trigger(); }

// The display lines of the Add/Remove page's list (AMList), as shown.
inline QStringList listed(const QObject &window)
{
    const QAbstractItemModel *model = control<QListView>(window, "AMList")->model();
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data().toString();
    return out;
}

// The raw line of the message file that the selected display line was
// built from, or -1 with none selected.
inline int selectedRawLine(const QObject &window)
{
    const QListView *list = control<QListView>(window, "AMList");
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // MessageListModel::RawLineRole
    return rows.isEmpty() ? -1 : rows.first().data(Qt::UserRole).toInt();
}

} // namespace qd::testing
