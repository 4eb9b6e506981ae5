#include "Printout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace qd {

namespace {

constexpr int RowStep = 90; // 0.3 inch
constexpr int FirstRow = 300;
// Further pages carry only rows, from where the first page's heading stands.
constexpr int ContinuedTop = 10;
constexpr int RuleHeight = 2;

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

void drawPrintout(QPainter &painter, const std::function<void()> &newPage, const QString &version,
                  const QString &todayText, const QStringList &texts)
{
    const qreal penWidth = 3;
    painter.setPen(QPen(Qt::black, penWidth));
    painter.setBrush(Qt::white);

    painter.setFont(font(QStringLiteral("Times New Roman"), 25, true));
    textAt(painter, 150, 10, QStringLiteral("Quillday v") + version);

    painter.setFont(font(QStringLiteral("Arial"), 14, false));
    textAt(painter, 150, 170, QStringLiteral("Your messages for today (") + todayText + QStringLiteral(") are as follows:"));

    const qreal pageHeight = painter.device()->height();
    const qreal textHeight = QFontMetricsF(painter.font(), painter.device()).height();
    // Something that would reach below the page goes on the next one, unless
    // it already stands at the top of a page (a page too short for it).
    int y = FirstRow;
    const auto keepOnPage = [&](qreal height) {
        if (y > ContinuedTop && y + height > pageHeight) {
            newPage();
            y = ContinuedTop;
        }
    };

    const int n = int(texts.size());
    for (int k = 1; k <= n; ++k) {
        keepOnPage(textHeight);
        textAt(painter, 250, y, QString::number(k) + QStringLiteral(") [ ] ") + texts.at(k - 1));
        y += RowStep;
    }

    // The total stands two steps below the last row, with one empty row
    // between, and the rule one step below it; the pen's outline reaches
    // half its width outside the rule's rectangle.
    y += RowStep;
    keepOnPage(qMax(textHeight, RowStep + RuleHeight + penWidth / 2));
    textAt(painter, 150, y, QStringLiteral("A total of ") + QString::number(n) + QStringLiteral(" message(s)"));
    painter.drawRect(QRectF(0, y + RowStep, painter.device()->width(), RuleHeight));
}

} // namespace qd
