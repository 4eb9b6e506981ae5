// SPDX-License-Identifier: GPL-3.0-or-later
// The daily reminder's systemd user units: their texts and the quoting of
// the program's path, checked by systemd-analyze verify; "--daily HH:MM",
// "off" and "status" where a user manager answers (a stand-in for
// systemctl) and, for real, where none runs; the command line; and a unit
// of the user's own of the same name, kept byte for byte.
#include "DailyReminder.h"
#include "DailyUnits.h"
#include "DataFiles.h"
#include "TestMain.h"
#include "UnitVerify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <memory>


using namespace qd;
using namespace qd::notify;
using namespace qd::testing;

namespace {

// The names are written out here instead of being taken from dailyTimerName() and
// dailyServiceName(), so that unitTexts() notices when one of them changes.
const QString Timer = QStringLiteral("org.quillday.Quillday-daily.timer");
const QString Service = QStringLiteral("org.quillday.Quillday-daily.service");
const QString Program = QStringLiteral("/usr/bin/quillday");
// A Monday at 07:00 UTC. With a fixed time the next run is known beforehand: a reminder at 08:30
// is still due on the same day, one at 07:00 or earlier on Tuesday.
const QDateTime Now(QDate(2026, 12, 21), QTime(7, 0), QTimeZone::utc());

// The whole first line of a unit, with its line end. The command replaces or removes a file only
// when it begins with this line, so the tests build their accepted and refused files from it.
const QByteArray Mark = "# Written by quillday --daily, which replaces or removes this file: "
                        "delete this line to keep changes of your own.\n";

// systemctl as a test scripts it: every call kept, each answered from a
// table by its arguments (a success when the table has none).
struct ScriptedSystemctl {
    // The key is the arguments joined by blanks, in the exact order the command passes them. With
    // another order or one more option the entry is not found, and the call counts as a success.
    QMap<QString, CommandResult> answers;
    // In the order of the calls, those without an entry in the table included. A test that sets up
    // with one command and looks at the next clears the list in between.
    QStringList calls;

    // The returned function holds a pointer to this object, so the object must outlive it. In
    // return, answers added after runner() was called still count: unitsPassVerify() adds one when
    // its setup is already made.
    Systemctl runner()
    {
        return [this](const QStringList &arguments) {
            const QString call = arguments.join(u' ');
            calls << call;
            // The fields are whether systemctl could be run at all, its exit code, its output and
            // its error text. The default is a run that ended with 0 and printed nothing.
            return answers.value(call, CommandResult{true, 0, QString(), QString()});
        };
    }
};

// The first call of "on", "off" and "status" when they need the manager. Its answer tells a
// running manager from a missing one and from a missing systemctl.
const QString AskManager = QStringLiteral("--user show --property=Version");
// systemctl ran but ended with 1. This is not the same as a first field of false, which stands for
// a systemctl that could not be started: without a manager the units still count as set, without
// systemctl the command fails.
const CommandResult NoManager{true, 1, QString(), QStringLiteral("Failed to connect to bus: No medium found\n")};

} // namespace

// Most tests run the command with setup(), which names a temporary folder, a fixed program and
// time, and the scripted systemctl, then compare the output, the exit code, the recorded calls and
// the files left behind. noHome() and onWithoutAManagerForReal() pass only the program and the
// time, so that the folder comes from the environment.
class TestDailyReminder : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function, and around each row of its
    // data, so no row sees the units or the calls of another.
    void init();
    void cleanup();
    void unitTexts();
    void execStart_data();
    void execStart();
    void pathSystemdCannotStart_data();
    void pathSystemdCannotStart();
    void unitsPassVerify();
    void timeOfDay_data();
    void timeOfDay();
    void commandLine_data();
    void commandLine();
    void noHome();
    void onWithAManager();
    void onRewritesItsOwnUnits();
    void onWhenTheManagerRefuses();
    void onWithoutSystemctl();
    void onWithoutAManagerForReal();
    void statusWithAManager_data();
    void statusWithAManager();
    void offWithAManager();
    void offWhenTheManagerRefuses();
    void offWhenNothingIsOn();
    void usersOwnUnitKept_data();
    void usersOwnUnitKept();
    void bothUnitsTheUsers();
    void folderThatCannotBeMade();
    void nextRun_data();
    void nextRun();

