// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CalDAV calendar of the test's own, reached through the real engines of a
// user's sync: a private Radicale server on 127.0.0.1 (`CalDavServer`),
// vdirsyncer keeping an iCalendar file in step with one of its calendars
// (`Vdirsyncer`), and a phone (`CalDavPhone`: python3-caldav through
// tests/sync/caldav_phone.py) that adds, changes and deletes events on the
// server directly and lists what it holds.
//
// Every process runs in a process group of its own that ends with its owner,
// or with the test program should it crash. None reads the user's files
// (HOME and the XDG folders point into the test's folder, proxies are unset)
// or talks to anything but 127.0.0.1. Qt Core, Qt Network and Qt Test.
#include "Patience.h"
#include "TestMain.h"

#include <QDate>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace qd::testing {

// The longest a step of the harness waits for a server or a tool: generous
// for an ordinary machine, stretched by the suite's time factor.
inline int syncPatience(std::chrono::milliseconds base) { return patience(base); }

// What a tool did: its exit code (-1: it crashed, did not start or did not
// end in time, for the reason in failure) and its output.
struct ToolOutput {
    int code = -1;
    QByteArray out;
    QByteArray err;
    QString failure;

    bool ok() const { return code == 0; }
    // Everything about the run, for a failing check to show.
    QByteArray describe() const;
};

// The environment of every tool the harness starts: HOME and the XDG
// folders in home, no proxy, Debian's Python without the user's packages.
QProcessEnvironment toolEnvironment(const QString &home);

// Runs program in a process group of its own, with input on its standard
// input (then closed: a tool that asks a question reads its end instead of
// waiting); past the bound the whole group is killed.
ToolOutput runInOwnGroup(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                         const QByteArray &input, std::chrono::milliseconds bound);

// One event as a calendar holds it: the values of DTSTART and RRULE as
// written there ("" when absent), the SUMMARY's text unescaped, the event's
// own lines unfolded in ics, and on a server the resource's address.
struct CalDavEvent {
    QString uid;
    QString summary;
    QString dtstart;
    QString rrule;
    QString href;
    QString ics;

    // "UID | SUMMARY | DTSTART | RRULE": what a check compares.
    QString line() const;
};

class CalDavServer {
public:
    // The account on the server. Its password is never checked (auth type
    // none): vdirsyncer and the phone send one as a user's setup would.
    static inline const QString User = QStringLiteral("quillday");
    static inline const QString Password = QStringLiteral("not-checked");

    // root: a folder of the test's own for the server's settings, storage
    // and log.
    explicit CalDavServer(const QString &root);
    ~CalDavServer();
    CalDavServer(const CalDavServer &) = delete;
    CalDavServer &operator=(const CalDavServer &) = delete;

    // Starts the server and waits until it answers; the first start lets
    // the system choose a free port, a start after stop() takes the same
    // port and storage again. Empty when it answers; else why not, and
    // cannotRun tells whether that is this machine's lack (Radicale or
    // python3-caldav not installed) rather than a fault.
    QString start(bool *cannotRun);
    // Ends the server's process group and waits for its end.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    quint16 port() const { return m_port; }
    QString url() const; // http://127.0.0.1:PORT/
    QString calendarUrl(const QString &name) const { return url() + User + QLatin1Char('/') + name + QLatin1Char('/'); }
    // Makes the calendar collection name (MKCALENDAR, through the phone's
    // client); its URL, or empty with why.
    QString makeCalendar(const QString &name, QString *why);
    // What the server logged so far: shown when a check fails.
    QString log() const;
    // Debian's Python with python3-caldav, for the phone; empty if none.
    static QString python();

private:
    QString path(const QString &name) const;

    QString m_root;
    quint16 m_port = 0;
    QProcess m_process;
};

// A second client of one calendar, writing to the server as a phone would.
class CalDavPhone {
public:
    // home: a folder of the test's own for the client's HOME.
    CalDavPhone(const QString &calendarUrl, const QString &home);

    // Adds an all-day event (repeating by rrule when given); its UID (one of
    // the phone's making when uid is empty), or empty with why.
    QString add(const QString &summary, QDate start, const QString &rrule = {}, const QString &uid = {},
                QString *why = nullptr) const;
    // Changes the fields given and nothing else, as a phone's editor does
    // (new DTSTAMP and LAST-MODIFIED, SEQUENCE one higher).
    struct Change {
        std::optional<QString> summary;
        std::optional<QDate> start;
        std::optional<QString> rrule; // empty: the rule removed
    };
    ToolOutput change(const QString &uid, const Change &change) const;
    ToolOutput remove(const QString &uid) const;
    // Stores an iCalendar object as given: added, or replacing its UID's.
    ToolOutput put(const QByteArray &ics) const;
    // What the calendar holds, sorted by UID; nullopt with why when the
    // server did not answer.
    std::optional<QList<CalDavEvent>> list(QString *why = nullptr) const;
    // What an iCalendar file holds, read the same way.
    static std::optional<QList<CalDavEvent>> readFile(const QString &file, QString *why = nullptr);
    // What the calendar holds, as list() gives it; a server that does not
    // answer fails the test.
    QList<CalDavEvent> events() const;
    // The summaries of what the calendar holds, sorted: what a check of its
    // texts compares. A server that does not answer fails the test.
    QStringList summaries() const;

private:
    ToolOutput run(const QStringList &arguments, const QByteArray &input = {}) const;

