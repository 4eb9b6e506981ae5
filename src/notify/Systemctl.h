// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running systemctl, the user manager's command: the one seam between the
// daily reminder and systemd, so that a test can answer in its place.
// Qt Core only.
#include <QString>
#include <QStringList>

#include <functional>

namespace qd::notify {

struct CommandResult {
    bool started = false; // false: the command could not be run at all (error says why)
    int exitCode = -1;
    QString output;
    QString error;
};

// systemctl with these arguments; the answer once it ends.
using Systemctl = std::function<CommandResult(const QStringList &arguments)>;

// The real one: systemctl found on PATH, given a minute to end.
CommandResult runSystemctl(const QStringList &arguments);

} // namespace qd::notify
