// SPDX-License-Identifier: GPL-3.0-or-later
// The login start (/P /QNM) with each choice of what it shows when
// something is due, on the real program: a private session bus with
// python3-dbusmock's notification service, the window offscreen. The window
// alone as always; the notification alone, waited on without the window
// module, counted as the day's start for /P, its action opening the window;
// both; no service: the window all the same.
#include "DataFiles.h"
#include "OneDay.h"
#include "ProcessMaps.h"
#include "ProgramRun.h"
#include "SessionBus.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace qd;
using namespace qd::testing;

namespace {

const QString Hints = QStringLiteral("{\"desktop-entry\": \"org.quillday.Quillday\"} -1");

// The Notify call as logged; with the action when the program waits on it.
QString callOf(const QString &summary, const QString &body, bool withAction)
{
    return QStringLiteral("Notify \"Quillday\" 0 \"org.quillday.Quillday\" \"%1\" \"%2\" %3 %4")
        .arg(summary, body, withAction ? QStringLiteral("[\"default\", \"Open Quillday\"]") : QStringLiteral("[]"),
             Hints);
}

// Records on dates given by their number of days from today.
using DatedRecords = QList<QPair<int, QByteArray>>;

// A preferences file as a quit writes it, run 6 quit on 01/01/2000, with
// the login choice at its end (none: the window).
QByteArray prefsFile(const QByteArray &choice)
{
    QByteArrayList lines{"Jotter",  "Font",     "MS Sans Serif", "FontSize", "8",         "FontCol",
                         "0",       "PageCol",  "16777215",      "FormCol",  "-2147483633", "JotCol",
                         "16777215", "RunTimes", "6",            "LastLoaded", "10:00:00 on 01/01/2000",
                         "PassiveDate", "01/01/2000"};
    if (!choice.isEmpty())
        lines << "AtLogin" << choice;
    return linesOf(lines);
}

} // namespace

class TestLoginNotify : public QObject, NotificationBusFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachChoice_data();
    void eachChoice();
    void notificationAloneCountsAsTheDaysStart();
    void noticesAreNotified_data();
    void noticesAreNotified();
    void notificationsActionOpensTheWindow();
    void withoutAServiceTheWindowOpens();

private:
    QString dataDir() const { return m_tmp->filePath(QStringLiteral("data")); }
    QString dataFile(const char *name) const { return QDir(dataDir()).filePath(QLatin1StringView(name)); }
    QString runtime() const { return m_tmp->filePath(QStringLiteral("runtime")); }
    // The four files of a folder Quillday ran on before, something due today.
    void writeFolder(const QByteArray &choice)
    {
        writeMessages(dataDir(), {record("D", "Dentist at 3"), record("N01/01/2000", "long ago"), record("D", "<b>Call</b> & go")});
        writeFile(dataFile("QDPFile.Txt"), prefsFile(choice));
        writeFile(dataFile("QDJFile.Txt"), defaultJotterFile());
        writeFile(dataFile("QDSFile.Txt"), defaultSchemeFile());
    }
    // The program at login on the case's bus; the window, should it open,
    // offscreen.
    ShellRun atLogin() const
    {
        ShellRun run;
        run.configHome = m_tmp->filePath(QStringLiteral("config"));
        run.dataDir = dataDir();
        const QString address = m_bus->address();
        const QString folder = runtime();
        run.adjust = [address, folder](QProcessEnvironment &env) {
            env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
            env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        };
        return run;
    }
    QStringList locks() const
    {
        return QDir(runtime() + QStringLiteral("/quillday")).entryList({QStringLiteral("*.lock")}, QDir::Files);
    }
    // Waits until the process runs its window: its module loaded, the
    // folder's lock taken and the handler of the end of the session in
    // place; or it ended.
    bool waitForTheWindow(QProcess &process) const
    {
        const qint64 pid = process.processId();
        const auto windowRuns = [&] {
            return !mappedFiles(pid).filter(QStringLiteral("libquillday-window")).isEmpty() && !locks().isEmpty()
                && catches(pid, SIGTERM);
        };
        return waitUntil([&] { return process.state() != QProcess::Running || windowRuns(); },
                         patience(std::chrono::minutes(1)))
            && process.state() == QProcess::Running;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestLoginNotify::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir().mkpath(m_tmp->filePath(QStringLiteral("config"))));
    QVERIFY(QDir().mkpath(runtime()));
    QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QD_START_BUS();
}

void TestLoginNotify::cleanup()
{
    endBus();
    m_tmp.reset();
}

