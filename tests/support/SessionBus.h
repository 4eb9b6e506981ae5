// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private session bus for a test, and a desktop notification service on
// it: dbus-daemon started and ended by the test, and python3-dbusmock's
// notification_daemon template, whose log shows each Notify call exactly as
// it arrived and which emits the service's signals on request. The real
// program reaches them through DBUS_SESSION_BUS_ADDRESS (addTo), a test's own
// code through connection(). NotificationBusFixture gives each case of a
// test a bus of its own and, where the case asks for it, the service. Qt
// Core, Qt D-Bus and Qt Test.
#include "Patience.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace qd::testing {

// Ends a process the test started: asked first, then killed.
inline void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(patience(std::chrono::seconds(30)))) {
        process.kill();
        process.waitForFinished();
    }
}

// Waits until done() holds, for at most bound; whether it came to hold.
inline bool waitUntil(const std::function<bool()> &done, int boundMs = patience(std::chrono::seconds(30)))
{
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(patience(std::chrono::seconds(30)))) {
            m_failure = "dbus-daemon did not start (scripts/setup.sh installs it): " + m_daemon.errorString().toUtf8();
            return;
        }
        QDeadlineTimer deadline(patience(std::chrono::seconds(30)));
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            m_failure = "dbus-daemon gave no address: " + m_daemon.readAllStandardError();
    }
    ~PrivateSessionBus()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        endProcess(m_daemon);
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QByteArray failure() const { return m_failure; }
    QString address() const { return m_address; }

    // A connection of the test's own to the bus, closed with the bus.
    QDBusConnection connection()
    {
        static std::atomic<int> serial = 0;
        const QString name = QStringLiteral("test-bus-%1").arg(serial++);
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

    // The real program's environment on this bus.
    void addTo(QProcessEnvironment &env) const { env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address); }

private:
    QProcess m_daemon;
    QString m_address;
    QByteArray m_failure;
    QStringList m_connections;
};

// org.freedesktop.Notifications of python3-dbusmock on a private bus.
class MockNotificationService {
public:
    static inline const QString Name = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");

    // capabilities: what GetCapabilities answers, blank-separated; empty for
    // the template's own list (which has "body-markup" but no "actions").
    explicit MockNotificationService(PrivateSessionBus &bus, const QString &capabilities = QString())
        : m_bus(bus.connection())
    {
        const QString python = pythonWithDbusmock();
        if (python.isEmpty()) {
            m_failure = "no python3 with the dbusmock module (scripts/setup.sh installs python3-dbusmock)";
            return;
        }
        m_log = m_dir.filePath(QStringLiteral("notifications.log"));
        QStringList arguments = {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                                 QStringLiteral("notification_daemon"), QStringLiteral("-l"), m_log};
        if (!capabilities.isEmpty())
            arguments << QStringLiteral("-p") << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        bus.addTo(env);
        m_process.setProcessEnvironment(env);
        m_process.start(python, arguments);
        const bool up = m_process.waitForStarted(patience(std::chrono::seconds(30))) && waitUntil([&] {
            return m_process.state() != QProcess::Running
                || (m_bus.interface() && m_bus.interface()->isServiceRegistered(Name));
        });
        if (!up || m_process.state() != QProcess::Running)
            m_failure = "the notification service of dbusmock did not come up: " + m_process.readAllStandardError();
    }
    ~MockNotificationService() { endProcess(m_process); }
    MockNotificationService(const MockNotificationService &) = delete;
    MockNotificationService &operator=(const MockNotificationService &) = delete;

    bool isRunning() const { return m_failure.isEmpty(); }
    QByteArray failure() const { return m_failure; }

    // Every call the service logged, as logged but without its time:
    // 'Notify "Quillday" 0 "org.quillday.Quillday" "summary" "body" ["default",
    // "Open Quillday"] {"desktop-entry": "org.quillday.Quillday"} -1'. A body
    // with line ends spans lines.
    QStringList calls() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression stamp(QStringLiteral("(?:^|\n)\\d+\\.\\d{3} "));
        QStringList records = QString::fromUtf8(f.readAll()).split(stamp, Qt::SkipEmptyParts);
        for (QString &record : records) {
            if (record.endsWith(u'\n'))
                record.chop(1);
        }
        return records;
    }
    QStringList notifyCalls() const { return calls().filter(QRegularExpression(QStringLiteral("^Notify "))); }
    // Waits until count Notify calls are logged and answered. The log is
    // written before the service answers; a call of our own is taken after
    // the ones logged, and its answer passes the bus after theirs.
    bool waitForNotifyCalls(qsizetype count)
    {
        if (!waitUntil([&] { return notifyCalls().size() >= count; }))
            return false;
        const QDBusMessage call = QDBusMessage::createMethodCall(Name, Path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                                 QStringLiteral("GetCalls"));
        return m_bus.call(call).type() == QDBusMessage::ReplyMessage;
    }

    // The service's signals, as a desktop sends them when the user acts.
    void emitActionInvoked(uint id, const QString &actionKey)
    {
        emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {QVariant(id), QVariant(actionKey)});
    }
    void emitNotificationClosed(uint id, uint reason)
    {
        emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {QVariant(id), QVariant(reason)});
    }
    void emitActivationToken(uint id, const QString &token)
    {
        emitSignal(QStringLiteral("ActivationToken"), QStringLiteral("us"), {QVariant(id), QVariant(token)});
    }

    // Ends the service: its name leaves the bus.
    void stop() { endProcess(m_process); }

private:
    static QString pythonWithDbusmock()
    {
        // Debian's packages live with Debian's python3; another may come first on PATH.
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
            if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
                continue;
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
            if (p.waitForFinished(patience(std::chrono::minutes(1))) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }

    void emitSignal(const QString &name, const QString &signature, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Name, Path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("EmitSignal"));
        // A list of variants goes as "av", each argument in a variant of its own.
        call << Name << name << signature << QVariant(arguments);
        const QDBusMessage reply = m_bus.call(call);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    QDBusConnection m_bus;
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    QByteArray m_failure;
};

// The bus and the notification service of a test whose every case runs on
// a bus of its own, taken as a base beside QObject: QD_START_BUS() in
// init(), QD_START_SERVICE(capabilities) in a case that needs the service,
// endBus() in cleanup(). A case that cannot have either is skipped.
class NotificationBusFixture {
protected:
    // A service that shows actions; the template's own list has none, so the
    // program ends as soon as it has sent.
    static inline const QString WithActions = QStringLiteral("body body-markup actions");

    bool startBus()
    {
        m_bus = std::make_unique<PrivateSessionBus>();
        return m_bus->isRunning();
    }
    // capabilities as for MockNotificationService.
    bool startService(const QString &capabilities = QString())
    {
        m_service = std::make_unique<MockNotificationService>(*m_bus, capabilities);
        return m_service->isRunning();
    }
    void endBus()
    {
        m_service.reset();
        m_bus.reset();
    }

    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<MockNotificationService> m_service;
};

} // namespace qd::testing

// In a NotificationBusFixture: the case's bus, or the case skipped.
#define QD_START_BUS()                             \
    do {                                           \
        if (!startBus())                           \
            QD_CANNOT_RUN(m_bus->failure());       \
    } while (false)

// In a NotificationBusFixture: the case's notification service, showing the
// capabilities given (none: the template's own), or the case skipped.
#define QD_START_SERVICE(...)                      \
    do {                                           \
        if (!startService(__VA_ARGS__))            \
            QD_CANNOT_RUN(m_service->failure());   \
    } while (false)