private:
    DailySetup setup();
    QString timerPath() const { return m_folder + u'/' + Timer; }
    QString servicePath() const { return m_folder + u'/' + Service; }
    // The link that enabling the timer makes, because the timer's [Install] section says
    // WantedBy=timers.target.
    QString wantsPath() const { return m_folder + QStringLiteral("/timers.target.wants/") + Timer; }

    // Held by pointer so that init() can put a new folder in place of the old one, which is
    // deleted with its contents.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // init() sets the path but does not make the folder. Tests of refused commands rely on this:
    // if the folder exists afterwards, something was written.
    QString m_folder;
    ScriptedSystemctl m_systemctl;
};

void TestDailyReminder::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // The part below "config" is where systemd looks for user units below XDG_CONFIG_HOME. A test
    // that sets that variable to the temporary "config" folder therefore reaches this same path.
    m_folder = m_tmp->filePath(QStringLiteral("config/systemd/user"));
    // The assignment empties the answers and the calls, while the object stays at the address that
    // runner() hands out.
    m_systemctl = ScriptedSystemctl();
}

void TestDailyReminder::cleanup()
{
    m_tmp.reset();
}

// Each call gives a new value, so a test may change the program in its copy. All copies share
// m_systemctl, and so one list of calls.
DailySetup TestDailyReminder::setup()
{
    return DailySetup{m_folder, Program, Now, m_systemctl.runner()};
}

// Compares the texts byte for byte. One time appears in two forms: QTime(8, 30) becomes 08:30 in
// the description and 08:30:00 in OnCalendar.
void TestDailyReminder::unitTexts()
{
    QCOMPARE(dailyTimerName(), Timer);
    QCOMPARE(dailyServiceName(), Service);
    QCOMPARE(timerText(QTime(8, 30)), Mark + "[Unit]\n"
                                             "Description=Quillday's daily reminder at 08:30\n"
                                             "\n"
                                             "[Timer]\n"
                                             "OnCalendar=*-*-* 08:30:00\n"
                                             "# A time missed while the computer slept or was off fires at wake-up.\n"
                                             "Persistent=true\n"
                                             "\n"
                                             "[Install]\n"
                                             "WantedBy=timers.target\n");
    QCOMPARE(serviceText(Program), Mark + "[Unit]\n"
                                          "Description=Quillday's daily reminder: the day's messages as a desktop notification\n"
                                          "\n"
                                          "[Service]\n"
                                          "Type=exec\n"
                                          "ExecStart=/usr/bin/quillday --notify\n");
}

// A path of plain characters stays bare; any blank, "%", "$" or letter beyond ASCII in these rows
// puts it in double quotes. --notify stays outside the quotes, as it is a separate argument.
void TestDailyReminder::execStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "/usr/bin/quillday" << "/usr/bin/quillday --notify";
    QTest::newRow("plain punctuation") << "/opt/quill-day_3.20+x/bin/quillday" << "/opt/quill-day_3.20+x/bin/quillday --notify";
    QTest::newRow("blanks") << "/home/a b/My Apps/quillday" << "\"/home/a b/My Apps/quillday\" --notify";
    // "%" is doubled because systemd reads a single one as the start of a specifier: 100% becomes
    // 100%%. "$" is kept as it is in the program's path.
    QTest::newRow("specifier and variable") << "/opt/100%/$HOME/quillday" << "\"/opt/100%%/$HOME/quillday\" --notify";
    QTest::newRow("letters beyond ASCII") << "/opt/Übung/quillday" << "\"/opt/Übung/quillday\" --notify";
}

