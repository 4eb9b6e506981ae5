// SPDX-License-Identifier: GPL-3.0-or-later
#include "Printout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

namespace qd {

namespace {

constexpr int RowStep = 90; // 0.3 inch
constexpr int FirstRow = 300;
// Further pages carry only rows, from where the first page's heading stands.
constexpr int ContinuedTop = 10;
constexpr int RuleHeight = 2;

// Texts are placed by their top-left corner, not by their baseline.
void textAt(QPainter &painter, qreal x, int y, const QString &text)
{
    painter.drawText(QPointF(x, y + QFontMetricsF(painter.font(), painter.device()).ascent()), text);
}

struct RowLine {
    qreal x;
    QString text;
};

// Where the first line of text ends when laid out width wide from its start.
qsizetype firstLineEnd(const QString &text, const QFont &font, QPaintDevice *device, qreal width,
                       QTextOption::WrapMode wrap)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    layout.endLayout();
    return line.textStart() + line.textLength();
}

// One row broken into lines that end before the right edge: at blanks, and
// inside a word only where the word alone is wider than the line. The first
// line starts at x with the row's number, and holds some of the text even
// when its first word is that wide; the others stand under the text after
// the number.
QList<RowLine> rowLines(QPainter &painter, qreal x, const QString &number, const QString &text)
{
    QPaintDevice *device = painter.device();
    const QFont &font = painter.font();
    const qreal indent = QFontMetricsF(font, device).horizontalAdvance(number);
    const qreal firstWidth = qMax<qreal>(device->width() - x, 1);
    const qreal width = qMax<qreal>(device->width() - x - indent, 1);
    const QString row = number + text;

    qsizetype end = firstLineEnd(row, font, device, firstWidth, QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (end <= number.size() && !text.isEmpty())
        end = firstLineEnd(row, font, device, firstWidth, QTextOption::WrapAnywhere);
    QList<RowLine> lines{{x, row.left(end)}};
    if (end >= row.size())
        return lines;

    QTextLayout rest(row.mid(end), font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    rest.setTextOption(option);
    rest.beginLayout();
    for (QTextLine line = rest.createLine(); line.isValid(); line = rest.createLine()) {
        line.setLineWidth(width);
        lines.append({x + indent, rest.text().mid(line.textStart(), line.textLength())});
    }
    rest.endLayout();
    // The blanks where a line was broken are not printed.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        while (lines[i].text.size() > 1 && lines[i].text.back().isSpace())
            lines[i].text.chop(1);
    return lines;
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
        // A row longer than the width goes on in further lines, one step
        // apart, and the rows after it move down; it is kept on one page.
        const QList<RowLine> lines = rowLines(painter, 250, QString::number(k) + QStringLiteral(") [ ] "), texts.at(k - 1));
        keepOnPage((lines.size() - 1) * RowStep + textHeight);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                keepOnPage(textHeight); // a row longer than a page
            textAt(painter, lines[i].x, y, lines[i].text);
            y += RowStep;
        }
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
