// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message dialog's title bar: its caption and nothing else. A window
// manager keeps buttons of its own on every window it decorates, whatever the
// window asks (openbox keeps close and minimise, and the window menu, on all
// of them), so the dialog asks for no frame and draws its title bar itself.
// Dragging the bar moves the window.
#include <QPoint>
#include <QWidget>

class CaptionBar : public QWidget {
public:
    explicit CaptionBar(QWidget *parent);

    // The height of a title bar in the window's style.
    static int barHeight(const QWidget *window);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_grip;
    bool m_dragging = false;
};
