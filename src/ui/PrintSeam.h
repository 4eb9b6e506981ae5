// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The default printer, behind a small interface so that tests can record the
// pages instead of printing them.
#include <QString>

#include <functional>

class QPainter;

namespace qd {

class PrintSeam {
public:
    // Draws the document. The painter's device works at 300 units per inch,
    // its origin at the top-left corner of the printable area; width() and
    // height() of the device are the printable area in those units.
    // newPage() ends the page and goes on with a fresh one.
    using NewPage = std::function<void()>;
    using Drawer = std::function<void(QPainter &painter, const NewPage &newPage)>;

    virtual ~PrintSeam() = default;
    // Prints the document on the default printer and returns once the
    // printer has printed it. Throws QuilldayError when no usable printer is
    // there, when the printer refuses the document or fails to print it, and
    // when it has not printed it in reasonable time; the text says which.
    virtual void print(const Drawer &draw) = 0;
    // While print() follows a printout that the printer has not printed yet:
    // the name of the queue where it waits. Empty otherwise.
    virtual QString queueHoldingPrintout() { return QString(); }
};

} // namespace qd
