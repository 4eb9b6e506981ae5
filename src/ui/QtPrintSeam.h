#pragma once
#include "PrintSeam.h"

namespace qd {

// The system's default printer through Qt Print Support.
class QtPrintSeam : public PrintSeam {
public:
    void printPage(const PageDrawer &draw) override;
};

} // namespace qd
