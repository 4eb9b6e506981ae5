// SPDX-License-Identifier: GPL-3.0-or-later
// The day's notification on a private session bus with python3-dbusmock's
// notification service: the exact Notify call as the service logs it; the
// waits that end with the default action, a close, the service leaving the
// bus or the bound; and what the user is told without a service or a bus.
#include "DayNotification.h"
#include "Error.h"
#include "Isolation.h"
#include "NotificationClient.h"
#include "SessionBus.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;
using namespace qd::notify;
using namespace qd::testing;

namespace {

// Checks NotificationClient against a service on a bus that init starts afresh for every test and
// cleanup ends. A typical test starts the service with chosen capabilities, sends a notification,
// lets the service emit signals and compares the Response that waitForResponse returns; the calls
// themselves are compared as lines of the service's log. The last tests leave out the service or
// the bus and compare the error text, or run in a child process whose environment decides which
// session bus is found.
const QDate Today(2026, 12, 21);

// Far longer than a test should take: where it is passed, the answer has to come from an event or
// at once, not from the bound.
constexpr std::chrono::milliseconds LongBound = std::chrono::minutes(10);

Notification notificationOf(const QStringList &texts, QDate date = Today)
{
    const std::optional<Notification> n = dayNotification(texts, date, Today, QLocale::c());
    // QVERIFY returns without a value and so cannot be used in a function that returns one; an
    // empty list here is a mistake in the test and ends the program.
    if (!n)
        qFatal("nothing to notify");
    return *n;
}

} // namespace

// QObject has to be the first base for moc. The fixture brings m_bus and m_service; the tests use
// m_service only after QD_START_SERVICE.
class TestNotificationBus : public QObject, NotificationBusFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notifyCall_data();
    void notifyCall();
    void nothingDueSendsNothing();
    void plainBodyForAServiceWithoutMarkup();
    void defaultActionOpens();
    void actionDuringTheWait();
    void closeEndsTheWait_data();
    void closeEndsTheWait();
    void otherNotificationsAndActionsAreNotOurs();
    void serviceLeavingEndsTheWait();
    void boundEndsTheWait();
    void nothingToWaitForWithoutActions();
    void closeTakesItOffTheDesktop();
    void noService();
    void noBus();
    void noSessionBusAtAll();
    void sessionBusFromTheEnvironment();
};

void TestNotificationBus::init()
{
    QD_START_BUS();
}

void TestNotificationBus::cleanup()
{
    endBus();
}

void TestNotificationBus::notifyCall_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QDate>("date");
    // The call as one log line: application name, id to replace (0 for a new notification), icon,
    // summary, body, actions, hints and timeout.
    QTest::addColumn<QString>("call");
    QTest::newRow("one") << QStringList{"Dentist at 3"} << Today
                         << "Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"1 message for today\" \"Dentist at 3\" "
                            "[\"default\", \"Open Quillday\"] {\"desktop-entry\": \"org.quillday.Quillday\"} -1";
    QTest::newRow("many") << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"} << Today
                          << "Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"9 messages for today\" \"A\nB\nC\nD\nand 5 more\" "
                             "[\"default\", \"Open Quillday\"] {\"desktop-entry\": \"org.quillday.Quillday\"} -1";
    QTest::newRow("markup-laden") << QStringList{"<b>bold</b> & <i>", "x > y"} << Today
                                  << "Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"2 messages for today\" "
                                     "\"&lt;b&gt;bold&lt;/b&gt; &amp; &lt;i&gt;\nx &gt; y\" "
                                     "[\"default\", \"Open Quillday\"] {\"desktop-entry\": \"org.quillday.Quillday\"} -1";
    QTest::newRow("another day") << QStringList{"Party", "Cake"} << QDate(2026, 12, 22)
                                 << "Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"2 messages for Tuesday 22 December\" "
                                    "\"Party\nCake\" [\"default\", \"Open Quillday\"] "
                                    "{\"desktop-entry\": \"org.quillday.Quillday\"} -1";
}

void TestNotificationBus::notifyCall()
{
    QFETCH(QStringList, texts);
    QFETCH(QDate, date);
    QFETCH(QString, call);
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    // The service numbers from 1, and each row has a new bus and service, so the id is known.
    QCOMPARE(client.send(notificationOf(texts, date)), 1u);
    QVERIFY(m_service->waitForNotifyCalls(1));
    // The capabilities are asked first, as they decide whether the body is escaped. The whole log
    // is compared, so an extra call fails too.
    QCOMPARE(m_service->calls(), (QStringList{"GetCapabilities", call}));
}

