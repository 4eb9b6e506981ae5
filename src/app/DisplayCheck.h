// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the window can have a display, asked before the window module is
// loaded: where none can be opened, Qt would end the start with SIGABRT and
// a word about reinstalling the program.
#include <QString>
#include <QStringList>

#include <optional>

namespace qd {

// Why no display is available to the window (DISPLAY and WAYLAND_DISPLAY
// are unset, or the displays they name cannot be opened), in the order in
// which Qt would try them. Nothing when one opens, and nothing when the
// platform asked for (QT_QPA_PLATFORM, or Qt's own -platform argument) is
// neither X nor Wayland, or what would open it cannot be loaded here: Qt's
// own start then tells. Opens and closes one connection to each display it
// tries.
std::optional<QString> whyNoDisplay(const QStringList &arguments);

} // namespace qd
