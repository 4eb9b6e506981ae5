// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A systemd user manager of the test's own: "systemd --user" with a runtime
// folder, a configuration and a home in temporary folders, reached by
// "systemctl --user" through XDG_RUNTIME_DIR. It refuses to run where the
// system was not booted with systemd, so it runs in a private mount
// namespace (unshare, as for the fault tests) with a /run/systemd of its own
// that says it was; nothing it does reaches beyond the temporary folders.
// A machine that cannot arrange it gets failure() for QD_CANNOT_RUN.
// Qt Core and Qt Test.
#include "Isolation.h"
#include "SessionBus.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace qd::testing {

class UserManager {
public:
    UserManager()
    {
        QString systemd;
        for (const QString &candidate : {QStringLiteral("/usr/lib/systemd/systemd"), QStringLiteral("/lib/systemd/systemd")}) {
            if (QFileInfo(candidate).isExecutable()) {
                systemd = candidate;
                break;
            }
        }
        if (systemd.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()) {
            m_failure = "no systemd or systemctl (scripts/setup.sh installs the systemd package)";
            return;
        }
        if (!m_dir.isValid() || !QDir().mkpath(runtimeDir()) || !QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            m_failure = "no temporary folders";
            return;
        }
        QDir().mkpath(configHome());
        QDir().mkpath(home());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        addTo(env);
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        m_manager.setProcessEnvironment(env);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        const QString script = QStringLiteral("mkdir -p /run/systemd && mount -t tmpfs tmpfs /run/systemd && "
                                              "mkdir /run/systemd/system && exec %1 --user")
                                   .arg(systemd);
        const QStringList command = privateMountPrefix() + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script};
        m_manager.start(command.first(), command.mid(1));
        if (!m_manager.waitForStarted(patience(std::chrono::seconds(30)))) {
            m_failure = "unshare did not start: " + m_manager.errorString().toUtf8();
            return;
        }
        // Up once it answers.
        const bool up = waitUntil([&] {
            if (m_manager.state() != QProcess::Running)
                return true;
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("--property=Version")});
            return probe.waitForFinished(patience(std::chrono::seconds(30))) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        });
        if (!up || m_manager.state() != QProcess::Running)
            m_failure = "the user manager did not come up ("
                + (m_manager.state() == QProcess::Running ? QByteArray("no answer")
                                                          : "exit status " + QByteArray::number(m_manager.exitCode()))
                + "): " + m_manager.readAll();
    }
    ~UserManager()
    {
        // It ends its units and itself on SIGTERM.
        endProcess(m_manager);
    }
    UserManager(const UserManager &) = delete;
    UserManager &operator=(const UserManager &) = delete;

    bool isRunning() const { return m_failure.isEmpty(); }
    QByteArray failure() const { return m_failure; }

    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    // Where the manager reads the user's units.
    QString unitFolder() const { return configHome() + QStringLiteral("/systemd/user"); }

    // An environment in which systemctl --user reaches this manager.
    void addTo(QProcessEnvironment &env) const
    {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    // systemctl --user with these arguments: its standard output, trimmed.
    QString systemctl(const QStringList &arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        addTo(env);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
        p.waitForFinished(patience(std::chrono::minutes(1)));
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_manager;
    QByteArray m_failure;
};

} // namespace qd::testing
