// SPDX-License-Identifier: GPL-3.0-or-later
#include "Systemctl.h"

#include <QProcess>

namespace qd::notify {

// Runs systemctl and blocks until it ends. When it does not start within 30 seconds, started stays
// false; when it is killed after 60 more or crashes, started is true and exitCode is -1.
CommandResult runSystemctl(const QStringList &arguments)
{
    CommandResult result;
    QProcess process;
    process.start(QStringLiteral("systemctl"), arguments);
    if (!process.waitForStarted(30000)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    // With its input closed, systemctl cannot sit waiting for an answer.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.error = QStringLiteral("systemctl did not end within a minute");
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.error = QString::fromLocal8Bit(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace qd::notify
