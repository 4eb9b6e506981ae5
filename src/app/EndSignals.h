// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of the session (SIGTERM), a closed terminal (SIGHUP) or Ctrl-C
// (SIGINT) ask Quillday to end the way the user's own quit does, so that the
// jotter and the preferences are saved instead of lost.
#include <functional>

namespace qd {

// From then on each such signal closes any box or chooser that is open and
// then calls end() from the event loop. Call once, after the application
// object exists.
void onEndSignal(std::function<void()> end);

} // namespace qd
