// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalDavServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace qd::testing {

namespace {

// flush() belongs to the result: write() may only fill QFile's buffer, and a full disk then shows
// up first when the buffer goes out. An empty text counts as written, since write() returns 0 for
// it.
bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0 && f.flush();
}

// A value of vdirsyncer's configuration: a JSON string.
QString quoted(const QString &text)
{
    // The text travels as the only element of an array, whose brackets are then cut off: a"b
    // becomes ["a\"b"], and mid(1, size - 2) leaves "a\"b" with its quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Debian's tools first: another Python on PATH lacks Debian's modules.
QString installed(const QString &name)
{
    // The system folders are searched alone first, PATH only when they have nothing. The result is
    // empty when neither search finds the name.
    const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(name) : system;
}

// The child leads a process group of its own, so that ending the group ends
// whatever it started, and ends when this program does, even by a crash.
void ownGroupEndingWithUs(QProcess &process)
{
    // Taken before the fork, for the child to compare with getppid(): the death signal covers only
    // a parent that ends after prctl() was called, so an earlier end has to be noticed by hand.
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127); // this program ended before the modifier ran
    });
}

// Asks the whole group to end with SIGTERM, gives the leader the bound to do so, and then uses
// SIGKILL. The negative number is what makes kill() address the group and not just the leader.
void endGroup(QProcess &process, std::chrono::milliseconds bound)
{
    // Kept in a variable because processId() falls back to 0 once the process has ended, while the
    // last kill() below still needs the number. With 0, kill() would signal this program's own
    // group, hence the early return.
    const qint64 leader = process.processId();
    if (leader <= 0)
        return;
    if (process.state() != QProcess::NotRunning) {
        ::kill(-pid_t(leader), SIGTERM);
        if (!process.waitForFinished(syncPatience(bound))) {
            ::kill(-pid_t(leader), SIGKILL);
            // Waiting without a bound is possible here because a process cannot catch or ignore
            // SIGKILL.
            process.waitForFinished(-1);
        }
    }
    // Anything the leader left behind in its group. The group's number is
    // not given to another process while a member of it lives.
    ::kill(-pid_t(leader), SIGKILL);
}

const QString PhoneScript = QStringLiteral(CALDAV_PHONE);

// HOME for a run that needs none: a folder that does not exist.
const QString NoHome = QStringLiteral("/nonexistent");

// Turns the phone script's output into events. A failed run or output that is no array gives
// nullopt, while an empty array gives an empty list, so "no events" and "could not list" stay
// apart. A key that is absent or not a string becomes an empty string. The reason goes to `why`,
// which may be null.
std::optional<QList<CalDavEvent>> eventsFromJson(const ToolOutput &run, QString *why)
{
    const auto fail = [why](const QString &text) -> std::optional<QList<CalDavEvent>> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (!run.ok())
        return fail(QString::fromUtf8(run.describe()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    // A parse error leaves a null document, which is no array either, so this one check covers
    // broken JSON and valid JSON of another shape. The raw output goes into the message for both.
    if (!doc.isArray())
        return fail(QStringLiteral("not a JSON array (%1): %2").arg(error.errorString(), QString::fromUtf8(run.out)));
    QList<CalDavEvent> events;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject o = value.toObject();
        events.append({o.value("uid").toString(), o.value("summary").toString(), o.value("dtstart").toString(),
                       o.value("rrule").toString(), o.value("href").toString(), o.value("ics").toString()});
    }
    return events;
}

} // namespace

// Gives both streams in full, since a tool may explain its failure on either. The text in brackets
// appears for a run that did not start, did not end in time or crashed, where the exit code alone
// says little.
QByteArray ToolOutput::describe() const
{
    QByteArray text = "exit code " + QByteArray::number(code);
    if (!failure.isEmpty())
        text += " (" + failure.toUtf8() + ')';
    return text + "\n--- standard output:\n" + out + "\n--- standard error:\n" + err;
}