void TestNotificationBus::nothingDueSendsNothing()
{
    // Nothing falls on the day: no bus is needed for that.
    QTemporaryDir dir;
    // No socket exists at this path, and a send would throw, as in noBus. Returning nullopt shows
    // that an empty day ends before the bus is used.
    NotificationClient nowhere(QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus"), "nothing-due"));
    QCOMPARE(notifyDay(nowhere, {}, Today, Today, QLocale::c(), LongBound), std::nullopt);
    QDBusConnection::disconnectFromBus("nothing-due");

    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    QCOMPARE(notifyDay(client, {}, Today, Today, QLocale::c(), LongBound), std::nullopt);
    // What the service saw up to the next notification: that one alone.
    client.send(notificationOf({"Next"}));
    QVERIFY(m_service->waitForNotifyCalls(1));
    QCOMPARE(m_service->calls().size(), 2);
    QCOMPARE(m_service->calls().constFirst(), QStringLiteral("GetCapabilities"));
}

void TestNotificationBus::plainBodyForAServiceWithoutMarkup()
{
    // Without body-markup in the list, the same text that notifyCall expects escaped goes out as
    // typed.
    QD_START_SERVICE(QStringLiteral("body actions"));
    NotificationClient client(m_bus->connection());
    client.send(notificationOf({"<b>bold</b> & <i>"}));
    QVERIFY(m_service->waitForNotifyCalls(1));
    QCOMPARE(m_service->notifyCalls(),
             QStringList{"Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"1 message for today\" \"<b>bold</b> & <i>\" "
                         "[\"default\", \"Open Quillday\"] {\"desktop-entry\": \"org.quillday.Quillday\"} -1"});
}

void TestNotificationBus::defaultActionOpens()
{
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    // The signals below are emitted before waitForResponse is called, so the client has to listen
    // from send on and keep the answer until it is asked.
    const uint id = client.send(notificationOf({"A"}));
    // As a desktop does it: the token for the window first, then the action.
    m_service->emitActivationToken(id, QStringLiteral("token-of-the-click"));
    m_service->emitActionInvoked(id, QStringLiteral("default"));
    QCOMPARE(client.waitForResponse(LongBound), Response::Opened);
    QCOMPARE(client.activationToken(), QStringLiteral("token-of-the-click"));
}

void TestNotificationBus::actionDuringTheWait()
{
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    // The first notification of the service has the id 1; the click comes
    // once the wait is under way.
    QTimer::singleShot(0, this, [&] { m_service->emitActionInvoked(1, QStringLiteral("default")); });
    // Sends and waits in one call. The timer can only fire once an event loop runs, which is
    // inside this call.
    QCOMPARE(notifyDay(client, {"A"}, Today, Today, QLocale::c(), LongBound), Response::Opened);
}

void TestNotificationBus::closeEndsTheWait_data()
{
    QTest::addColumn<uint>("reason");
    // The reasons are the four of the notification protocol. The suffix matters: the column is a
    // uint, and Qt Test rejects a row value of another type.
    QTest::newRow("expired") << 1u;
    QTest::newRow("dismissed") << 2u;
    QTest::newRow("closed by a call") << 3u;
    QTest::newRow("undefined") << 4u;
}

void TestNotificationBus::closeEndsTheWait()
{
    QFETCH(uint, reason);
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    const uint id = client.send(notificationOf({"A"}));
    m_service->emitNotificationClosed(id, reason);
    QCOMPARE(client.waitForResponse(LongBound), Response::Closed);
    QCOMPARE(client.activationToken(), QString());
}

void TestNotificationBus::otherNotificationsAndActionsAreNotOurs()
{
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    const uint id = client.send(notificationOf({"A"}));
    // The client has to match the id of each signal with its own. If this foreign action counted,
    // the wait would end as Opened.
    m_service->emitActionInvoked(id + 1, QStringLiteral("default"));
    m_service->emitNotificationClosed(id + 1, 2);
    // The right id with a key other than default is no answer either, and the wait goes on.
    m_service->emitActionInvoked(id, QStringLiteral("snooze"));
    m_service->emitNotificationClosed(id, 2);
    // The click that closes a notification also sends its close: the first answer counts.
    m_service->emitActionInvoked(id, QStringLiteral("default"));
    QCOMPARE(client.waitForResponse(LongBound), Response::Closed);
}

void TestNotificationBus::serviceLeavingEndsTheWait()
{
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    client.send(notificationOf({"A"}));
    m_service->stop();
    // The service is already gone when the wait begins; the client still reports that instead of
    // waiting for the bound.
    QCOMPARE(client.waitForResponse(LongBound), Response::ServiceGone);
}

void TestNotificationBus::boundEndsTheWait()
{
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    client.send(notificationOf({"A"}));
    // Nobody acts: the bound is what ends it.
    QCOMPARE(client.waitForResponse(std::chrono::milliseconds(300)), Response::TimedOut);
}

void TestNotificationBus::nothingToWaitForWithoutActions()
{
    // The template's own capabilities: no "actions".
    QD_START_SERVICE();
    NotificationClient client(m_bus->connection());
    client.send(notificationOf({"A"}));
    // Returns without using up the ten minutes: without the actions capability no click can come.
    QCOMPARE(client.waitForResponse(LongBound), Response::CannotBeActedOn);
    QVERIFY(m_service->waitForNotifyCalls(1));
    QVERIFY(m_service->notifyCalls().constFirst().startsWith("Notify \"Quillday\" 0 "));
}

void TestNotificationBus::closeTakesItOffTheDesktop()
{
    QD_START_SERVICE(WithActions);
    NotificationClient client(m_bus->connection());
    // Nothing sent: nothing to close.
    client.close();
    const uint id = client.send(notificationOf({"A"}));
    // A wait that times out leaves the notification on the desktop and its id with the client, so
    // close can still name it.
    QCOMPARE(client.waitForResponse(std::chrono::milliseconds(1)), Response::TimedOut);
    client.close();
    // Keeps the two calls of interest and drops GetCapabilities. Exactly two also shows that the
    // close before the send made no call.
    const QStringList calls = m_service->calls().filter(QRegularExpression("^(Notify|CloseNotification) "));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.constLast(), QStringLiteral("CloseNotification %1").arg(id));
    // A service that has gone is no error, and no wait.
    m_service->stop();
    QCOMPARE(client.waitForResponse(LongBound), Response::ServiceGone);
    client.close();
}