    QString m_calendarUrl;
    QString m_home;
};

// vdirsyncer with a configuration of the test's own: one pair, "quillday",
// of a singlefile storage "file" on an iCalendar file and a caldav storage
// "server" on one calendar.
class Vdirsyncer {
public:
    // Values of conflict_resolution, as the configuration writes them.
    static inline const QString FileWins = QStringLiteral("\"a wins\"");
    static inline const QString ServerWins = QStringLiteral("\"b wins\"");
    static inline const QString NoResolution = QStringLiteral("null");

    // root: a folder of the test's own for the configuration, the status
    // folder and vdirsyncer's HOME.
    explicit Vdirsyncer(const QString &root);

    // The installed vdirsyncer; empty if none.
    static QString program();
    // Writes the configuration; empty, or why not.
    QString configure(const QString &file, const QString &calendarUrl, const QString &conflictResolution = FileWins,
                      const QString &password = CalDavServer::Password);
    QString configPath() const;

    // One run: answers go to its standard input, which is then closed, so a
    // question it asks ("Should vdirsyncer attempt to create it?") gets
    // them or its end, never a wait.
    ToolOutput discover(const QByteArray &answers = {}) const { return run({QStringLiteral("discover")}, answers); }
    ToolOutput sync(const QStringList &arguments = {}, const QByteArray &answers = {}) const
    {
        return run(QStringList{QStringLiteral("sync")} + arguments, answers);
    }
    ToolOutput run(const QStringList &arguments, const QByteArray &answers = {}) const;

    // What a sync reports it did, sorted: "added UID to file", "changed UID
    // on server", "deleted UID from file", ...
    static QStringList changesOf(const ToolOutput &sync);

private:
    QString m_root;
};

// "SUMMARY | DTSTART | RRULE" of each event, sorted: what a check of a
// calendar's meaning compares, whatever its UIDs.
QStringList contentsOf(const QList<CalDavEvent> &events);

// What every case of a sync test starts with, taken as a base beside
// QObject: QD_START_CALDAV_CASE() in init() makes a folder of the case's own
// (config, data, work, phone and vdirsyncer in it), starts the server with
// the calendar "reminders", its phone, and a vdirsyncer still to configure;
// endCalDav() in cleanup() shows the server's log after a failure and ends
// them (the folder stays until m_tmp goes).
class CalDavCase {
protected:
    QString path(const QString &name) const { return m_tmp->filePath(name); }
    // The folder and its subfolders; false when one cannot be made.
    bool makeFolders();
    void endCalDav();

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<CalDavServer> m_server;
    std::unique_ptr<Vdirsyncer> m_vdirsyncer;
    std::unique_ptr<CalDavPhone> m_phone;
    QString m_calendar;
};

} // namespace qd::testing

// A run of a tool that must succeed; else everything it said.
#define QD_VERIFY_RUN(run)                                                                                            \
    do {                                                                                                               \
        const qd::testing::ToolOutput &run_ = (run);                                                                   \
        QVERIFY2(run_.ok(), run_.describe().constData());                                                              \
    } while (false)

// In a CalDavCase's init(): the case's folder, server, calendar, phone and
// vdirsyncer, or the case skipped where they cannot be had.
#define QD_START_CALDAV_CASE()                                                                                         \
    do {                                                                                                               \
        QVERIFY(makeFolders());                                                                                        \
        m_server = std::make_unique<qd::testing::CalDavServer>(path(QStringLiteral("server")));                       \
        QD_START_CALDAV(*m_server, m_calendar, QStringLiteral("reminders"));                                           \
        m_phone = std::make_unique<qd::testing::CalDavPhone>(m_calendar, path(QStringLiteral("phone")));              \
        m_vdirsyncer = std::make_unique<qd::testing::Vdirsyncer>(path(QStringLiteral("vdirsyncer")));                 \
    } while (false)

// In a test function: starts server (a CalDavServer) and makes the calendar
// of that name on it, its URL into calendarUrl (a QString). Skips the test
// (77) where Radicale or python3-caldav is not installed, fails it where the
// server does not answer or refuses the calendar.
#define QD_START_CALDAV(server, calendarUrl, name)                                                                    \
    do {                                                                                                               \
        bool cannotRun_ = false;                                                                                       \
        const QString why_ = (server).start(&cannotRun_);                                                              \
        if (cannotRun_)                                                                                                \
            QD_CANNOT_RUN(why_.toUtf8());                                                                              \
        QVERIFY2(why_.isEmpty(), qPrintable(why_));                                                                    \
        QString notMade_;                                                                                              \
        (calendarUrl) = (server).makeCalendar((name), &notMade_);                                                      \
        QVERIFY2(!(calendarUrl).isEmpty(), qPrintable(notMade_));                                                      \
    } while (false)
