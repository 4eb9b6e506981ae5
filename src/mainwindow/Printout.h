// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printout of the day's messages, drawn onto any painter.
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace qd {

// Draws the heading, the date line, one numbered row per text (wrapped
// within the device's width, the rows after it moved down), the total and
// the rule. The painter's device must work at 300 units per inch: positions
// are 300-dpi dots from the top-left of the printable area, fonts are in
// points, and the rule runs across the device's whole width. Rows that would
// reach below the device's height go on a new page (newPage), starting at its
// top; the total and the rule stay together on the page where they fit.
void drawPrintout(QPainter &painter, const std::function<void()> &newPage, const QString &version,
                  const QString &todayText, const QStringList &texts);

} // namespace qd
