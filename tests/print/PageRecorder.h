#pragma once
// A printer stand-in: each page is drawn on a 300-dpi surface whose paint
// engine records every text and rectangle with the font and pen in force.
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
    QRectF rect;
    qreal penWidth = 0;
    QBrush brush;
};

class PageRecorder : public PrintSeam {
public:
    static constexpr int Width = 2400;  // 8 inches at 300 dpi
    static constexpr int Height = 3300; // 11 inches

    void printPage(const PageDrawer &draw) override;

    int documents = 0;
    // When set, printPage throws this text as an unusable printer would.
    QString unusable;
    std::vector<DrawnItem> items;
};

} // namespace qd
