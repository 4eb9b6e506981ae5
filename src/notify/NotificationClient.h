// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending a notification to the desktop's notification service
// (org.freedesktop.Notifications on the session bus) and waiting while it
// can still be acted on. Qt Core and Qt D-Bus only: no window is needed,
// but a QCoreApplication must exist (the wait runs its event loop).
#include "DayNotification.h"

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;
class QEventLoop;
#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace qd::notify {

// How a wait for the user ended.
enum class Response {
    Opened,          // the default action ("Open Quillday"): the caller opens the window
    Closed,          // the notification was dismissed, expired or closed
    ServiceGone,     // the service left the bus: nothing can be acted on any more
    TimedOut,        // the bound passed without an answer
    CannotBeActedOn, // the service shows no actions, so there is nothing to wait for
};

// How long the login start and the daily reminder stay to open the window
// for a click on their notification: a working day. A service that keeps
// notifications in a list until they are dismissed (GNOME, KDE) sends
// nothing before.
inline constexpr std::chrono::milliseconds ResponseWaitBound = std::chrono::hours(8);

class NotificationClient : public QObject {
    Q_OBJECT
public:
    // On a connection of its own to the session bus, made at the first
    // send() and closed again at the end.
    NotificationClient();
    // On bus, which the caller keeps open.
    explicit NotificationClient(const QDBusConnection &bus);
    ~NotificationClient() override;

    // Shows notification; returns the service's id for it. Throws
    // QuilldayError with a text for the user when it cannot be sent: no
    // session bus, no notification service on it, or the service's refusal.
    uint send(const Notification &notification);

    // After send(): waits until the default action is taken, the
    // notification is closed, the service leaves the bus, or bound passes.
    Response waitForResponse(std::chrono::milliseconds bound = ResponseWaitBound);

    // After send(): takes the notification off the desktop, for when no one
    // will answer its action any more. A service that has gone is no error.
    void close();

    // The activation token the service handed over with the action, for the
    // window that opens next (XDG_ACTIVATION_TOKEN on Wayland,
    // DESKTOP_STARTUP_ID on X11); empty when it gave none.
    QString activationToken() const { return m_activationToken; }

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);
    void onActivationToken(uint id, const QString &token);
    void onServiceOwnerChanged();

private:
    bool isOurs(uint id) const;
    void record(uint id, Response response);
    QStringList capabilities();

    QDBusConnection &bus();

    std::optional<QDBusConnection> m_bus;
    QString m_ownConnection; // the name of the connection made here; empty for the caller's
    bool m_listening = false;
    QDBusServiceWatcher *m_watcher = nullptr; // made once the service answered
    uint m_id = 0;
    bool m_actionable = false;
    // Answers by notification id: one may come before send() has the id.
    std::map<uint, Response> m_responses;
    std::map<uint, QString> m_tokens;
    QString m_activationToken;
    bool m_serviceGone = false;
    QEventLoop *m_waiting = nullptr; // the wait under way
};

// The notification of the messages that fall on date (their texts), sent
// through client, then a wait for the user while it can be acted on (see
// waitForResponse). Nothing when no message falls on the date: nothing is
// sent then, and no bus is needed. Throws QuilldayError as send() does.
std::optional<Response> notifyDay(NotificationClient &client, const QStringList &texts, QDate date, QDate today,
                                  const QLocale &locale, std::chrono::milliseconds bound = ResponseWaitBound);

} // namespace qd::notify