void TestDailyReminder::execStart()
{
    QFETCH(QString, program);
    QFETCH(QString, value);
    QCOMPARE(execStartValue(program), value);
}

// These characters make the command refuse the path, where blanks, "%" and "$" only make it quote
// the path.
void TestDailyReminder::pathSystemdCannotStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("double quote") << "/opt/\"q\"/quillday";
    QTest::newRow("apostrophe") << "/home/John's/quillday";
    QTest::newRow("backslash") << "/opt/a\\b/quillday";
    QTest::newRow("tab") << "/opt/a\tb/quillday";
    QTest::newRow("line end") << "/opt/a\nb/quillday";
}

void TestDailyReminder::pathSystemdCannotStart()
{
    QFETCH(QString, program);
    DailySetup s = setup();
    s.program = program;
    const CommandOutput o = runDailyCommand({"08:30"}, s);
    QCOMPARE(o.err, QStringLiteral("quillday: systemd cannot start a program whose path holds quotes, backslashes or "
                                   "control characters: %1\n").arg(program));
    QCOMPARE(o.code, 1);
    // The path is checked before anything is done: no folder is made and systemctl is not called,
    // so a refused program leaves nothing to undo.
    QVERIFY(!QFileInfo::exists(m_folder));
    QCOMPARE(m_systemctl.calls, QStringList());
}

// Writes the units through the command itself, then has the files checked, so that the quoting is
// tested as systemd reads it and not only against expected text.
void TestDailyReminder::unitsPassVerify()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp->path());
    // With this the verifier's configuration folder is the one that holds m_folder, where the
    // command writes the units.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp->filePath(QStringLiteral("config")));
    UnitVerifier verifier(env);
    if (const std::optional<QByteArray> why = verifier.whyNot())
        QD_CANNOT_RUN(*why);
    // The program the service runs must be there for verify; its path has
    // what needs quoting.
    const QString programDir = m_tmp->filePath(QStringLiteral("Quill day (apps) 100% $HOME & here"));
    QVERIFY(QDir().mkpath(programDir));
    const QString program = programDir + QStringLiteral("/quillday");
    writeFile(program, "#!/bin/sh\nexit 0\n");
    // The file must be executable too, since verify complains about a command it could not run.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    DailySetup s = setup();
    s.program = program;
    // Without a manager the command still writes both units and ends with 0, which is all this
    // test needs from it.
    m_systemctl.answers.insert(AskManager, NoManager);
    QCOMPARE(runDailyCommand({"06:45"}, s).code, 0);

    QByteArray output;
    QVERIFY2(verifier.verify({timerPath(), servicePath()}, output) == 0, output.constData());
    // An exit code of 0 is not enough: a mere warning from verify would show up here.
    QCOMPARE(output, QByteArray());
}

void TestDailyReminder::timeOfDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time");
    QTest::newRow("HH:MM") << "08:30" << QTime(8, 30);
    // The hour may have one digit, the minutes may not: "8:30" is taken, while "8:5" is among the
    // bad texts below.
    QTest::newRow("H:MM") << "8:30" << QTime(8, 30);
    QTest::newRow("midnight") << "00:00" << QTime(0, 0);
    QTest::newRow("last minute") << "23:59" << QTime(23, 59);
    // Each of these must give no time at all: out of range, a missing or extra part, blanks around
    // it, a sign, a third digit in the hour, or characters beyond ASCII.
    for (const char *bad : {"24:00", "08:60", "0830", "08:30:00", " 08:30", "08:30 ", "8:5", "", ":30", "ab:cd", "+8:30",
                            "108:30", "\xd9\xa0\xd9\xa8:\xd9\xa3\xd9\xa0"})
        QTest::newRow(qPrintable(QStringLiteral("bad \"%1\"").arg(QString::fromUtf8(bad)))) << QString::fromUtf8(bad) << QTime();
}

