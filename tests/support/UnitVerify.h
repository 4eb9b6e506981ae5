// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// systemd-analyze verify --user on a test's units, where it can run: in an
// environment whose XDG_RUNTIME_DIR is a temporary folder and without a
// session bus, so that no user manager of the machine's is asked. Qt Core.
#include "DataFiles.h"
#include "Patience.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace qd::testing {

class UnitVerifier {
public:
    // env: the environment of the verification (XDG_CONFIG_HOME names where
    // the units' folder is, XDG_RUNTIME_DIR a folder of the test's own).
    explicit UnitVerifier(const QProcessEnvironment &env)
        : m_analyze(QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"))), m_env(env)
    {
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    // Why it cannot run here, for QD_CANNOT_RUN; nothing when it can: a
    // unit that cannot be wrong passes.
    std::optional<QByteArray> whyNot()
    {
        if (m_analyze.isEmpty())
            return QByteArray("no systemd-analyze (scripts/setup.sh installs the systemd package)");
        const QString reference = m_dir.filePath(QStringLiteral("reference.service"));
        writeFile(reference, "[Service]\nType=oneshot\nExecStart=/bin/true\n");
        QByteArray output;
        if (verify({reference}, output) != 0)
            return "systemd-analyze verify --user does not run here: " + output;
        return std::nullopt;
    }

    // Its exit code for the units (-1: it did not end), and all it printed.
    int verify(const QStringList &units, QByteArray &output)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_analyze, QStringList{QStringLiteral("verify"), QStringLiteral("--user")} + units);
        const bool ended = p.waitForFinished(patience(std::chrono::minutes(2)));
        output = p.readAll();
        return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private:
    QString m_analyze;
    QProcessEnvironment m_env;
    QTemporaryDir m_dir;
};

} // namespace qd::testing
