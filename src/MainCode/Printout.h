#pragma once
// The page of the day's messages, drawn onto any painter.
#include <QString>
#include <QStringList>

class QPainter;

namespace qd {

// Draws the heading, the date line, one numbered row per text, the total and
// the rule. The painter's device must work at 300 units per inch: positions
// are 300-dpi dots from the top-left of the printable area, fonts are in
// points, and the rule runs across the device's whole width.
void drawPrintout(QPainter &painter, const QString &version, const QString &todayText, const QStringList &texts);

} // namespace qd