void TestLoginNotify::eachChoice_data()
{
    QTest::addColumn<QByteArray>("choice");
    QTest::addColumn<bool>("window");
    QTest::addColumn<QStringList>("calls");
    const QString call = callOf("2 messages for today", "Dentist at 3\n&lt;b&gt;Call&lt;/b&gt; &amp; go", true);
    QTest::newRow("a file without the choice: the window") << QByteArray() << true << QStringList();
    QTest::newRow("the window") << QByteArray("Window") << true << QStringList();
    QTest::newRow("a choice this version does not know: the window") << QByteArray("Popup") << true << QStringList();
    QTest::newRow("the notification") << QByteArray("Notification") << false << QStringList{call};
    // Beside the window no one would answer the action: it goes without.
    QTest::newRow("both") << QByteArray("Both") << true
                          << QStringList{callOf("2 messages for today", "Dentist at 3\n&lt;b&gt;Call&lt;/b&gt; &amp; go", false)};
}

void TestLoginNotify::eachChoice()
{
    QFETCH(QByteArray, choice);
    QFETCH(bool, window);
    QFETCH(QStringList, calls);
    QD_START_SERVICE(WithActions);
    writeFolder(choice);

    ShellProcess run = atLogin().start({"/P", "/QNM"});
    QVERIFY2(run.process, run.failure.constData());
    QProcess &program = *run.process;
    if (window) {
        QVERIFY2(waitForTheWindow(program), program.readAllStandardError().constData());
        QVERIFY(!mappedFiles(program.processId()).filter(QStringLiteral("libquillday-window")).isEmpty());
    } else {
        QVERIFY(m_service->waitForNotifyCalls(1));
        // Waiting on the user: with the notifications' module, never the window's.
        const QStringList mapped = mappedFiles(program.processId());
        QVERIFY2(mapped.filter(QStringLiteral("libquillday-notify")).size() == 1, qPrintable(mapped.join(u'\n')));
        QCOMPARE(windowLibraries(mapped), QStringList());
        // Counted as the day's start, the folder's lock let go again.
        QVERIFY(waitUntil([&] { return readFile(dataFile("QDPFile.Txt")).contains("RunTimes\r\n7\r\n"); }));
        QVERIFY(waitUntil([&] { return locks().isEmpty(); }));
        QCOMPARE(program.state(), QProcess::Running);
    }
    QVERIFY(waitUntil([&] { return m_service->notifyCalls().size() >= calls.size(); }));
    QCOMPARE(m_service->notifyCalls(), calls);

    // The window ends as at the end of the session; the notification alone
    // once it is dismissed.
    if (window)
        program.terminate();
    else
        m_service->emitNotificationClosed(1, 2);
    const ShellResult r = run.finish();
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
}

void TestLoginNotify::notificationAloneCountsAsTheDaysStart()
{
    QD_START_SERVICE(); // shows no actions: the program ends once it is sent
    writeFolder("Notification");
    const QByteArray messages = readFile(dataFile("QDMFile.Txt"));
    QByteArray prefs;
    ShellResult first, second;
    const QDate today = onOneDay([&](QDate) {
        writeFile(dataFile("QDPFile.Txt"), prefsFile("Notification"));
        first = atLogin()({"/P", "/QNM"});
        prefs = readFile(dataFile("QDPFile.Txt"));
        // The next login start on the day: /P ends it, nothing is sent.
        second = atLogin()({"/P", "/QNM"});
    });
    QVERIFY(today.isValid());
    QCOMPARE(first.err, QByteArray());
    QCOMPARE(first.code, 0);
    QCOMPARE(second.err, QByteArray());
    QCOMPARE(second.code, 0);
    QCOMPARE(m_service->notifyCalls().size(), 1);

    // Written as the window's quit writes it: this run's number, the moment
    // and today's date; every other line as it was.
    const QList<QByteArray> lines = prefs.split('\n');
    const QList<QByteArray> before = prefsFile("Notification").split('\n');
    QCOMPARE(lines.size(), before.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray key = i > 0 ? before.at(i - 1) : QByteArray();
        if (key == "RunTimes\r")
            QCOMPARE(lines.at(i), QByteArray("7\r"));
        else if (key == "LastLoaded\r")
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d on %1\r$").arg(QString::fromLatin1(lines.at(i + 2).chopped(1))))
                         .match(QString::fromLatin1(lines.at(i)))
                         .hasMatch(),
                     lines.at(i).constData());
        else if (key == "PassiveDate\r")
            QVERIFY2(lines.at(i) != before.at(i) && lines.at(i).endsWith(QByteArray::number(today.year()) + '\r'),
                     lines.at(i).constData());
        else
            QCOMPARE(lines.at(i), before.at(i));
    }
    // The other files as they were; no lock left behind.
    QCOMPARE(readFile(dataFile("QDMFile.Txt")), messages);
    QCOMPARE(readFile(dataFile("QDJFile.Txt")), defaultJotterFile());
    QCOMPARE(readFile(dataFile("QDSFile.Txt")), defaultSchemeFile());
    QCOMPARE(locks(), QStringList());
}

