// SPDX-License-Identifier: GPL-3.0-or-later
// "quillday --daily HH:MM|off|status" on the real program with the real
// systemctl: without a user manager (the units written and enabled in the
// folder, what to do said), the units as systemd-analyze verify reads them,
// a user's own unit of the same name kept byte for byte, and with a user
// manager of the test's own (tests/support/UserManager.h), whose service
// runs this very program with --notify and sends the day's notification.
#include "DataFiles.h"
#include "SessionBus.h"
#include "ShellRun.h"
#include "TestMain.h"
#include "UnitVerify.h"
#include "UserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace qd;
using namespace qd::testing;

namespace {

// Runs the built program with --daily through ShellRun and checks its output, its exit code and
// the unit files it leaves, byte for byte against texts rebuilt here. The steps of a case share
// one configuration folder and build on each other: "on" writes what the later "status" and "off"
// find. shell() describes a session without a user manager, while withAUserManager() sets up a run
// of its own, so that files, timer and notification meet in one live manager.
const QString Timer = QStringLiteral("org.quillday.Quillday-daily.timer");
const QString Service = QStringLiteral("org.quillday.Quillday-daily.service");

// Must be the first line of a unit for the program to take it as its own. The line end belongs to
// it, so unit text can be appended directly.
const QByteArray Mark = "# Written by quillday --daily, which replaces or removes this file: delete this line to keep "
                        "changes of your own.\n";

// The time goes in as given, so it must be in the two-digit form the program writes: "08:30" gives
// "OnCalendar=*-*-* 08:30:00". A change to the wording of the program's timer has to be made here
// too.
QByteArray timerAt(const QByteArray &time)
{
    return Mark + "[Unit]\n"
                  "Description=Quillday's daily reminder at " + time + "\n"
                  "\n"
                  "[Timer]\n"
                  "OnCalendar=*-*-* " + time + ":00\n"
                  "# A time missed while the computer slept or was off fires at wake-up.\n"
                  "Persistent=true\n"
                  "\n"
                  "[Install]\n"
                  "WantedBy=timers.target\n";
}

QString program()
{
    // Links are resolved because ExecStart is compared with this path as text. A binary that does
    // not exist gives an empty string, which isSystemdPlain() turns down.
    return QFileInfo(QStringLiteral(QUILLDAY_BINARY)).canonicalFilePath();
}

// A file written anew (through the save routine's rename) has another.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    // 0 stands for a failed stat, and two failures would compare equal; so the caller checks the
    // file's text before it compares inodes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

bool isSystemdPlain(const QString &path)
{
    // serviceText() puts the path into ExecStart without quotes. A blank would split it there and
    // a percent sign would start a specifier, so "/tmp/my build/quillday" does not match.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    return plain.match(path).hasMatch();
}

} // namespace

class TestDailyCommand : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each case and each data row, so the two rows of
    // usersOwnUnitKept() do not see each other's files.
    void init();
    void cleanup();
    void onStatusOffWithoutAManager();
    void unitsPassVerify();
    void usersOwnUnitKept_data();
    void usersOwnUnitKept();
    void withAUserManager();