void TestDailyReminder::timeOfDay()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    // A text that is refused becomes QTime(), which is invalid and not equal to QTime(0, 0). The
    // midnight row therefore cannot pass by a failed parse.
    QCOMPARE(parseTimeOfDay(text).value_or(QTime()), time);
}

// Exit code 2 stands for a wrong command line, and the usage line then follows on the error
// output. Failures while carrying out a valid command give 1 in the other tests.
void TestDailyReminder::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString usage = QStringLiteral("Usage: quillday --daily HH:MM|off|status\n");
    QTest::newRow("nothing") << QStringList{} << 2 << "" << usage;
    QTest::newRow("a bad time") << QStringList{"25:00"} << 2 << ""
                                << "quillday: --daily takes a time of day as HH:MM (00:00 to 23:59), off or status, "
                                   "not \"25:00\"\n" + usage;
    QTest::newRow("a bad word") << QStringList{"on"} << 2 << ""
                                << "quillday: --daily takes a time of day as HH:MM (00:00 to 23:59), off or status, "
                                   "not \"on\"\n" + usage;
    QTest::newRow("one too many") << QStringList{"08:30", "off"} << 2 << ""
                                  << "quillday: --daily takes one of HH:MM, off, status, not also \"off\"\n" + usage;
    // The words are taken in any case. With no units in the folder, both "STATUS" and "Off"
    // succeed and say the same.
    QTest::newRow("STATUS") << QStringList{"STATUS"} << 0 << "The daily reminder is off.\n" << "";
    QTest::newRow("Off") << QStringList{"Off"} << 0 << "The daily reminder is off.\n" << "";
}

void TestDailyReminder::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const CommandOutput o = runDailyCommand(arguments, setup());
    QCOMPARE(o.err, err);
    QCOMPARE(o.out, out);
    QCOMPARE(o.code, code);
    // Holds for the valid rows as well: neither "status" nor "off" makes the folder just to look
    // into it.
    QVERIFY(!QFileInfo::exists(m_folder));
}

void TestDailyReminder::noHome()
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    // A relative path does not count as a configuration folder, so with HOME unset there is no
    // place left for the units.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    const CommandOutput on = runDailyCommand({"08:30"}, Program, Now);
    const CommandOutput bad = runDailyCommand({"8.30"}, Program, Now);
    // The environment is put back before the first comparison, because a failed QCOMPARE returns
    // at once and would leave the later tests without HOME.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    QCOMPARE(on.code, 1);
    QCOMPARE(on.err, QStringLiteral("quillday: No home folder is known: HOME is not set to an absolute path, and "
                                    "XDG_CONFIG_HOME is not one either\n"));
    // The time is checked before the folder is looked for: "8.30" gives the usage error 2, not the
    // 1 of a missing home.
    QCOMPARE(bad.code, 2);
}