// Starts from the environment of this program, so PATH stays, and then replaces what would let the
// user's own settings into a run: home and XDG folders, tool configuration, Python paths and
// proxies. The home folder is made on the way, except for NoHome, which has to stay absent.
QProcessEnvironment toolEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (home != NoHome)
        QDir().mkpath(home);
    env.insert("HOME", home); // also keeps the user's ~/.netrc from the phone's requests
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath(".config"));
    env.insert("XDG_DATA_HOME", QDir(home).filePath(".local/share"));
    env.insert("XDG_CACHE_HOME", QDir(home).filePath(".cache"));
    for (const char *name : {"VDIRSYNCER_CONFIG", "RADICALE_CONFIG", "PYTHONPATH", "PYTHONHOME", "http_proxy",
                             "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "REQUESTS_CA_BUNDLE"})
        env.remove(name);
    env.insert("NO_PROXY", "127.0.0.1,localhost");
    env.insert("no_proxy", "127.0.0.1,localhost");
    // Python leaves out the user's own site-packages, so the installed modules are the ones in
    // use.
    env.insert("PYTHONNOUSERSITE", "1");
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    // Keeps the tools' messages untranslated and in UTF-8: changesOf() matches vdirsyncer's
    // English wording, and the output is decoded as UTF-8.
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

// Runs a program to its end or to the bound and collects what it printed. The exit code is filled
// in only after a normal exit; a program that did not start, ran too long or crashed sets
// `failure` instead. The bound goes through syncPatience(), and so does the time allowed for
// starting.
ToolOutput runInOwnGroup(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                         const QByteArray &input, std::chrono::milliseconds bound)
{
    ToolOutput r;
    QProcess p;
    p.setProcessEnvironment(env);
    ownGroupEndingWithUs(p);
    p.start(program, arguments);
    if (!p.waitForStarted(syncPatience(30s))) {
        r.failure = QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
        return r;
    }
    if (!input.isEmpty())
        p.write(input);
    // Closes standard input once the pending input is written, also when there was none. A tool
    // that reads to the end of its input, or asks a question nobody answers, then meets the end of
    // file and does not wait until the bound.
    p.closeWriteChannel();
    const QDeadlineTimer deadline(syncPatience(bound));
    // waitForFinished() can return false before the time is up, so the state and the deadline
    // decide, not its result. The minimum of 1 ms covers a deadline that runs out between the
    // check and the call.
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        p.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())));
    if (p.state() != QProcess::NotRunning) {
        r.failure = QStringLiteral("did not end within %1 s").arg(syncPatience(bound) / 1000);
        endGroup(p, 10s);
    } else {
        endGroup(p, 10s);
        if (p.exitStatus() == QProcess::NormalExit)
            r.code = p.exitCode();
        else
            r.failure = QStringLiteral("crashed");
    }
    // Read after both branches, so a run that was ended for taking too long still shows what it
    // had printed by then.
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString CalDavEvent::line() const { return QStringList{uid, summary, dtstart, rrule}.join(QStringLiteral(" | ")); }

// For tests that need no failure handling of their own. qFail() records the failure but does not
// leave the calling test function, which goes on with an empty list; a caller that wants to handle
// the failure uses list().
QList<CalDavEvent> CalDavPhone::events() const
{
    QString why;
    const std::optional<QList<CalDavEvent>> events = list(&why);
    if (!events)
        QTest::qFail(qPrintable(QStringLiteral("the phone cannot list the calendar: ") + why), __FILE__, __LINE__);
    return events.value_or(QList<CalDavEvent>());
}

QStringList CalDavPhone::summaries() const
{
    QStringList out;
    for (const CalDavEvent &e : events())
        out << e.summary;
    // Sorted, so that a comparison does not depend on the order in which the server lists the
    // events.
    out.sort();
    return out;
}

// Leaves the UID out, unlike line(), so that two lists with the same events under different UIDs
// compare equal. Equal events stay as repeated lines, so a duplicate still shows.
QStringList contentsOf(const QList<CalDavEvent> &events)
{
    QStringList lines;
    for (const CalDavEvent &e : events)
        lines << QStringList{e.summary, e.dtstart, e.rrule}.join(QStringLiteral(" | "));
    lines.sort();
    return lines;
}

