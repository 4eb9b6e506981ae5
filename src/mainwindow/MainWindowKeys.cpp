// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own keys, as shortcuts of the window: they act wherever its
// focus is, the jotter and the Information page's own pages included, and
// only while it is the active window (a box or an open menu keeps them).
#include "MainWindow.h"

#include "PlainWidgets.h"

#include <QFrame>
#include <QMouseEvent>
#include <QShortcut>
#include <QTabWidget>

using namespace qd;

namespace {

// The next page, or the one before, round and round.
void turnPage(QTabWidget *pages, bool back)
{
    const int count = pages->count();
    pages->setCurrentIndex((pages->currentIndex() + (back ? count - 1 : 1)) % count);
}

QShortcut *makeShortcut(QWidget *window, const QList<QKeySequence> &keys)
{
    auto *shortcut = new QShortcut(window);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    return shortcut;
}

} // namespace

void MainWindow::setupKeys()
{
    // Escape quits, as the Quit items do.
    connect(makeShortcut(this, {QKeySequence(Qt::Key_Escape)}), &QShortcut::activated, this, [this] {
        if (!m_quitting)
            guard([this] { onQuit(); });
    });
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages of Page from every control,
    // the jotter and the Information page's own pages too.
    connect(makeShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_Tab)}), &QShortcut::activated, this,
            [this] { turnPage(m_pages, false); });
    connect(makeShortcut(this, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}),
            &QShortcut::activated, this, [this] { turnPage(m_pages, true); });
    // On the Information page Ctrl+PageDown and Ctrl+PageUp turn its own two
    // pages, whose tab row is no stop of the keyboard order; elsewhere the
    // keys go to the control as they always do.
    QShortcut *innerNext = makeShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    QShortcut *innerBack = makeShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    connect(innerNext, &QShortcut::activated, this, [this] { turnPage(m_infoPages, false); });
    connect(innerBack, &QShortcut::activated, this, [this] { turnPage(m_infoPages, true); });
    auto followPage = [this, innerNext, innerBack] {
        const bool information = m_pages->currentWidget() == m_infoPage;
        innerNext->setEnabled(information);
        innerBack->setEnabled(information);
    };
    connect(m_pages, &QTabWidget::currentChanged, this, followPage);
    followPage();

    dropStrayAltKeys(this);
    m_scrollPanel->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollPanel && event->type() == QEvent::MouseButtonDblClick) {
        guard([this] { onScrollPanelDoubleClicked(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
