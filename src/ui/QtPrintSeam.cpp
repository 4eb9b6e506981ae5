#include "QtPrintSeam.h"

#include "Error.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace qd {

void QtPrintSeam::printPage(const PageDrawer &draw)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw QuilldayError(QStringLiteral("There is no default printer to print on"));

    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid())
        throw QuilldayError(QStringLiteral("The printer \"%1\" cannot be used").arg(info.printerName()));
    // The page is laid out in 300-dpi dots. Setting the resolution keeps those
    // positions at their physical place on a printer of any resolution,
    // while fonts stay in points.
    printer.setResolution(300);

    QPainter painter;
    if (!painter.begin(&printer))
        throw QuilldayError(QStringLiteral("The printer \"%1\" could not begin the document").arg(info.printerName()));
    try {
        draw(painter);
    } catch (...) {
        // A half-drawn page is thrown away rather than sent.
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw QuilldayError(QStringLiteral("The printer \"%1\" did not take the document").arg(info.printerName()));
}

} // namespace qd