// --- a case of a sync test ------------------------------------------------

bool CalDavCase::makeFolders()
{
    // Replacing the pointer deletes the folder of an earlier case with all its contents, so each
    // case begins with empty folders.
    m_tmp = std::make_unique<QTemporaryDir>();
    if (!m_tmp->isValid())
        return false;
    for (const char *dir : {"config", "data", "work", "phone", "vdirsyncer"}) {
        if (!QDir(m_tmp->path()).mkpath(QString::fromLatin1(dir)))
            return false;
    }
    return true;
}

void CalDavCase::endCalDav()
{
    // The log has to be printed before the resets below, as it is read through m_server. It is
    // shown only for a failed test, to keep the output of passing ones short.
    if (QTest::currentTestFailed() && m_server)
        qInfo().noquote() << "The server's log:\n" << m_server->log();
    // The clients go before the server, whose destructor stops the process.
    m_phone.reset();
    m_vdirsyncer.reset();
    m_server.reset();
}

// --- the server -----------------------------------------------------------

CalDavServer::CalDavServer(const QString &root) : m_root(root) {}

CalDavServer::~CalDavServer() { stop(); }

QString CalDavServer::path(const QString &name) const { return QDir(m_root).filePath(name); }

// m_port gets its value at the end of a successful start(), so the address is of use only after
// that.
QString CalDavServer::url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

// Finding python3 is not enough: the candidate must really import the caldav module. The result,
// even an empty one, is kept for the life of the program, so the import is tried once and later
// calls cost nothing.
QString CalDavServer::python()
{
    static const QString found = [] {
        const QString candidate = installed(QStringLiteral("python3"));
        if (candidate.isEmpty())
            return QString();
        const ToolOutput r = runInOwnGroup(candidate, {QStringLiteral("-c"), QStringLiteral("import caldav")},
                                           toolEnvironment(NoHome), {}, 60s);
        return r.ok() ? candidate : QString();
    }();
    return found;
}