void TestLoginNotify::noticesAreNotified_data()
{
    QTest::addColumn<DatedRecords>("records");
    QTest::addColumn<QString>("call");
    // Nothing falls on today, yet /QNM does not end the start: the notice is
    // something to show, and it is what is sent.
    QTest::newRow("a notice alone") << DatedRecords{{3, "Dentist & <b>Jo</b>" + Sep + "notice=3"},
                                                                     {5, "too far" + Sep + "notice=2"}}
                                    << callOf("1 message for today", "in 3 days: Dentist &amp; &lt;b&gt;Jo&lt;/b&gt;", true);
    // As --notify sends them: the day's own texts, then its notices.
    QTest::newRow("the day's messages, then its notices")
        << DatedRecords{{1, "Car" + Sep + "notice=1"}, {0, "Dentist at 3"}}
        << callOf("2 messages for today", "Dentist at 3\ntomorrow: Car", true);
}

void TestLoginNotify::noticesAreNotified()
{
    QFETCH(DatedRecords, records);
    QFETCH(QString, call);
    QD_START_SERVICE(); // shows no actions: the program ends once it is sent
    ShellResult r;
    QStringList calls;
    const QDate today = onOneDay([&](QDate day) {
        QList<QByteArray> lines;
        for (const auto &[days, text] : records)
            lines << record("N" + day.addDays(days).toString(QStringLiteral("dd/MM/yyyy")).toLatin1(), text);
        writeMessages(dataDir(), lines);
        writeFile(dataFile("QDPFile.Txt"), prefsFile("Notification"));
        writeFile(dataFile("QDJFile.Txt"), defaultJotterFile());
        writeFile(dataFile("QDSFile.Txt"), defaultSchemeFile());
        const qsizetype sentBefore = m_service->notifyCalls().size();
        r = atLogin()({"/P", "/QNM"});
        calls = m_service->notifyCalls().mid(sentBefore);
    });
    QVERIFY(today.isValid());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(calls, QStringList{call});
    // Counted as the day's start, as for the day's own messages.
    QVERIFY(readFile(dataFile("QDPFile.Txt")).contains("RunTimes\r\n7\r\n"));
}

void TestLoginNotify::notificationsActionOpensTheWindow()
{
    QD_START_SERVICE(WithActions);
    writeFolder("Notification");
    ShellProcess run = atLogin().start({"/P", "/QNM"});
    QVERIFY2(run.process, run.failure.constData());
    QProcess &program = *run.process;
    const qint64 pid = program.processId();
    QVERIFY(m_service->waitForNotifyCalls(1));
    QCOMPARE(windowLibraries(mappedFiles(pid)), QStringList());
    QVERIFY(waitUntil([&] { return readFile(dataFile("QDPFile.Txt")).contains("RunTimes\r\n7\r\n"); }));

    m_service->emitActionInvoked(1, QStringLiteral("default"));
    QVERIFY2(waitForTheWindow(program), program.readAllStandardError().constData());
    // The same process, a normal start now: no /P to end it, the window's module.
    QCOMPARE(program.processId(), pid);
    QCOMPARE(procList(pid, "cmdline"),
             QList<QByteArray>{QFile::encodeName(QFileInfo(QStringLiteral(QUILLDAY_BINARY)).canonicalFilePath())});
    QCOMPARE(mappedFiles(pid).filter(QStringLiteral("libquillday-window")).size(), 1);
    program.terminate();
    const ShellResult r = run.finish();
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(m_service->notifyCalls().size(), 1);
}

void TestLoginNotify::withoutAServiceTheWindowOpens()
{
    // The bus, but no notification service on it.
    writeFolder("Notification");
    const QByteArray prefs = readFile(dataFile("QDPFile.Txt"));
    ShellProcess run = atLogin().start({"/P", "/QNM"});
    QVERIFY2(run.process, run.failure.constData());
    QProcess &program = *run.process;
    QVERIFY(waitForTheWindow(program));
    // Not counted by the notification: the window's quit counts the day.
    QCOMPARE(readFile(dataFile("QDPFile.Txt")), prefs);
    program.terminate();
    const ShellResult r = run.finish();
    QCOMPARE(r.err, QByteArray("quillday: Could not send the notification: no notification service runs on the session "
                               "bus (The name org.freedesktop.Notifications was not provided by any .service files); "
                               "the window opens instead\n"));
    QCOMPARE(r.code, 0);
}

QD_TEST_MAIN(QCoreApplication, TestLoginNotify)
#include "tst_loginnotify.moc"
