// SPDX-License-Identifier: GPL-3.0-or-later
// "quillday --notify [DATE]" as the shell, a timer or the desktop runs it:
// the real program on a private session bus with python3-dbusmock's
// notification service. The exact Notify call for one, many and
// markup-laden messages; nothing sent, and no bus needed, when nothing falls
// on the date; the program waits while the notification can be acted on,
// without the window module, and ends when it is closed or its service
// leaves; "Open Quillday" starts the window as a normal start does; no
// service and no bus are told in one line; usage errors; no file changes.
#include "DataFiles.h"
#include "Isolation.h"
#include "ProcessMaps.h"
#include "ProgramRun.h"
#include "SessionBus.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace qd;
using namespace qd::testing;

namespace {

// The end of the Notify call as the mock logs it: the action list as pairs of key and label, the
// hints, and a timeout of -1, which leaves the time on screen to the service. "default" is the
// action a click on the notification itself invokes.
const QString Tail = QStringLiteral("[\"default\", \"Open Quillday\"] {\"desktop-entry\": \"org.quillday.Quillday\"} -1");

// The 0 after the program's name is the id to replace, so each call asks for a new notification.
// The three strings go to one arg() call, so a "%1" inside a summary or body would not be filled
// in again. The body is expected as sent, with any escaping already in it.
QString callOf(const QString &summary, const QString &body)
{
    return QStringLiteral("Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"%1\" \"%2\" %3").arg(summary, body, Tail);
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row has its own bus and folder.
// The private base supplies the bus and the service, m_bus and m_service. QObject has to stay the
// first base, since moc requires it.
class TestNotifyCommand : public QObject, NotificationBusFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notifyCall_data();
    void notifyCall();
    void nothingDueSendsNothing_data();
    void nothingDueSendsNothing();
    void waitsWithoutTheWindowUntilClosed_data();
    void waitsWithoutTheWindowUntilClosed();
    void serviceLeavingEndsTheWait();
    void endSignalsTakeItOffTheDesktop_data();
    void endSignalsTakeItOffTheDesktop();
    void defaultActionOpensTheWindow_data();
    void defaultActionOpensTheWindow();
    void cannotBeSent_data();
    void cannotBeSent();
    void aRecordInErrorIsToldAndTheRestSent();
    void usageErrors_data();
    void usageErrors();

private:
    // Just a path: init() makes the settings folder but not this one.
    QString dataDir() const { return m_tmp->filePath(QStringLiteral("data")); }
    QString configDir() const { return m_tmp->filePath(QStringLiteral("config")); }
    // The program on the case's bus (or at busAddress), no display.
    ShellRun shell(const QString &busAddress = QString()) const
    {
        ShellRun run;
        run.configHome = configDir();
        run.dataDir = dataDir();
        // A given address wins over the case's bus. With neither, the address is empty, and m_bus
        // is tested first so that a null bus is not read.
        const QString address = busAddress.isEmpty() && m_bus ? m_bus->address() : busAddress;
        // The address is captured by value because the lambda runs when the program is started,
        // after this function has returned.
        run.adjust = [address](QProcessEnvironment &env) {
            // The desktop that runs the tests may have set these two. A leftover would reach the
            // program and upset the row of defaultActionOpensTheWindow() that expects neither.
            env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
            env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
            // Replaces the address inherited from the tester's own session, which would otherwise
            // receive the notifications.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        };
        return run;
    }
    // The data folder and the settings folder as they stand.
    QString folders() const
    {
        // One line per file, its path and its hash, so comparing two of these strings shows a file
        // added, removed or rewritten in either folder, and a failed comparison names it.
        QStringList state;
        for (const QString &dir : {dataDir(), configDir()}) {
            const FolderSnapshot s = FolderSnapshot::take(dir);
            for (const QString &name : s.names())
                state << dir + u'/' + name + u' ' + QString::fromLatin1(s.hash(name));
        }
        return state.join(u'\n');
    }

    // Held by pointer so that each init() can make a fresh folder. It is null while the _data
    // functions run, as Qt Test calls those before init().
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestNotifyCommand::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir().mkpath(configDir()));
    // The bus starts with no notification service on it. The cases that need one add it with
    // QD_START_SERVICE; the "no service" row of cannotBeSent() relies on its absence.
    QD_START_BUS();
}

// Also run after a failed case, so a check that returns early leaves neither bus nor folder
// behind.
void TestNotifyCommand::cleanup()
{
    endBus();
    m_tmp.reset();
}

void TestNotifyCommand::notifyCall_data()
{
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("call");
    // None of these falls on Tuesday 4 March 2031: the 5th is a day late, the weekday is wrong and
    // so is the month. The row that adds them to one matching record must still count 1 message.
    const QList<QByteArray> elsewhere = {record("N05/03/2031", "the day after"), record("WWed", "on Wednesdays"),
                                         record("M4", "all of April")};
    // A "D" record falls on whatever day the test runs, so the rows without a date need no fixed
    // clock. With no date given, the summary says "today".
    QTest::newRow("one, today") << QList<QByteArray>{record("D", "Dentist at 3")} << QStringList{"--notify"}
                                << callOf("1 message for today", "Dentist at 3");
    QTest::newRow("one, on a date") << elsewhere + QList<QByteArray>{record("N04/03/2031", "Dentist at 3")}
                                    << QStringList{"--notify", "2031-03-04"}
                                    << callOf("1 message for Tuesday 4 March 2031", "Dentist at 3");
    // Day before month: 04/03/2031 is 4 March, not 3 April. The row also covers the date joined to
    // the option with "=".
    QTest::newRow("the date as the window shows it")
        << QList<QByteArray>{record("N04/03/2031", "Dentist at 3")} << QStringList{"--notify=04/03/2031"}
        << callOf("1 message for Tuesday 4 March 2031", "Dentist at 3");
    // In file order, every kind that falls on the date; five or more shown as four and the rest counted.
    QTest::newRow("many") << QList<QByteArray>{record("N04/03/2031", "A"), record("D", "B"), record("WTue", "C"),
                                               record("M3", "D"), record("Y04/03/1990", "E"), record("WMon", "never"),
                                               record("N04/03/2031", "F")}
                          << QStringList{"--notify", "2031-03-04"}
                          << callOf("6 messages for Tuesday 4 March 2031", "A\nB\nC\nD\nand 2 more");
    // The day's notices of later dates follow its own texts, as --list prints them.
    QTest::newRow("with a notice") << QList<QByteArray>{record("N07/03/2031", "Dentist" + Sep + "notice=3"), record("D", "B")}
                                   << QStringList{"--notify", "2031-03-04"}
                                   << callOf("2 messages for Tuesday 4 March 2031", "B\nin 3 days: Dentist");
    // The longest list shown in full. Six messages become four and a count, so the body has five
    // lines in both cases.
    QTest::newRow("five show whole") << QList<QByteArray>{record("D", "A"), record("D", "B"), record("D", "C"),
                                                          record("D", "D"), record("D", "E")}
                                     << QStringList{"--notify"} << callOf("5 messages for today", "A\nB\nC\nD\nE");
    // The service reads markup: the texts show as typed.
    QTest::newRow("markup-laden") << QList<QByteArray>{record("D", "<b>bold</b> & <i>"), record("D", "x > y &amp;")}
                                  << QStringList{"--notify"}
                                  << callOf("2 messages for today",
                                                "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;i&gt;\nx &gt; y &amp;amp;");
    // Windows-1252 in the file, UTF-8 on the bus.
    QTest::newRow("the file's character set") << QList<QByteArray>{record("D", "Caf\xe9 \x80 5")}
                                              << QStringList{"--notify"}
                                              << callOf("1 message for today", QStringLiteral("Caf\u00e9 \u20ac 5"));
}

void TestNotifyCommand::notifyCall()
{
    QFETCH(QList<QByteArray>, records);
    QFETCH(QStringList, arguments);
    QFETCH(QString, call);
    // Started without WithActions, so the program ends by itself and can be run to its end in one
    // call.
    QD_START_SERVICE();
    writeMessages(dataDir(), records);
    // Taken after the messages are written, so that only what the program does can make a
    // difference.
    const QString before = folders();

    const ShellResult r = shell()(arguments);
    // The error output is compared before the exit code: the first mismatch ends the case, and the
    // program's own words tell more than a number.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray());
    // The service shows no actions: nothing to wait for once it is sent.
    QCOMPARE(r.code, 0);
    // The whole log is compared, so a second Notify or a call in another order fails too.
    QCOMPARE(m_service->calls(), (QStringList{"GetCapabilities", call}));
    QCOMPARE(folders(), before);
}

void TestNotifyCommand::nothingDueSendsNothing_data()
{
    QTest::addColumn<bool>("withService");
    QTest::newRow("a service") << true;
    QTest::newRow("no bus at all") << false;
}

void TestNotifyCommand::nothingDueSendsNothing()
{
    QFETCH(bool, withService);
    if (withService)
        QD_START_SERVICE();
    // Both records fall on Wednesday 5 March 2031 and neither on the 4th. The same file thus gives
    // nothing for the first run and two messages for the second.
    writeMessages(dataDir(), {record("N05/03/2031", "the day after"), record("WWed", "on Wednesdays")});
    const QString before = folders();
    // A socket path in the temporary folder that nothing listens on. Because it is not empty,
    // shell() uses it instead of the case's bus.
    const QString nowhere = QStringLiteral("unix:path=") + m_tmp->filePath(QStringLiteral("no-bus"));

    const ShellResult r = shell(withService ? QString() : nowhere)({"--notify", "2031-03-04"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.code, 0);
    if (withService) {
        // Not even asked what it shows: the next program's call is the first it sees.
        const ShellResult next = shell()({"--notify", "2031-03-05"});
        QCOMPARE(next.code, 0);
        QCOMPARE(m_service->calls(),
                 (QStringList{"GetCapabilities", callOf("2 messages for Wednesday 5 March 2031", "the day after\non Wednesdays")}));
    }
    QCOMPARE(folders(), before);
}

void TestNotifyCommand::waitsWithoutTheWindowUntilClosed_data()
{
    QTest::addColumn<uint>("reason");
    QTest::newRow("expired") << 1u;
    QTest::newRow("dismissed") << 2u;
}

void TestNotifyCommand::waitsWithoutTheWindowUntilClosed()
{
    QFETCH(uint, reason);
    // WithActions is what makes the program wait. A service without actions would let it end at
    // once, and the signals below would prove nothing.
    QD_START_SERVICE(WithActions);
    writeMessages(dataDir(), {record("D", "Dentist at 3")});
    const QString before = folders();

    // Started and left running, since it ends only after the service's signal further down.
    ShellProcess run = shell().start({"--notify"});
    QVERIFY2(run.process, run.failure.constData());
    // Wait for the call before looking at the mapped files: earlier, the notifications' module
    // might not be loaded yet.
    QVERIFY(m_service->waitForNotifyCalls(1));
    // Sent, and waiting on the user: with the notifications' module, never the window's.
    const QStringList mapped = mappedFiles(run.process->processId());
    QVERIFY2(mapped.filter(QStringLiteral("libquillday-notify")).size() == 1, qPrintable(mapped.join(u'\n')));
    QCOMPARE(windowLibraries(mapped), QStringList());
    QCOMPARE(run.process->state(), QProcess::Running);
    // Another program's notification closing is no answer to this one.
    m_service->emitNotificationClosed(2, reason);

    // The service numbers its notifications from 1, and this program's is the first on a bus of
    // its own.
    m_service->emitNotificationClosed(1, reason);
    const ShellResult r = run.finish();
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // Still a single Notify: the closing must not make the program send again.
    QCOMPARE(m_service->notifyCalls(), QStringList{callOf("1 message for today", "Dentist at 3")});
    QCOMPARE(folders(), before);
}

void TestNotifyCommand::serviceLeavingEndsTheWait()
{
    QD_START_SERVICE(WithActions);
    writeMessages(dataDir(), {record("D", "Dentist at 3")});
    ShellProcess run = shell().start({"--notify"});
    QVERIFY2(run.process, run.failure.constData());
    QVERIFY(m_service->waitForNotifyCalls(1));
    // The service's name goes from the bus, and no NotificationClosed can follow. The program has
    // to notice the loss itself or it would wait for ever.
    m_service->stop();
    const ShellResult r = run.finish();
    QCOMPARE(r.err, QByteArray());
    // The notification did reach the service, so its leaving is no error.
    QCOMPARE(r.code, 0);
}

void TestNotifyCommand::endSignalsTakeItOffTheDesktop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("the end of the session") << int(SIGTERM);
    QTest::newRow("a closed terminal") << int(SIGHUP);
    QTest::newRow("Ctrl-C") << int(SIGINT);
}

void TestNotifyCommand::endSignalsTakeItOffTheDesktop()
{
    QFETCH(int, signal);
    QD_START_SERVICE(WithActions);
    writeMessages(dataDir(), {record("D", "Dentist at 3")});
    ShellProcess run = shell().start({"--notify"});
    QVERIFY2(run.process, run.failure.constData());
    // The signal must come after the Notify call. Sent earlier, it would find nothing on the
    // desktop to take off.
    QVERIFY(m_service->waitForNotifyCalls(1));
    ::kill(pid_t(run.process->processId()), signal);
    const ShellResult r = run.finish();
    QCOMPARE(r.err, QByteArray());
    // A normal exit with 0 shows that the program handled the signal; the default action of all
    // three would have killed it.
    QCOMPARE(r.code, 0);
    // No action is left on the desktop that no one would answer.
    QCOMPARE(m_service->calls().filter(QRegularExpression("^(Notify|CloseNotification) ")),
             (QStringList{callOf("1 message for today", "Dentist at 3"), "CloseNotification 1"}));
}

void TestNotifyCommand::defaultActionOpensTheWindow_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("folderGiven");
    QTest::newRow("with the click's token") << QStringLiteral("token-of-the-click_42") << false;
    QTest::newRow("without a token, on the folder of --data-dir") << QString() << true;
}