// Returns an empty text on success, else the reason. *cannotRun is left true when a tool is
// missing or the process does not start, and false when a started server stops early or gives no
// answer, so the caller can tell a skip from a failure. Returns only once the server has answered
// a request.
QString CalDavServer::start(bool *cannotRun)
{
    *cannotRun = true;
    const QString radicale = installed(QStringLiteral("radicale"));
    if (radicale.isEmpty())
        return QStringLiteral("Radicale is not installed (package radicale; scripts/setup.sh installs it)");
    if (python().isEmpty())
        return QStringLiteral(
            "no python3 with the caldav module (package python3-caldav; scripts/setup.sh installs it)");
    if (isRunning())
        return QStringLiteral("the server runs already");
    *cannotRun = false;

    // On a later start the folders are there already, which mkpath() counts as success. The stored
    // calendars stay, and as m_port then holds the earlier port, their addresses stay the same
    // too.
    if (!QDir().mkpath(path(QStringLiteral("storage"))) || !QDir().mkpath(path(QStringLiteral("home"))))
        return QStringLiteral("cannot make folders in %1").arg(m_root);
    // Port 0 the first time: the system chooses a free one, which the log
    // names. No rights file: with auth type none every request may do all.
    const bool written = writeText(path(QStringLiteral("radicale.conf")), QStringLiteral("[server]\n"
                                                                                         "hosts = 127.0.0.1:%1\n"
                                                                                         "[auth]\n"
                                                                                         "type = none\n"
                                                                                         "[storage]\n"
                                                                                         "filesystem_folder = %2\n"
                                                                                         "[web]\n"
                                                                                         "type = none\n"
                                                                                         "[logging]\n"
                                                                                         "level = info\n"
                                                                                         "mask_passwords = True\n")
                                                                              .arg(m_port)
                                                                              .arg(path(QStringLiteral("storage"))));
    if (!written)
        return QStringLiteral("cannot write %1").arg(path(QStringLiteral("radicale.conf")));

    const QString logFile = path(QStringLiteral("radicale.log"));
    // The log is appended to, so it may still name the port of an earlier start. With 800 bytes
    // there before this start, the search below begins at byte 800; for a file not yet made the
    // size is 0.
    const qint64 logStart = QFileInfo(logFile).size();
    m_process.setProcessEnvironment(toolEnvironment(path(QStringLiteral("home"))));
    m_process.setStandardOutputFile(logFile, QIODevice::Append);
    m_process.setStandardErrorFile(logFile, QIODevice::Append);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Must come before start(), because the modifier runs in the child between fork and exec.
    ownGroupEndingWithUs(m_process);
    m_process.start(radicale, {QStringLiteral("--config"), path(QStringLiteral("radicale.conf"))});
    if (!m_process.waitForStarted(syncPatience(30s))) {
        *cannotRun = true;
        return QStringLiteral("Radicale does not start: ") + m_process.errorString();
    }

    // Ready when this start's log names the port and a request gets an answer.
    static const QRegularExpression listening(QStringLiteral("Listening on '\\[?127\\.0\\.0\\.1\\]?:(\\d+)'"));
    const QDeadlineTimer deadline(syncPatience(60s));
    quint16 port = 0;
    bool answered = false;
    // Ends in one of three ways: an answer came, the process ended, or the time is up. The checks
    // after the loop tell them apart.
    while (!answered && isRunning() && !deadline.hasExpired()) {
        // 0 means that the log has not named the port yet. The part from logStart is read anew in
        // each round until it does; after that only the connection is tried.
        if (port == 0) {
            QFile f(logFile);
            if (f.open(QIODevice::ReadOnly) && f.seek(logStart)) {
                const QRegularExpressionMatch m = listening.match(QString::fromUtf8(f.readAll()));
                if (m.hasMatch())
                    port = quint16(m.captured(1).toUInt());
            }
        }
        if (port != 0) {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (socket.waitForConnected(syncPatience(5s))) {
                // A bare request is enough, since any status line counts as an answer. An open
                // port alone would not show that requests are being handled.
                socket.write("OPTIONS / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
                const QDeadlineTimer reply(syncPatience(10s));
                // Waits for a whole line, because the reply may come in pieces. A connection
                // closed by the server or the reply deadline also ends the wait, and without a
                // line the next round connects afresh.
                while (!socket.canReadLine() && socket.state() == QAbstractSocket::ConnectedState && !reply.hasExpired())
                    socket.waitForReadyRead(int(std::max<qint64>(1, reply.remainingTime())));
                answered = socket.readLine().startsWith("HTTP/1.");
            }
        }
        // qWait() runs the event loop during the pause, which lets QProcess notice that the server
        // has ended. A plain sleep would not.
        if (!answered)
            QTest::qWait(50);
    }
    // Checked before `answered`: a server that answered and then ended is a failed start as well.
    if (!isRunning())
        return QStringLiteral("Radicale stopped:\n") + log();
    if (!answered) {
        // A failed start must not leave a process behind. Stopping first also lets the log in the
        // message include what the server wrote while ending.
        stop();
        return QStringLiteral("Radicale did not answer within %1 s:\n").arg(syncPatience(60s) / 1000) + log();
    }
    // Stored only now, so a failed start leaves the previous port in place. The next start writes
    // this number into the configuration and asks for the same port again.
    m_port = port;
    return {};
}

// May be called without a running server, for instance by the destructor after an explicit stop():
// endGroup() returns at once when there is no process number.
void CalDavServer::stop() { endGroup(m_process, 30s); }

// Holds the output of every start of this server folder, since each one appends. A log that cannot
// be opened gives an empty text.
QString CalDavServer::log() const
{
    QFile f(path(QStringLiteral("radicale.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the calendar through the same script the phone uses. Needs a started server, and `why`
// must point to a string, as it is written without a null check.
QString CalDavServer::makeCalendar(const QString &name, QString *why)
{
    const QString calendar = calendarUrl(name);
    const ToolOutput r = runInOwnGroup(python(),
                                       {PhoneScript, QStringLiteral("--calendar"), calendar, QStringLiteral("--user"),
                                        User, QStringLiteral("--password"), Password, QStringLiteral("mkcalendar"),
                                        QStringLiteral("--name"), name},
                                       toolEnvironment(path(QStringLiteral("home"))), {}, 120s);
    // A good exit code does not suffice: the script must also print the expected address. A
    // calendar made elsewhere would otherwise go unnoticed until later requests to
    // calendarUrl(name) failed.
    if (!r.ok() || r.out.trimmed() != calendar.toUtf8()) {
        *why = QStringLiteral("the calendar %1 was not made: %2").arg(calendar, QString::fromUtf8(r.describe()));
        return {};
    }
    return calendar;
}

// --- the phone ------------------------------------------------------------

CalDavPhone::CalDavPhone(const QString &calendarUrl, const QString &home) : m_calendarUrl(calendarUrl), m_home(home) {}

// The options for calendar and login come before the subcommand, so callers pass just the
// subcommand and its own arguments. `input` reaches the script's standard input.
ToolOutput CalDavPhone::run(const QStringList &arguments, const QByteArray &input) const
{
    return runInOwnGroup(CalDavServer::python(),
                         QStringList{PhoneScript, QStringLiteral("--calendar"), m_calendarUrl, QStringLiteral("--user"),
                                     CalDavServer::User, QStringLiteral("--password"), CalDavServer::Password} +
                             arguments,
                         toolEnvironment(m_home), input, 120s);
}

// An empty rule or UID leaves its option out entirely. Returns what the script printed, without
// the line end, or an empty text on failure, with the reason in `why` if that is not null.
QString CalDavPhone::add(const QString &summary, QDate start, const QString &rrule, const QString &uid, QString *why) const
{
    QStringList args{QStringLiteral("add"), QStringLiteral("--summary"), summary, QStringLiteral("--dtstart"),
                     start.toString(Qt::ISODate)};
    if (!rrule.isEmpty())
        args << QStringLiteral("--rrule") << rrule;
    if (!uid.isEmpty())
        args << QStringLiteral("--uid") << uid;
    const ToolOutput r = run(args);
    if (!r.ok()) {
        if (why)
            *why = QString::fromUtf8(r.describe());
        return {};
    }
    return QString::fromUtf8(r.out).trimmed();
}

// Fields of `change` that are unset add no option, so a change with only a summary X runs as:
// change UID --summary X.
ToolOutput CalDavPhone::change(const QString &uid, const Change &change) const
{
    QStringList args{QStringLiteral("change"), uid};
    if (change.summary)
        args << QStringLiteral("--summary") << *change.summary;
    if (change.start)
        args << QStringLiteral("--dtstart") << change.start->toString(Qt::ISODate);
    // Three cases: an unset rule adds nothing, a rule set to an empty text asks for its removal,
    // and any other text replaces it. The empty case has to be tested first, or it would be passed
    // on as --rrule with an empty value.
    if (change.rrule && change.rrule->isEmpty())
        args << QStringLiteral("--no-rrule");
    else if (change.rrule)
        args << QStringLiteral("--rrule") << *change.rrule;
    return run(args);
}

ToolOutput CalDavPhone::remove(const QString &uid) const { return run({QStringLiteral("delete"), uid}); }

// The event goes in as raw bytes on standard input, so line ends and encoding reach the script
// exactly as the test wrote them.
ToolOutput CalDavPhone::put(const QByteArray &ics) const { return run({QStringLiteral("put")}, ics); }

std::optional<QList<CalDavEvent>> CalDavPhone::list(QString *why) const
{
    return eventsFromJson(run({QStringLiteral("list")}), why);
}

// Reads a calendar file with the same script and the same parsing as list(), so the two results
// can be compared directly. Needs neither a server nor a home folder.
std::optional<QList<CalDavEvent>> CalDavPhone::readFile(const QString &file, QString *why)
{
    return eventsFromJson(runInOwnGroup(CalDavServer::python(), {PhoneScript, QStringLiteral("file"), file},
                                        toolEnvironment(NoHome), {}, 60s),
                          why);
}

// --- vdirsyncer -----------------------------------------------------------

Vdirsyncer::Vdirsyncer(const QString &root) : m_root(root) {}

QString Vdirsyncer::program() { return installed(QStringLiteral("vdirsyncer")); }

QString Vdirsyncer::configPath() const { return QDir(m_root).filePath(QStringLiteral("vdirsyncer.conf")); }

// Writes the configuration anew and returns an empty text on success. The conflict rule goes in as
// given, so the caller passes a complete value with any quotes it needs; paths, address and login
// go through quoted(). Passing all values in one arg() call matters: they are replaced in a single
// pass, so a password such as a%2b is not taken for a placeholder.
QString Vdirsyncer::configure(const QString &file, const QString &calendarUrl, const QString &conflictResolution,
                              const QString &password)
{
    // vdirsyncer remembers the last synced state here. Configuring again does not empty the
    // folder, so the next sync still goes by what was synced before.
    const QString status = QDir(m_root).filePath(QStringLiteral("status"));
    if (!QDir().mkpath(status))
        return QStringLiteral("cannot make %1").arg(status);
    // collections = null: the pair is this one file and this one calendar,
    // nothing is discovered or created beyond them.
    const QString text = QStringLiteral("[general]\n"
                                        "status_path = %1\n"
                                        "\n"
                                        "[pair quillday]\n"
                                        "a = \"file\"\n"
                                        "b = \"server\"\n"
                                        "collections = null\n"
                                        "conflict_resolution = %2\n"
                                        "\n"
                                        "[storage file]\n"
                                        "type = \"singlefile\"\n"
                                        "path = %3\n"
                                        "\n"
                                        "[storage server]\n"
                                        "type = \"caldav\"\n"
                                        "url = %4\n"
                                        "username = %5\n"
                                        "password = %6\n")
                             .arg(quoted(status + QLatin1Char('/')), conflictResolution, quoted(file),
                                  quoted(calendarUrl), quoted(CalDavServer::User), quoted(password));
    return writeText(configPath(), text) ? QString() : QStringLiteral("cannot write %1").arg(configPath());
}

// `answers` is what a prompt will read from standard input. Names the configuration explicitly and
// uses a home below m_root, so the user's own vdirsyncer setup plays no part.
ToolOutput Vdirsyncer::run(const QStringList &arguments, const QByteArray &answers) const
{
    return runInOwnGroup(program(), QStringList{QStringLiteral("-c"), configPath()} + arguments,
                         toolEnvironment(QDir(m_root).filePath(QStringLiteral("home"))), answers, 180s);
}

// Reduces a sync's output to one short line per action: "Copying (uploading) item abc to server"
// becomes "added abc to server", and "Deleting item abc from file" becomes "deleted abc from
// file". Lines of any other form are passed over, so an empty list means that no action was
// reported.
QStringList Vdirsyncer::changesOf(const ToolOutput &sync)
{
    // vdirsyncer's own report of each action, one line each:
    // "Copying (uploading) item UID to file", "Copying (updating) item UID
    // to server", "Deleting item UID from file".
    static const QRegularExpression action(
        QStringLiteral("^(?:Copying \\((uploading|updating)\\) item (\\S+) to|Deleting item (\\S+) from) (\\S+)$"),
        QRegularExpression::MultilineOption);
    QStringList changes;
    // Both streams are searched, so the result does not depend on which of them carries the
    // report.
    for (const QByteArray &output : {sync.out, sync.err}) {
        auto it = action.globalMatch(QString::fromUtf8(output));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Group 4, the storage, is filled for every match. Groups 1 and 2 belong to a copy and
            // group 3 to a deletion, so the last branch below, where group 1 is empty, takes the
            // UID from group 3.
            const QString storage = m.captured(4);
            if (m.captured(1) == QLatin1String("uploading"))
                changes << QStringLiteral("added %1 to %2").arg(m.captured(2), storage);
            else if (m.captured(1) == QLatin1String("updating"))
                changes << QStringLiteral("changed %1 in %2").arg(m.captured(2), storage);
            else
                changes << QStringLiteral("deleted %1 from %2").arg(m.captured(3), storage);
        }
    }
    // Sorted, so that a test can compare the whole list whatever order the actions ran in.
    changes.sort();
    return changes;
}

} // namespace qd::testing