private:
    // This and the paths below are built from m_tmp, so they hold only between init() and
    // cleanup().
    QString configDir() const { return m_tmp->filePath(QStringLiteral("config")); }
    QString unitFolder() const { return configDir() + QStringLiteral("/systemd/user"); }
    QString timerPath() const { return unitFolder() + u'/' + Timer; }
    QString servicePath() const { return unitFolder() + u'/' + Service; }
    // The link that enabling the timer creates, in the folder named after the WantedBy target in
    // timerAt().
    QString wantsPath() const { return unitFolder() + QStringLiteral("/timers.target.wants/") + Timer; }
    // No user manager to reach: a runtime folder without its socket, no bus.
    ShellRun shell() const
    {
        ShellRun run;
        run.configHome = configDir();
        run.dataDir = m_tmp->filePath(QStringLiteral("data"));
        const QString runtime = m_tmp->filePath(QStringLiteral("runtime"));
        const QString home = m_tmp->filePath(QStringLiteral("home"));
        // The two paths are captured by value because the function outlives this call, inside the
        // returned ShellRun.
        run.adjust = [runtime, home](QProcessEnvironment &env) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            env.insert(QStringLiteral("HOME"), home);
            // With this variable left in, systemctl could still reach the manager of the session
            // that runs the tests.
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        };
        return run;
    }
    QByteArray serviceText() const
    {
        // No time appears in this text, which is why setting a new time can leave the service file
        // untouched.
        return Mark + "[Unit]\n"
                      "Description=Quillday's daily reminder: the day's messages as a desktop notification\n"
                      "\n"
                      "[Service]\n"
                      "Type=exec\n"
                      "ExecStart=" + QFile::encodeName(program()) + " --notify\n";
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestDailyCommand::init()
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        QD_CANNOT_RUN("no systemctl (scripts/setup.sh installs the systemd package)");
    if (!isSystemdPlain(program()))
        QD_CANNOT_RUN("the build folder's path needs quoting in ExecStart (tst_dailyreminder covers that)");
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    for (const char *dir : {"config", "runtime", "home"})
        QVERIFY(QDir().mkpath(m_tmp->filePath(QLatin1StringView(dir))));
    // The runtime folder is open to its owner alone, as the XDG base directory rules ask of
    // XDG_RUNTIME_DIR.
    QVERIFY(QFile::setPermissions(m_tmp->filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestDailyCommand::cleanup()
{
    // Deletes the folder with all the units in it. On a null pointer, as when init() stopped
    // early, it does nothing.
    m_tmp.reset();
}

void TestDailyCommand::onStatusOffWithoutAManager()
{
    const ShellResult on = shell()({"--daily", "08:30"});
    QCOMPARE(on.out, QByteArray("The daily reminder is on: each day at 08:30.\n"));
    // The absent manager is a note on the error stream, not a failure: the exit code stays 0. The
    // reason in the brackets is left open, and the count of line ends holds the note to one line.
    QVERIFY2(on.err.startsWith("quillday: No systemd user manager runs now ("), on.err.constData());
    QVERIFY2(on.err.endsWith("): the reminder starts with it, at your next login.\n"), on.err.constData());
    QCOMPARE(on.err.count('\n'), 1);
    QCOMPARE(on.code, 0);
    QCOMPARE(readFile(timerPath()), timerAt("08:30"));
    QCOMPARE(readFile(servicePath()), serviceText());
    // Enabled in the folder: the manager starts it at the next login.
    QVERIFY(QFileInfo(wantsPath()).isSymLink());
    // Both sides are resolved, so a link somewhere in the temporary folder's own path makes no
    // difference.
    QCOMPARE(QFileInfo(wantsPath()).canonicalFilePath(), QFileInfo(timerPath()).canonicalFilePath());

    const ShellResult status = shell()({"--daily", "status"});
    QCOMPARE(status.err, QByteArray());
    // Weekday, date and time zone are matched by form only: 08:30 may next come today or tomorrow,
    // depending on when the test runs.
    static const QRegularExpression next(QStringLiteral(
        "^The daily reminder is on: each day at 08:30\\.\n"
        "Next: [A-Z][a-z]{2} \\d{4}-\\d\\d-\\d\\d 08:30:00 \\S+ \\(no systemd user manager runs now: the timer starts "
        "with it, at the next login\\)\n$"));
    QVERIFY2(next.match(QString::fromUtf8(status.out)).hasMatch(), status.out.constData());
    QCOMPARE(status.code, 0);

    // A new time: the timer is written anew, the service stays as it was.
    const ino_t serviceFile = inodeOf(servicePath());
    // One digit for the hour is accepted and padded: "7:05" is reported and written as 07:05.
    const ShellResult again = shell()({"--daily", "7:05"});
    QCOMPARE(again.out, QByteArray("The daily reminder is on: each day at 07:05.\n"));
    QCOMPARE(again.code, 0);
    QCOMPARE(readFile(timerPath()), timerAt("07:05"));
    QCOMPARE(readFile(servicePath()), serviceText());
    // Equal text alone would not show this, as a rewrite with the same content would pass; the
    // unchanged inode shows that the file was not replaced.
    QCOMPARE(inodeOf(servicePath()), serviceFile);

    // Capitals are accepted, here and in "Status" below.
    const ShellResult off = shell()({"--daily", "OFF"});
    QCOMPARE(off.err, QByteArray());
    QCOMPARE(off.out, QByteArray("The daily reminder is off.\n"));
    QCOMPARE(off.code, 0);
    QVERIFY(!QFileInfo::exists(timerPath()));
    QVERIFY(!QFileInfo::exists(servicePath()));
    // Asks for the link itself: exists() follows links, so one left behind with its timer gone
    // would count as absent.
    QVERIFY(!QFileInfo(wantsPath()).isSymLink());

    const ShellResult offStatus = shell()({"--daily", "Status"});
    QCOMPARE(offStatus.out, QByteArray("The daily reminder is off.\n"));
    QCOMPARE(offStatus.err, QByteArray());
    QCOMPARE(offStatus.code, 0);
}

void TestDailyCommand::unitsPassVerify()
{
    UnitVerifier verifier(shell().environment());
    if (const std::optional<QByteArray> why = verifier.whyNot())
        QD_CANNOT_RUN(*why);
    QCOMPARE(shell()({"--daily", "21:15"}).code, 0);
    QByteArray output;
    QVERIFY2(verifier.verify({timerPath(), servicePath()}, output) == 0, output.constData());
    // The exit code alone is not enough, since a warning can be printed along with success; the
    // output must be empty too.
    QCOMPARE(output, QByteArray());
}

void TestDailyCommand::usersOwnUnitKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("own");
    QTest::newRow("the timer") << Timer << QByteArray("[Timer]\nOnCalendar=weekly\n\n[Install]\nWantedBy=timers.target\n");
    // The program's own mark, but not on the first line.
    QTest::newRow("the service") << Service
                                 << QByteArray("[Service]\n" + Mark + "ExecStart=/usr/bin/true\n");
}

void TestDailyCommand::usersOwnUnitKept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, own);
    const QString path = unitFolder() + u'/' + name;
    // The program has not run in this folder yet, so the unit folder has to be made before the
    // user's file can go in.
    QVERIFY(QDir().mkpath(unitFolder()));
    writeFile(path, own);
    const QByteArray leftAlone = "quillday: Left " + QFile::encodeName(path)
                                 + " as it is: it is not a unit Quillday wrote (its first line is not the mark "
                                   "Quillday writes).\n";

    const ShellResult on = shell()({"--daily", "08:30"});
    // Setting a time adds the advice to remove or rename the file; "off" below prints only the
    // first sentence. Both end with code 1, while "status" ends with 0.
    QCOMPARE(on.err, leftAlone + "quillday: Remove or rename it to set the daily reminder.\n");
    QCOMPARE(on.out, QByteArray());
    QCOMPARE(on.code, 1);
    // Nothing else is written either.
    QCOMPARE(QDir(unitFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});

    const ShellResult off = shell()({"--daily", "off"});
    QCOMPARE(off.err, leftAlone);
    QCOMPARE(off.code, 1);

    const ShellResult status = shell()({"--daily", "status"});
    QCOMPARE(status.code, 0);
    QVERIFY2(status.out.startsWith("The daily reminder is off.\n"), status.out.constData());
    QCOMPARE(readFile(path), own);
    QCOMPARE(QDir(unitFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});
}