void TestDailyReminder::onWithAManager()
{
    const CommandOutput o = runDailyCommand({"08:30"}, setup());
    QCOMPARE(o.err, QString());
    QCOMPARE(o.out, QStringLiteral("The daily reminder is on: each day at 08:30.\n"));
    QCOMPARE(o.code, 0);
    // The order matters: the manager must reload to know the new files before it can enable and
    // start the timer.
    QCOMPARE(m_systemctl.calls, (QStringList{AskManager, "--user daemon-reload", "--user enable --now " + Timer}));
    QCOMPARE(readFile(timerPath()), timerText(QTime(8, 30)));
    QCOMPARE(readFile(servicePath()), serviceText(Program));
    // The folders the XDG rules ask for.
    QCOMPARE(QFileInfo(m_tmp->filePath(QStringLiteral("config"))).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Setting the reminder again replaces both units, since both begin with the mark: the time goes
// from 08:30 to 21:05 and the program to a path that needs quotes.
void TestDailyReminder::onRewritesItsOwnUnits()
{
    QCOMPARE(runDailyCommand({"08:30"}, setup()).code, 0);
    DailySetup moved = setup();
    moved.program = QStringLiteral("/opt/Quillday 2/quillday");
    const CommandOutput o = runDailyCommand({"21:05"}, moved);
    QCOMPARE(o.out, QStringLiteral("The daily reminder is on: each day at 21:05.\n"));
    QCOMPARE(o.code, 0);
    QCOMPARE(readFile(timerPath()), timerText(QTime(21, 5)));
    QCOMPARE(readFile(servicePath()), serviceText(moved.program));
    // This setup names the first program again and no time, so the 21:05 in the answer can only
    // come from the timer file. The scripted manager says nothing about the next run, hence only
    // the start of the output is compared.
    const CommandOutput status = runDailyCommand({"status"}, setup());
    QVERIFY2(status.out.startsWith("The daily reminder is on: each day at 21:05.\n"), qPrintable(status.out));
}

void TestDailyReminder::onWhenTheManagerRefuses()
{
    // Only the last of the three calls fails; the question and the reload get the default success.
    m_systemctl.answers.insert("--user enable --now " + Timer,
                               CommandResult{true, 1, QString(), QStringLiteral("Failed to enable unit: Access denied\n")});
    const CommandOutput o = runDailyCommand({"08:30"}, setup());
    QCOMPARE(o.out, QString());
    // The manager's own words go into the message without their line end. The units stay in place,
    // so the suggested command can work once the cause is gone.
    QCOMPARE(o.err, QStringLiteral("quillday: The units are written in %1, but the user manager did not start the timer "
                                   "(Failed to enable unit: Access denied); try: systemctl --user enable --now %2\n")
                        .arg(m_folder, Timer));
    QCOMPARE(o.code, 1);
    // "off" removes them.
    QCOMPARE(readFile(timerPath()), timerText(QTime(8, 30)));
}

void TestDailyReminder::onWithoutSystemctl()
{
    m_systemctl.answers.insert(AskManager, CommandResult{false, -1, QString(), QStringLiteral("execvp: No such file or directory")});
    const CommandOutput o = runDailyCommand({"08:30"}, setup());
    QCOMPARE(o.err, QStringLiteral("quillday: The units are written in %1, but systemctl could not be run (execvp: No "
                                   "such file or directory): the daily reminder needs systemd's user manager.\n")
                        .arg(m_folder));
    QCOMPARE(o.code, 1);
    // After the first failure to run systemctl no further call is tried. The units are written all
    // the same, but the exit code is 1, unlike the case of a missing manager.
    QCOMPARE(m_systemctl.calls, QStringList{AskManager});
}

void TestDailyReminder::onWithoutAManagerForReal()
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        QD_CANNOT_RUN("no systemctl (scripts/setup.sh installs the systemd package)");
    // No manager to reach: a runtime folder without its socket, no bus.
    const QString runtime = m_tmp->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // A variable that is not set gives a null QByteArray; the guard below uses that to leave the
    // bus address unset if it was so before.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS"),
                     oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp->filePath(QStringLiteral("config"))));
    // With the address still set, systemctl could reach the manager of the session the tests run
    // in and change its timers.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A guard, because each comparison below may return early, and the changed variables would
    // then reach the tests that follow.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        if (!oldBus.isNull())
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    });

    const CommandOutput on = runDailyCommand({"08:30"}, Program, Now);
    QCOMPARE(on.out, QStringLiteral("The daily reminder is on: each day at 08:30.\n"));
    // Only the start and the end of the message are compared; the words in between come from the
    // installed systemctl.
    QVERIFY2(on.err.startsWith("quillday: No systemd user manager runs now (Failed to connect to bus: "), qPrintable(on.err));
    QVERIFY2(on.err.endsWith("): the reminder starts with it, at your next login.\n"), qPrintable(on.err));
    QCOMPARE(on.code, 0);
    // Enabled in the folder: the manager starts it at the next login.
    QVERIFY(QFileInfo(wantsPath()).isSymLink());
    // Both sides are made canonical, so the link may name the timer by another path to the same
    // file.
    QCOMPARE(QFileInfo(QFileInfo(wantsPath()).symLinkTarget()).canonicalFilePath(), QFileInfo(timerPath()).canonicalFilePath());

    const CommandOutput status = runDailyCommand({"status"}, Program, Now);
    QCOMPARE(status.err, QString());
    // With no manager to ask, the command works out the next run itself: from Monday 07:00, 08:30
    // is still ahead, so it is the same Monday.
    QCOMPARE(status.out, QStringLiteral("The daily reminder is on: each day at 08:30.\n"
                                        "Next: Mon 2026-12-21 08:30:00 UTC (no systemd user manager runs now: the timer "
                                        "starts with it, at the next login)\n"));
    QCOMPARE(status.code, 0);

    const CommandOutput off = runDailyCommand({"off"}, Program, Now);
    QCOMPARE(off.err, QString());
    QCOMPARE(off.out, QStringLiteral("The daily reminder is off.\n"));
    QCOMPARE(off.code, 0);
    // Asks for the link itself. exists() follows links and would also be false for a link left
    // behind whose timer is gone.
    QVERIFY(!QFileInfo(wantsPath()).isSymLink());
    QVERIFY(!QFileInfo::exists(timerPath()));
    QVERIFY(!QFileInfo::exists(servicePath()));
}