void TestNotificationBus::noService()
{
    NotificationClient client(m_bus->connection());
    try {
        client.send(notificationOf({"A"}));
        QFAIL("sent without a service");
    } catch (const QuilldayError &e) {
        // The part in parentheses is the bus daemon's own wording, passed on to the user.
        QCOMPARE(e.text(), QStringLiteral("Could not send the notification: no notification service runs on the "
                                          "session bus (The name org.freedesktop.Notifications was not provided by "
                                          "any .service files)"));
    }
    // The failed send left nothing to wait for, so this returns without using up the bound.
    QCOMPARE(client.waitForResponse(LongBound), Response::CannotBeActedOn);
}

void TestNotificationBus::noBus()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("no-bus"));
    // connectToBus does not throw for a missing socket; it returns an unconnected connection, and
    // the error appears at send.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket, QStringLiteral("nowhere"));
    {
        NotificationClient client(nowhere);
        try {
            client.send(notificationOf({"A"}));
            QFAIL("sent without a bus");
        } catch (const QuilldayError &e) {
            QCOMPARE(e.text(), QStringLiteral("Could not send the notification: no session bus is reachable (Failed to "
                                              "connect to socket %1: No such file or directory)")
                                   .arg(socket));
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

void TestNotificationBus::noSessionBusAtAll()
{
    // No address, no bus in the runtime folder and no display to start one
    // for: the program's own connection to the session bus, in a child with
    // that environment.
    QTemporaryDir runtime;
    // env -u removes a variable for the child. The client below uses the process's own session
    // bus, which Qt connects once per process, so the altered environment needs a fresh one.
    RUN_IN_CHILD((QStringList{"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                              "XDG_RUNTIME_DIR=" + runtime.path()}));
    NotificationClient client;
    try {
        client.send(notificationOf({"A"}));
        QFAIL("sent without a session bus");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), QStringLiteral("Could not send the notification: no session bus is reachable (Unable to "
                                          "autolaunch a dbus-daemon without a $DISPLAY for X11)"));
    }
}

void TestNotificationBus::sessionBusFromTheEnvironment()
{
    // Only the parent starts the service; the child, which runs this function as well, is to find
    // that one.
    if (!isChild())
        QD_START_SERVICE(WithActions);
    // The program's own connection finds the bus the environment names.
    RUN_IN_CHILD((QStringList{"env", "DBUS_SESSION_BUS_ADDRESS=" + m_bus->address()}));
    NotificationClient client;
    // The protocol has no id 0, so a positive id means the service took the notification.
    QVERIFY(client.send(notificationOf({"A"})) > 0);
}

QD_TEST_MAIN(QCoreApplication, TestNotificationBus)
#include "tst_notificationbus.moc"
