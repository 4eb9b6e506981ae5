// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer stand-in: each document is drawn on a 300-dpi surface whose paint
// engine records every text and rectangle with the font and pen in force and
// the page it stands on.
#include "PrintSeam.h"

#include <QBrush>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

namespace qd {

struct DrawnItem {
    enum Kind { Text, Rect } kind;
    QString text;
    QFont font;
    QPointF topLeft; // of the text: its baseline point raised by the ascent
    qreal height = 0; // of the text: ascent and descent
    qreal width = 0;  // of the text: its advance
    QRectF rect;
    qreal penWidth = 0;
    QBrush brush;
    int page = 1;
};

class PageRecorder : public PrintSeam {
public:
    static constexpr int Width = 2400;  // 8 inches at 300 dpi
    static constexpr int Height = 3300; // 11 inches

    void print(const Drawer &draw) override;

    int documents = 0;
    int pages = 0; // of the last document
    // When set, print throws this text as an unusable printer would.
    QString unusable;
    std::vector<DrawnItem> items;
};

} // namespace qd