void TestDailyReminder::statusWithAManager_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("out");
    const QString on = QStringLiteral("The daily reminder is on: each day at 08:30.\n");
    // The time is printed as the manager gives it. Worked out from Now it would be Monday in UTC,
    // so Tuesday in CET shows which source was used.
    QTest::newRow("running") << "ActiveState=active\nNextElapseUSecRealtime=Tue 2026-12-22 08:30:00 CET\n"
                             << on + "Next: Tue 2026-12-22 08:30:00 CET\n";
    // The answer's lines are found by their names, not by their places.
    QTest::newRow("in another order") << "NextElapseUSecRealtime=Tue 2026-12-22 08:30:00 CET\nActiveState=active\n"
                                      << on + "Next: Tue 2026-12-22 08:30:00 CET\n";
    // A timer that is set but not running has no next run; the output then says how to start it,
    // and the exit code is still 0.
    QTest::newRow("stopped") << "ActiveState=inactive\nNextElapseUSecRealtime=\n"
                             << on + "Its timer is not running; start it with: systemctl --user enable --now " + Timer + "\n";
}

void TestDailyReminder::statusWithAManager()
{
    QFETCH(QString, shown);
    QFETCH(QString, out);
    QCOMPARE(runDailyCommand({"08:30"}, setup()).code, 0);
    const QString show = "--user show --property=ActiveState --property=NextElapseUSecRealtime " + Timer;
    m_systemctl.answers.insert(show, CommandResult{true, 0, shown, QString()});
    // Drops the calls made while setting the reminder, so that the list below holds those of
    // "status" alone.
    m_systemctl.calls.clear();
    const CommandOutput o = runDailyCommand({"status"}, setup());
    QCOMPARE(o.err, QString());
    QCOMPARE(o.out, out);
    QCOMPARE(o.code, 0);
    QCOMPARE(m_systemctl.calls, (QStringList{AskManager, show}));
}

void TestDailyReminder::offWithAManager()
{
    QCOMPARE(runDailyCommand({"08:30"}, setup()).code, 0);
    m_systemctl.calls.clear();
    const CommandOutput o = runDailyCommand({"off"}, setup());
    QCOMPARE(o.err, QString());
    QCOMPARE(o.out, QStringLiteral("The daily reminder is off.\n"));
    QCOMPARE(o.code, 0);
    // The timer is stopped and disabled first, and the reload comes last, so that the manager
    // forgets the units that are gone.
    QCOMPARE(m_systemctl.calls, (QStringList{AskManager, "--user disable " + Timer + " --now", "--user daemon-reload"}));
    QVERIFY(!QFileInfo::exists(timerPath()));
    QVERIFY(!QFileInfo::exists(servicePath()));
    QCOMPARE(runDailyCommand({"status"}, setup()).out, QStringLiteral("The daily reminder is off.\n"));
}

