#pragma once
// The default printer, behind a small interface so that tests can record the
// page instead of printing it.
#include <functional>

class QPainter;

namespace qd {

class PrintSeam {
public:
    // Draws the page. The painter's device works at 300 units per inch, its
    // origin at the top-left corner of the printable area; width() of the
    // device is the printable width in those units.
    using PageDrawer = std::function<void(QPainter &)>;

    virtual ~PrintSeam() = default;
    // Prints one page on the default printer. Throws QuilldayError when no
    // usable printer is there or the document cannot be begun or sent; then
    // nothing is printed.
    virtual void printPage(const PageDrawer &draw) = 0;
};

} // namespace qd
