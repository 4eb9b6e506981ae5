// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationClient.h"

#include "Error.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

namespace qd::notify {

namespace {

// Sends a notification over the session bus and turns the signals that follow into one Response.
// send() subscribes, asks for the capabilities, calls Notify and keeps the id; waitForResponse()
// then looks at what the slots have recorded and runs a local event loop when there is no answer
// yet. The slots hand over their findings in m_responses, m_tokens and m_serviceGone, and end a
// running wait through m_waiting. An m_id of 0 means that no id has been received yet.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

QString ownConnectionName()
{
    // Qt shares connections by name, so each client needs a name of its own: otherwise the
    // destructor of one would close the connection of another.
    static std::atomic<int> serial = 0;
    return QStringLiteral("quillday-notify-%1").arg(serial++);
}

QuilldayError cannotSend(const QString &why)
{
    return QuilldayError(QStringLiteral("Could not send the notification: %1").arg(why));
}

QuilldayError noBus(const QDBusError &error)
{
    return cannotSend(QStringLiteral("no session bus is reachable (%1)").arg(error.message()));
}

QuilldayError failure(const QDBusError &error)
{
    const auto noService = [&] {
        return cannotSend(QStringLiteral("no notification service runs on the session bus (%1)").arg(error.message()));
    };
    // QDBusError has no type for this name, so it is compared as text before the switch.
    if (error.name() == u"org.freedesktop.DBus.Error.NameHasNoOwner")
        return noService();
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return noService();
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return cannotSend(QStringLiteral("the notification service did not answer (%1)").arg(error.message()));
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return noBus(error);
    default:
        return cannotSend(QStringLiteral("the notification service refused it (%1: %2)").arg(error.name(), error.message()));
    }
}

} // namespace

NotificationClient::NotificationClient() = default;

NotificationClient::NotificationClient(const QDBusConnection &bus) : m_bus(bus) {}

NotificationClient::~NotificationClient()
{
    if (!m_ownConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_ownConnection);
}

QDBusConnection &NotificationClient::bus()
{
    // Connecting waits for the first use, so a client that sends nothing needs no bus.
    if (!m_bus) {
        m_ownConnection = ownConnectionName();
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_ownConnection);
    }
    return *m_bus;
}

QStringList NotificationClient::capabilities()
{
    const QDBusMessage reply = bus().call(QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities")));
    // A reply of another shape counts as no capabilities: the body then goes out unescaped and no
    // answer is waited for.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply.signature() == u"as" ? reply.arguments().constFirst().toStringList() : QStringList();
    const QDBusError error(reply);
    // A service that cannot say what it shows still gets the notification.
    if (error.type() == QDBusError::UnknownMethod || error.type() == QDBusError::UnknownInterface)
        return {};
    throw failure(error);
}

uint NotificationClient::send(const Notification &notification)
{
    if (!bus().isConnected())
        throw noBus(bus().lastError());
    // Listening first: an answer may follow the reply at once.
    if (!m_listening) {
        // SLOT() finds the slots by their text at run time, so a changed name or parameter list in
        // the header has to be changed here too; the compiler does not notice.
        bus().connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint,QString)));
        bus().connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint,uint)));
        bus().connect(Service, Path, Interface, QStringLiteral("ActivationToken"), this, SLOT(onActivationToken(uint,QString)));
        m_listening = true;
    }
    const QStringList shows = capabilities();
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The order and the D-Bus types are those of Notify. The 0 says that no earlier notification
    // is replaced, and it has to be a uint, as an int would go out as another type.
    call << notification.appName << uint(0) << notification.icon << notification.summary
         << bodyText(notification, shows.contains(QStringLiteral("body-markup"))) << notification.actions
         << notification.hints << notification.expireTimeout;
    const QDBusMessage reply = bus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw failure(QDBusError(reply));
    // Checked before the id is read, so that a reply of another type is reported and not taken for
    // an id of 0.
    if (reply.signature() != u"u")
        throw cannotSend(QStringLiteral("the notification service answered with \"%1\" where an id was due").arg(reply.signature()));
    m_id = reply.arguments().constFirst().toUInt();
    // Without this capability no click can come back, and waitForResponse() returns at once.
    m_actionable = shows.contains(QStringLiteral("actions"));

    // Made once and kept for later sends; as a child of the client it is deleted with it.
    if (!m_watcher) {
        m_watcher = new QDBusServiceWatcher(Service, bus(), QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &NotificationClient::onServiceOwnerChanged);
    }
    return m_id;
}

void NotificationClient::close()
{
    if (m_id == 0 || m_serviceGone || !bus().isConnected())
        return;
    // Waited on, so that the call has gone out before the process ends.
    bus().call(QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification")) << m_id);
}

Response NotificationClient::waitForResponse(std::chrono::milliseconds bound)
{
    if (m_id == 0 || !m_actionable)
        return Response::CannotBeActedOn;
    // A recorded answer goes before the loss of the service, so a click still counts when the
    // service left just after it. The token is copied only for Opened, and is empty when none was
    // recorded for this id.
    const auto answer = [this]() -> std::optional<Response> {
        if (const auto found = m_responses.find(m_id); found != m_responses.end()) {
            if (found->second == Response::Opened)
                m_activationToken = m_tokens[m_id];
            return found->second;
        }
        if (m_serviceGone)
            return Response::ServiceGone;
        return std::nullopt;
    };
    if (const auto now = answer())
        return *now;
    // The watcher came after the reply: a service that left before it was
    // listening is seen here.
    if (!bus().interface() || !bus().interface()->isServiceRegistered(Service))
        return Response::ServiceGone;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(bound);
    m_waiting = &loop;
    // Asked again now that m_waiting is set: an answer recorded before that had no loop to quit,
    // and the wait would last until the bound.
    if (!answer())
        loop.exec();
    // The loop is local to this call, so the slots must not keep a pointer to it.
    m_waiting = nullptr;
    // When the loop ended with nothing recorded, it was the timer that ended it.
    return answer().value_or(Response::TimedOut);
}

bool NotificationClient::isOurs(uint id) const
{
    // The service may send every program's answers to every listener; one
    // that comes before the reply may be ours.
    return m_id == 0 || id == m_id;
}

void NotificationClient::record(uint id, Response response)
{
    if (!isOurs(id))
        return;
    // The first answer counts: a click is followed by the close it causes.
    m_responses.emplace(id, response);
    // An answer that comes before the id is known is only stored; waitForResponse() finds it under
    // the id later.
    if (id == m_id && m_waiting)
        m_waiting->quit();
}

void NotificationClient::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey == DefaultActionKey)
        record(id, Response::Opened);
}

void NotificationClient::onNotificationClosed(uint id, uint)
{
    record(id, Response::Closed);
}

void NotificationClient::onActivationToken(uint id, const QString &token)
{
    if (isOurs(id))
        m_tokens[id] = token;
}

void NotificationClient::onServiceOwnerChanged()
{
    // A new owner of the name counts as well as none: the id was given by the service that left.
    m_serviceGone = true;
    if (m_waiting)
        m_waiting->quit();
}

std::optional<Response> notifyDay(NotificationClient &client, const QStringList &texts, QDate date, QDate today,
                                  const QLocale &locale, std::chrono::milliseconds bound)
{
    const std::optional<Notification> notification = dayNotification(texts, date, today, locale);
    if (!notification)
        return std::nullopt;
    // A failed send throws here, so the wait is not reached.
    client.send(*notification);
    return client.waitForResponse(bound);
}

} // namespace qd::notify