// Shows that the files go only after the manager has stopped the timer. When it refuses, both
// units stay whole and "off" can be tried again.
void TestDailyReminder::offWhenTheManagerRefuses()
{
    QCOMPARE(runDailyCommand({"08:30"}, setup()).code, 0);
    m_systemctl.answers.insert("--user disable " + Timer + " --now", CommandResult{true, 1, QString(), QStringLiteral("Access denied")});
    const CommandOutput o = runDailyCommand({"off"}, setup());
    QCOMPARE(o.err, QStringLiteral("quillday: The user manager did not stop the timer %1; the units in %2 are kept.\n")
                        .arg(Timer, m_folder));
    QCOMPARE(o.code, 1);
    QCOMPARE(readFile(timerPath()), timerText(QTime(8, 30)));
    QCOMPARE(readFile(servicePath()), serviceText(Program));
}

void TestDailyReminder::offWhenNothingIsOn()
{
    const CommandOutput o = runDailyCommand({"off"}, setup());
    QCOMPARE(o.out, QStringLiteral("The daily reminder is off.\n"));
    QCOMPARE(o.code, 0);
    // With no units in the folder the manager is not even asked.
    QCOMPARE(m_systemctl.calls, QStringList());
}

void TestDailyReminder::usersOwnUnitKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("why");
    const QByteArray own = "[Timer]\nOnCalendar=daily\n[Install]\nWantedBy=timers.target\n";
    QTest::newRow("a timer of the user's") << Timer << own << false << "its first line is not the mark Quillday writes";
    QTest::newRow("a service of the user's") << Service << QByteArray("[Service]\nExecStart=/bin/true\n") << false
                                             << "its first line is not the mark Quillday writes";
    // The mark counts only as the first line. A line put above it makes the file the user's own.
    QTest::newRow("the mark further down") << Timer << "# edited\n" + Mark + own << false
                                           << "its first line is not the mark Quillday writes";
    // A link is left alone even when the file it points to begins with the mark.
    QTest::newRow("a link to the user's unit") << Timer << Mark + own << true << "it is a symbolic link";
    QTest::newRow("an empty file") << Timer << QByteArray() << false << "its first line is not the mark Quillday writes";
}

void TestDailyReminder::usersOwnUnitKept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, link);
    QFETCH(QString, why);
    QVERIFY(QDir().mkpath(m_folder));
    const QString path = m_folder + u'/' + name;
    // The file behind the link lies outside m_folder, so the listings below show the one name in
    // either case.
    const QString target = m_tmp->filePath(QStringLiteral("users-own.unit"));
    writeFile(link ? target : path, bytes);
    if (link)
        QVERIFY(QFile::link(target, path));
    const QString leftAlone = QStringLiteral("quillday: Left %1 as it is: it is not a unit Quillday wrote (%2).\n").arg(path, why);

    const CommandOutput on = runDailyCommand({"08:30"}, setup());
    QCOMPARE(on.err, leftAlone + "quillday: Remove or rename it to set the daily reminder.\n");
    QCOMPARE(on.out, QString());
    QCOMPARE(on.code, 1);
    // One foreign unit stops the whole command before systemctl is called, whichever of the two it
    // is.
    QCOMPARE(m_systemctl.calls, QStringList());
    // Neither unit was written.
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{name});

    const CommandOutput off = runDailyCommand({"off"}, setup());
    // "off" also fails with 1, but without the advice to remove or rename, which is only of use
    // for setting the reminder.
    QCOMPARE(off.err, leftAlone);
    QCOMPARE(off.code, 1);

    const CommandOutput status = runDailyCommand({"status"}, setup());
    // "status" speaks only of a timer of the user's own; a foreign service alone reads as plain
    // "off".
    QCOMPARE(status.out, name == Timer ? "The daily reminder is off.\n" + path + " is a unit of your own, which --daily leaves as it is.\n"
                                       : QStringLiteral("The daily reminder is off.\n"));
    QCOMPARE(status.code, 0);

    QCOMPARE(QFileInfo(path).isSymLink(), link);
    // For the link row this reads through the link, so it shows that the file behind it is
    // unchanged too.
    QCOMPARE(readFile(path), bytes);
    // QDir::System lists broken links as well, so no leftover of that kind goes unnoticed.
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{name});
}