// The program is started with --notify and checked to be without the window, then the action is
// invoked and the same process is followed until it has become a normal start. Last, it is ended
// as a session would end it and its files are checked.
void TestNotifyCommand::defaultActionOpensTheWindow()
{
    QFETCH(QString, token);
    QFETCH(bool, folderGiven);
    QD_START_SERVICE(WithActions);
    // A data folder as a first start finds it, but for the messages: the
    // window's start creates the other files.
    writeMessages(dataDir(), {record("D", "Dentist at 3")});
    ShellRun run = shell();
    const QString runtime = m_tmp->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // Owner access alone, as the XDG base directory specification demands of a runtime folder.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The adjustment shell() made is kept and called first. Replacing it outright would lose the
    // bus address and the removal of inherited tokens.
    const auto onBus = run.adjust;
    run.adjust = [onBus, runtime](QProcessEnvironment &env) {
        onBus(env);
        // The window needs a platform to draw on, and the test may run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    };
    QStringList arguments{"--notify", "2031-03-04"};
    // The arguments expected once the window has started. The path is canonical, so a symbolic
    // link in the build path makes no difference, and --notify and its date must be gone.
    QList<QByteArray> windowCommand{QFile::encodeName(QFileInfo(QStringLiteral(QUILLDAY_BINARY)).canonicalFilePath())};
    if (folderGiven) {
        // With the folder cleared here, the option is the one place this test names it, so the
        // window finds it only if --data-dir is handed on.
        run.dataDir.clear();
        arguments << "--data-dir" << dataDir();
        windowCommand << "--data-dir" << QFile::encodeName(dataDir());
    }
    ShellProcess program = run.start(arguments);
    QVERIFY2(program.process, program.failure.constData());
    const qint64 pid = program.process->processId();
    QVERIFY(m_service->waitForNotifyCalls(1));
    // The state before the click, without which finding the window's module later would not show
    // that the action loaded it.
    QCOMPARE(windowLibraries(mappedFiles(pid)), QStringList());
    QCOMPARE(FolderSnapshot::take(dataDir()).names(), QStringList{"QDMFile.Txt"});

    // As a desktop does it: the token for the window first, then the action.
    if (!token.isEmpty())
        m_service->emitActivationToken(1, token);
    m_service->emitActionInvoked(1, QStringLiteral("default"));

    // The window's start: its files made, the folder's lock taken, the
    // handler of the end of the session in place.
    const auto locks = [&] {
        // A folder that does not exist yet gives an empty list, so this can be polled from the
        // start.
        return QDir(runtime + QStringLiteral("/quillday")).entryList({QStringLiteral("*.lock")}, QDir::Files);
    };
    const auto started = [&] {
        // A program that has ended also stops the wait, so a crash is reported at once and not
        // after the full time. The SIGTERM handler is part of the condition because terminate()
        // below would otherwise kill the program before it could save.
        return program.process->state() != QProcess::Running
            || (QFile::exists(QDir(dataDir()).filePath("QDSFile.Txt")) && !locks().isEmpty() && catches(pid, SIGTERM));
    };
    QVERIFY(waitUntil(started, patience(std::chrono::minutes(1))));
    // Tells the two ways out of the wait apart, and shows what the program wrote if it has ended.
    QVERIFY2(program.process->state() == QProcess::Running, program.process->readAllStandardError().constData());
    // The same process, now a normal start: the window's arguments, its module.
    QCOMPARE(program.process->processId(), pid);
    QCOMPARE(procList(pid, "cmdline"), windowCommand);
    const QStringList mapped = mappedFiles(pid);
    QVERIFY2(mapped.filter(QStringLiteral("libquillday-window")).size() == 1, qPrintable(mapped.join(u'\n')));
    const QList<QByteArray> environment = procList(pid, "environ");
    // The token goes out under both names, the first read under Wayland and the second under X11.
    for (const QByteArray &name : {QByteArray("XDG_ACTIVATION_TOKEN="), QByteArray("DESKTOP_STARTUP_ID=")}) {
        QList<QByteArray> given;
        for (const QByteArray &variable : environment) {
            if (variable.startsWith(name))
                given << variable;
        }
        // Comparing lists catches a variable set twice. With a token, each name appears once, as
        // in "XDG_ACTIVATION_TOKEN=token-of-the-click_42"; without one, the name must be absent,
        // not merely empty.
        QCOMPARE(given, token.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{name + token.toUtf8()});
    }

    // It ends as the window does at the end of the session: saved, with 0.
    program.process->terminate();
    const ShellResult r = program.finish();
    QCOMPARE(r.code, 0);
    // The lock taken at the window's start is gone again after a normal end.
    QCOMPARE(locks(), QStringList());
    QCOMPARE(FolderSnapshot::take(dataDir()).names(), (QStringList{"QDJFile.Txt", "QDMFile.Txt", "QDPFile.Txt", "QDSFile.Txt"}));
    // The window's start sends no notification of its own.
    QCOMPARE(m_service->notifyCalls().size(), 1);
}

void TestNotifyCommand::cannotBeSent_data()
{
    // Empty means the case's own bus, "-" no address at all, and anything else is an address. The
    // rows write <tmp> because the temporary folder does not exist yet when they are made.
    QTest::addColumn<QString>("bus");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no service") << QString()
                                << QByteArray("quillday: Could not send the notification: no notification service runs "
                                              "on the session bus (The name org.freedesktop.Notifications was not "
                                              "provided by any .service files)");
    QTest::newRow("no bus at its address") << "unix:path=<tmp>/no-bus"
                                           << QByteArray("quillday: Could not send the notification: no session bus is "
                                                         "reachable (Failed to connect to socket <tmp>/no-bus: No such "
                                                         "file or directory)");
    // No address, no bus in the runtime folder, no display to start one for.
    QTest::newRow("no session bus at all") << "-"
                                           << QByteArray("quillday: Could not send the notification: no session bus is "
                                                         "reachable (Unable to autolaunch a dbus-daemon without a "
                                                         "$DISPLAY for X11)");
}

void TestNotifyCommand::cannotBeSent()
{
    QFETCH(QString, bus);
    QFETCH(QByteArray, line);
    line.replace("<tmp>", QFile::encodeName(m_tmp->path()));
    writeMessages(dataDir(), {record("D", "Dentist at 3")});
    const QString before = folders();
    // The replacement leaves an empty string and "-" unchanged. For "-", the adjustment made here
    // is replaced below, before the program runs.
    ShellRun run = shell(bus.replace(QStringLiteral("<tmp>"), m_tmp->path()));
    if (bus == u"-") {
        // An empty folder of the test's own: libdbus would look for a bus socket in the real one
        // and might find the tester's session.
        const QString runtime = m_tmp->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        run.adjust = [runtime](QProcessEnvironment &env) {
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        };
    }
    const ShellResult r = run({"--notify"});
    QCOMPARE(r.err, line + '\n');
    QCOMPARE(r.out, QByteArray());
    // 1 stands for a notification that failed; usageErrors() expects 2 for a command line that
    // cannot be used.
    QCOMPARE(r.code, 1);
    QCOMPARE(folders(), before);
}

void TestNotifyCommand::aRecordInErrorIsToldAndTheRestSent()
{
    QD_START_SERVICE();
    // The bad record sits between two good ones, and the "2" in the expected error points to it.
    // "after" falls on the day too but is neither shown nor counted, hence "1 message".
    writeMessages(dataDir(), {record("D", "before"), record("Mx", "bad"), record("D", "after")});
    const ShellResult r = shell()({"--notify"});
    QCOMPARE(r.err, "quillday: " + QFile::encodeName(QDir(dataDir()).filePath("QDMFile.Txt"))
                        + ":2: 'x' is not a valid integer value\n");
    // The exit code reports the bad record even though a notification was sent.
    QCOMPARE(r.code, 1);
    // What the window lists before the record in error.
    QCOMPARE(m_service->notifyCalls(), QStringList{callOf("1 message for today", "before")});
}

void TestNotifyCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("two dates") << QStringList{"--notify", "2031-03-04", "2031-03-05"}
                               << QByteArray("quillday: unexpected argument '2031-03-05' after --notify");
    // The form is right, but February has no 30th day, so the date itself has to be checked and
    // not just its pattern.
    QTest::newRow("no such date") << QStringList{"--notify", "2031-02-30"}
                                  << QByteArray("quillday: --notify: '2031-02-30' is not a valid date (write "
                                                "yyyy-MM-dd or dd/MM/yyyy)");
    QTest::newRow("unknown option after it") << QStringList{"--notify", "--now"}
                                             << QByteArray("quillday: unknown option '--now' after --notify");
    // The same error as the row above, but without "after --notify", since the option stands
    // before the command.
    QTest::newRow("unknown option before it") << QStringList{"/P", "--quiet", "--notify"}
                                              << QByteArray("quillday: unknown option '--quiet'");
    // --from is a known option, so the message names the commands it belongs to.
    QTest::newRow("a setting of another command")
        << QStringList{"--from", "2031-03-04", "--notify"}
        << QByteArray("quillday: --from goes with --upcoming or --export-ics or --add, not with --notify");
    QTest::newRow("--daily without a word") << QStringList{"--daily"}
                                            << QByteArray("Usage: quillday --daily HH:MM|off|status");
    // One minute past the last time allowed, 23:59.
    QTest::newRow("--daily 24:00") << QStringList{"--daily", "24:00"}
                                   << QByteArray("quillday: --daily takes a time of day as HH:MM (00:00 to 23:59), "
                                                 "off or status, not \"24:00\"");
    QTest::newRow("--daily with two words") << QStringList{"--daily", "08:30", "off"}
                                            << QByteArray("quillday: --daily takes one of HH:MM, off, status, not "
                                                          "also \"off\"");
}

void TestNotifyCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    // A service is running and a message is due, so the empty call log below shows that the
    // program stopped at its arguments, before asking the service anything.
    QD_START_SERVICE(WithActions);
    writeMessages(dataDir(), {record("D", "Dentist at 3")});
    const QString before = folders();
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.errLine(), line);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.code, 2);
    QCOMPARE(m_service->calls(), QStringList());
    QCOMPARE(folders(), before);
}

// The test itself needs no GUI application: the window opens in the program it starts.
QD_TEST_MAIN(QCoreApplication, TestNotifyCommand)
#include "tst_notifycommand.moc"
