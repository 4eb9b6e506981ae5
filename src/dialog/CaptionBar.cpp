// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptionBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindow>

CaptionBar::CaptionBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Caption"));
}

int CaptionBar::barHeight(const QWidget *window)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(window);
    return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, window);
}

bool CaptionBar::event(QEvent *event)
{
    // Drawn active or not as the window is, even where the palette's two
    // groups are alike and nothing else would repaint it.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void CaptionBar::paintEvent(QPaintEvent *)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(this);
    opt.text = window()->windowTitle();
    opt.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    opt.subControls = QStyle::SC_TitleBarLabel;
    const bool active = window()->isActiveWindow();
    // The styles read the active state from both fields, as a sub-window sets them.
    opt.titleBarState = active ? int(Qt::WindowActive) | int(QStyle::State_Active) : int(Qt::WindowNoState);
    opt.state.setFlag(QStyle::State_Active, active);
    opt.palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
    QPainter painter(this);
    style()->drawComplexControl(QStyle::CC_TitleBar, &opt, &painter, this);
}

void CaptionBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves it where it can; elsewhere it follows the mouse.
    if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove())
        return;
    m_grip = event->globalPosition().toPoint() - window()->pos();
    m_dragging = true;
}

void CaptionBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_grip);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}
