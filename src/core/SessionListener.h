// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a session tells the windows that show it. Each call comes when the
// session's state has changed, in the order of the steps that changed it, so
// that a window shows after a failed step just what it showed before: a
// reading that fails tells what it left (an empty list, the settings applied
// before the bad value) before its error goes on to the caller.
#include "DayMessages.h"
#include "PrefsFile.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace qd {

class SessionListener {
public:
    virtual ~SessionListener() = default;

    // The calendar's date moved; its messages are read next.
    virtual void dateChanged(QDate date) { Q_UNUSED(date); }
    // The message file was read and evaluated for the calendar's date, or
    // its reading failed and nothing is listed.
    virtual void messagesRead(const DayMessages &day) { Q_UNUSED(day); }
    // A move of the calendar is complete: the day's counts stand.
    virtual void dayCounted(const DayMessages &day) { Q_UNUSED(day); }
    // The preferences were read: the settings as the file left them, also
    // those applied before a value that does not convert; the appearance
    // among them is the session's from now on.
    virtual void prefsRead(const PrefsState &state) { Q_UNUSED(state); }
    // The appearance changed (a chooser, Reset, a scheme); the preferences'
    // own come with prefsRead.
    virtual void appearanceChanged(const Appearance &appearance) { Q_UNUSED(appearance); }
    virtual void jotterRead(const QString &text) { Q_UNUSED(text); }
    // The names of the colour schemes, after every reading of the scheme file.
    virtual void schemesRead(const QStringList &names) { Q_UNUSED(names); }
    // The start-up's step that spreads the appearance over every control;
    // the session has nothing to do for it.
    virtual void appearanceToSpread() {}
    // An edit of a message was saved on this raw line, and the day read again.
    virtual void messageStored(int rawLine) { Q_UNUSED(rawLine); }
    // What a sync of the sync file has to tell the user (lines it removed, a
    // conflict, events that stay out, why it could not run), once each.
    virtual void syncTold(const QString &text) { Q_UNUSED(text); }
};

} // namespace qd