void TestDailyCommand::withAUserManager()
{
    UserManager manager;
    if (!manager.isRunning())
        QD_CANNOT_RUN(manager.failure());
    // shell() would not do here, as it cuts the program off from any manager. The configuration
    // folder is the manager's, so the units land where it looks for them.
    ShellRun run;
    run.configHome = manager.configHome();
    run.dataDir = m_tmp->filePath(QStringLiteral("data"));
    // Capturing by reference works because manager is declared before run and so outlives it.
    run.adjust = [&manager](QProcessEnvironment &env) {
        manager.addTo(env);
        env.insert(QStringLiteral("HOME"), manager.home());
    };
    // Far from now, so that the timer does not fire during the case.
    const QByteArray at = QDateTime::currentDateTime().addSecs(12 * 3600).time().toString(QStringLiteral("HH:mm")).toLatin1();

    const ShellResult on = run({"--daily", QString::fromLatin1(at)});
    QCOMPARE(on.err, QByteArray());
    QCOMPARE(on.out, "The daily reminder is on: each day at " + at + ".\n");
    QCOMPARE(on.code, 0);
    QCOMPARE(manager.systemctl({"is-enabled", Timer}), QStringLiteral("enabled"));
    QCOMPARE(manager.systemctl({"is-active", Timer}), QStringLiteral("active"));
    // systemctl prints this property as a readable date and time. The same text is expected
    // unchanged after "Next: " in the program's status below.
    const QString next = manager.systemctl({"show", "--property=NextElapseUSecRealtime", "--value", Timer});
    QVERIFY2(next.contains(QString::fromLatin1(at) + QStringLiteral(":00")), qPrintable(next));
    const ShellResult status = run({"--daily", "status"});
    QCOMPARE(status.out, "The daily reminder is on: each day at " + at + ".\nNext: " + next.toUtf8() + '\n');
    QCOMPARE(status.code, 0);

    // What the timer starts at its time: this program, which sends the
    // day's notification on the bus of the manager's environment.
    PrivateSessionBus bus;
    if (!bus.isRunning())
        QD_CANNOT_RUN(bus.failure());
    MockNotificationService service(bus);
    if (!service.isRunning())
        QD_CANNOT_RUN(service.failure());
    writeMessages(run.dataDir, {record("D", "Dentist at 3")});
    // The service inherits its environment from the manager, not from run, so the bus and data
    // folder are handed over here. This has to come before the start, as a running process would
    // not see the change.
    manager.systemctl({"set-environment", "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "QUILLDAY_DATA_DIR=" + run.dataDir,
                       "LC_ALL=C.UTF-8"});
    manager.systemctl({"start", Service});
    // With Type=exec the start returns once the program has been executed, not when it has
    // finished, so the notification has to be waited for.
    QVERIFY2(service.waitForNotifyCalls(1), qPrintable(manager.systemctl({"status", "--no-pager", Service})));
    // The 0 means that no earlier notification is replaced, and the -1 leaves the display time to
    // the notification server.
    QCOMPARE(service.notifyCalls(),
             QStringList{"Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"1 message for today\" \"Dentist at 3\" "
                         "[\"default\", \"Open Quillday\"] {\"desktop-entry\": \"org.quillday.Quillday\"} -1"});
    // It ended by itself, with success: the service shows no actions.
    QVERIFY2(waitUntil([&] { return manager.systemctl({"is-active", Service}) == u"inactive"; }),
             qPrintable(manager.systemctl({"status", "--no-pager", Service})));
    QCOMPARE(manager.systemctl({"show", "--property=Result", "--value", Service}), QStringLiteral("success"));

    const ShellResult off = run({"--daily", "off"});
    QCOMPARE(off.err, QByteArray());
    QCOMPARE(off.out, QByteArray("The daily reminder is off.\n"));
    QCOMPARE(off.code, 0);
    // Removing the files would not stop a timer the manager has already loaded, so its state is
    // checked as well as the folder.
    QCOMPARE(manager.systemctl({"is-active", Timer}), QStringLiteral("inactive"));
    QVERIFY(!QFileInfo::exists(manager.unitFolder() + u'/' + Timer));
    QVERIFY(!QFileInfo::exists(manager.unitFolder() + u'/' + Service));
}

// A QCoreApplication is enough, as the cases open no window.
QD_TEST_MAIN(QCoreApplication, TestDailyCommand)
#include "tst_dailycommand.moc"
