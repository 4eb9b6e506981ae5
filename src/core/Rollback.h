// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// After an edit, the new list is saved at once. When the save fails the old
// file is still whole on disk, so the list in memory goes back to it as
// well: keeping the change would save it a second time at the next edit or
// at quit, where the user was told it had not been saved.
#include <utility>

namespace qd {

// Puts next in place of list and runs save(); if save throws, list is what
// it was before and the error goes on to the caller.
template <class List, class Save>
void replaceOrRestore(List &list, List next, Save &&save)
{
    List before = std::move(list);
    list = std::move(next);
    try {
        std::forward<Save>(save)();
    } catch (...) {
        list = std::move(before);
        throw;
    }
}

} // namespace qd
