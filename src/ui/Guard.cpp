// SPDX-License-Identifier: GPL-3.0-or-later
#include "Guard.h"

namespace qd {

void reportFailure(Prompter &prompter, const std::exception &e)
{
    // Showing the box must not throw out of the guard either.
    try {
        if (auto *own = dynamic_cast<const QuilldayError *>(&e))
            prompter.error(own->text());
        else
            prompter.error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
}

} // namespace qd
