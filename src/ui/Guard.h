// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every event handler runs inside guarded(): an error raised anywhere in it
// is shown in the error box and never crosses Qt's event dispatch.
#include "Error.h"
#include "Seams.h"

#include <exception>
#include <utility>

namespace qd {

void reportFailure(Prompter &prompter, const std::exception &e);

template <class F>
bool guarded(Prompter &prompter, F &&handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception &e) {
        reportFailure(prompter, e);
    } catch (...) {
        reportFailure(prompter, QuilldayError(QStringLiteral("Unexpected failure")));
    }
    return false;
}

} // namespace qd
