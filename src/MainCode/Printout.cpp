#include "Printout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace qd {

namespace {

constexpr int RowStep = 90; // 0.3 inch

// Texts are placed by their top-left corner, not by their baseline.
void textAt(QPainter &painter, int x, int y, const QString &text)
{
    painter.drawText(QPointF(x, y + QFontMetricsF(painter.font(), painter.device()).ascent()), text);
}

QFont font(const QString &family, int points, bool decorated)
{
    QFont f(family);
    f.setPointSize(points);
    f.setBold(decorated);
    f.setItalic(decorated);
    f.setUnderline(decorated);
    return f;
}

} // namespace

void drawPrintout(QPainter &painter, const QString &version, const QString &todayText, const QStringList &texts)
{
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(Qt::white);

    painter.setFont(font(QStringLiteral("Times New Roman"), 25, true));
    textAt(painter, 150, 10, QStringLiteral("Quillday v") + version);

    painter.setFont(font(QStringLiteral("Arial"), 14, false));
    textAt(painter, 150, 170, QStringLiteral("Your messages for today (") + todayText + QStringLiteral(") are as follows:"));

    const int n = int(texts.size());
    for (int k = 1; k <= n; ++k)
        textAt(painter, 250, 300 + RowStep * (k - 1), QString::number(k) + QStringLiteral(") [ ] ") + texts.at(k - 1));

    const int total = 300 + RowStep * (n + 1);
    textAt(painter, 150, total, QStringLiteral("A total of ") + QString::number(n) + QStringLiteral(" message(s)"));

    // The rule: 2 units high inside the 3-unit outline, across the page.
    painter.drawRect(QRectF(0, total + RowStep, painter.device()->width(), 2));
}

} // namespace qd
