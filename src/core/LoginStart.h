// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The login start (/P /QNM) decided before any widget exists. Quillday is
// started at every login; on most days it then quits at once. When the
// normal start-up would end by an option having shown nothing and written
// nothing, the program can quit before it loads the windowing system at all.
#include "CommandLine.h"
#include "DateForms.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <future>

namespace qd {

// True when a start with these options in the data folder dir would end by
// /P or /QNM during its start-up with no box shown and no file written. It
// runs the start-up's own steps as a dry run (StartupSequence.h): every data
// file exists and reads without an error, no running Quillday holds the
// folder, and an option applies for today. In every other case (a file to
// create, an error to show, a lock, an option that does not apply, no option
// at all) it is false and the normal start-up runs. Never writes anything.
bool loginStartEnds(const QString &dir, const StartOptions &options, const QDateTime &now, const DateForms &forms);

// What a login start shows, decided by the same dry run: nothing (an option
// ends it), the window, or, when something is due and the preferences ask
// for it (LoginShows), today's notification in the window's place or beside
// it. The notification is chosen only where the dry run could decide: every
// file read without an error, no lock, some option given; in every other
// case the window opens, as loginStartEnds says.
struct LoginStartPlan {
    enum class Shows { Nothing, Window, Notification, WindowAndNotification };
    Shows shows = Shows::Window;
    QStringList dueTexts; // today's texts and notices, for the notification
};
LoginStartPlan planLoginStart(const QString &dir, const StartOptions &options, const QDateTime &now,
                              const DateForms &forms);

// A login start that showed only the notification is this day's start for
// /P: the preferences file is written as a quit of the window that changed
// nothing writes it, with this run's counter, the moment now and today's
// date, every setting as the file holds it. Not while a Quillday holds the
// folder: its own quit counts then. (The window's lock is not taken: the
// file is replaced whole, and a window that starts meanwhile writes its own
// at its quit.) Throws QuilldayError when the file
// cannot be read or written.
// Returns whether it wrote the file.
bool countLoginStart(const QString &dir, const QDateTime &now, const DateForms &forms);

// countLoginStart on a thread of its own, begun at once, beside the send of
// the notification: the login start then takes hardly longer than
// `--notify`. Should the notification not go out after all, undo() puts the
// file back as it was, so that the window's start that follows in its place
// is not ended by /P.
class LoginStartCount {
public:
    LoginStartCount(const QString &dir, const QDateTime &now, const DateForms &forms);
    ~LoginStartCount();
    LoginStartCount(const LoginStartCount &) = delete;
    LoginStartCount &operator=(const LoginStartCount &) = delete;

    // Waits for the count; throws what it threw (once).
    void finish();
    // Waits for the count and puts back the file it replaced. Throws
    // QuilldayError when that cannot be written.
    void undo();

private:
    QString m_path;
    QByteArray m_before;
    std::future<bool> m_count;
    bool m_written = false;
};

} // namespace qd