void TestDailyReminder::bothUnitsTheUsers()
{
    QVERIFY(QDir().mkpath(m_folder));
    writeFile(timerPath(), "[Timer]\nOnCalendar=daily\n");
    writeFile(servicePath(), "[Service]\nExecStart=/bin/true\n");
    const QString why = QStringLiteral("its first line is not the mark Quillday writes");
    const CommandOutput on = runDailyCommand({"08:30"}, setup());
    // Both files are reported in one run, the service first, so the user need not meet the second
    // only after moving the first. The advice then says "them" instead of "it".
    QCOMPARE(on.err, QStringLiteral("quillday: Left %1 as it is: it is not a unit Quillday wrote (%3).\n"
                                    "quillday: Left %2 as it is: it is not a unit Quillday wrote (%3).\n"
                                    "quillday: Remove or rename them to set the daily reminder.\n")
                         .arg(servicePath(), timerPath(), why));
    QCOMPARE(on.code, 1);
    QCOMPARE(readFile(timerPath()), QByteArray("[Timer]\nOnCalendar=daily\n"));
    QCOMPARE(readFile(servicePath()), QByteArray("[Service]\nExecStart=/bin/true\n"));
}

void TestDailyReminder::folderThatCannotBeMade()
{
    // The configuration folder is a file.
    writeFile(m_tmp->filePath(QStringLiteral("config")), "not a folder\n");
    const CommandOutput o = runDailyCommand({"08:30"}, setup());
    // The message names the first folder that could not be made, config/systemd, and not the whole
    // path down to "user".
    QCOMPARE(o.err, QStringLiteral("quillday: Could not create the folder %1\n").arg(m_tmp->filePath(QStringLiteral("config/systemd"))));
    QCOMPARE(o.code, 1);
    QCOMPARE(m_systemctl.calls, QStringList());
}

void TestDailyReminder::nextRun_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("next");
    QTest::newRow("later today") << Now << QTime(8, 30) << "Mon 2026-12-21 08:30:00 UTC";
    // A time equal to now counts as passed: at 07:00:00 the next 07:00 is tomorrow's.
    QTest::newRow("this very minute: tomorrow") << Now << QTime(7, 0) << "Tue 2026-12-22 07:00:00 UTC";
    QTest::newRow("earlier today: tomorrow") << Now << QTime(6, 59) << "Tue 2026-12-22 06:59:00 UTC";
    // At 23:00 on 31 December, 00:10 has passed for that day, so one day is added, and day, month,
    // year and weekday all change with it.
    QTest::newRow("into the new year") << QDateTime(QDate(2026, 12, 31), QTime(23, 0), QTimeZone::utc()) << QTime(0, 10)
                                       << "Fri 2027-01-01 00:10:00 UTC";
}

void TestDailyReminder::nextRun()
{
    QFETCH(QDateTime, now);
    QFETCH(QTime, at);
    QFETCH(QString, next);
    QCOMPARE(nextRunText(at, now), next);
}

QD_TEST_MAIN(QCoreApplication, TestDailyReminder)
#include "tst_dailyreminder.moc"
