// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the desktop notification of a day says: its summary, body, actions
// and hints, made from the texts of the messages that fall on the day. A
// plain function of its inputs; sending it is NotificationClient's. Qt Core
// only.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qd::notify {

// A long day is shortened so that the body stays a few lines: up to this
// many texts show whole; more show as the first ones and "and N more" in
// the last line, so that a line never stands for a single text.
inline constexpr int MaxBodyLines = 5;
// A text longer than this many characters is cut at a character boundary
// and ends in "…": the popup shows the day at a glance, the window the rest.
inline constexpr int MaxTextLength = 100;

// The key of the action a click on the notification itself invokes.
inline const QString DefaultActionKey = QStringLiteral("default");

// The arguments of org.freedesktop.Notifications.Notify, but the body kept
// as plain lines: whether it goes as markup depends on the service.
struct Notification {
    QString appName;
    QString icon;
    QString summary;
    QStringList bodyLines;
    QStringList actions; // key, label, key, label...
    QVariantMap hints;
    int expireTimeout = -1; // the service's own default
};

// The notification for the texts of the messages that fall on date; nothing
// when there are none. The summary counts them: "3 messages for today",
// "1 message for today", for a date other than today "2 messages for
// Tuesday 22 December" (the year added when it is not today's), the count
// and the names in locale's forms. Each text is one body line (a line end
// or other control character in it becomes a blank).
std::optional<Notification> dayNotification(const QStringList &texts, QDate date, QDate today, const QLocale &locale);

// The body as it is sent: the lines joined with line ends, and with &, <
// and > escaped when the service reads the body as markup, so that "<b>"
// and "&" show as typed.
QString bodyText(const Notification &notification, bool serviceReadsMarkup);

} // namespace qd::notify
