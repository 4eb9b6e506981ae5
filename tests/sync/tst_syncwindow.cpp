// SPDX-License-Identifier: GPL-3.0-or-later
// The window keeps its sync file (offscreen, the real file watch, the real
// sync): what the user adds, changes and removes by keys is in the sync file
// at once; what the calendar's side writes there (by rename, as vdirsyncer
// does) shows in the list, a deletion told with the file that keeps its
// line; both sides' changes made while the window was closed are taken at
// the start, the calendar's version offered for a merge; a sync file that
// cannot be used is told once and changes nothing. Then the shipped program
// with --sync-file and with SyncFile in its settings, and the whole way to
// a CalDAV server and back (Radicale, vdirsyncer and a phone; exits 77
// without them).
#include "AppFixture.h"
#include "CalDavServer.h"
#include "DataFiles.h"
#include "KeyDriver.h"
#include "Patience.h"
#include "ProgramRun.h"
#include "SyncLines.h"
#include "TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace qd;
using namespace qd::testing;
using namespace qd::keys;
using namespace std::chrono_literals;

namespace {

constexpr int AddRemPage = 1;

QByteArray calendarEvent(const QByteArray &uid, const QByteArray &date, const QByteArray &summary, const QByteArray &more = {})
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261220T080000Z\r\nDTSTART;VALUE=DATE:" + date +
           "\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n";
}

// A record as the message file holds it, without its line end.
QByteArray record(const QByteArray &rule, const QByteArray &text) { return rule + Sep + text; }

// The calendar with one more event, as the other side adds it.
QByteArray withEvent(const QByteArray &calendar, const QByteArray &ev)
{
    QByteArray out = calendar;
    return out.replace("END:VCALENDAR\r\n", ev + "END:VCALENDAR\r\n");
}

// The calendar without the event of uid.
QByteArray withoutEvent(const QByteArray &calendar, const QByteArray &uid)
{
    const qsizetype at = calendar.indexOf("UID:" + uid + "\r\n");
    const qsizetype begin = calendar.lastIndexOf("BEGIN:VEVENT\r\n", at);
    const qsizetype end = calendar.indexOf("END:VEVENT\r\n", at) + qsizetype(strlen("END:VEVENT\r\n"));
    return at < 0 ? calendar : calendar.left(begin) + calendar.mid(end);
}

int count(const QByteArray &bytes, const QByteArray &what) { return int(bytes.count(what)); }

bool anyContains(const QStringList &texts, const QString &what)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(what); });
}

// On the Add/Remove page, from the focus the window starts with.
void goToList(MainWindow &mf)
{
    for (int i = 0; i < AddRemPage; ++i)
        nextPage();
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentIndex(), AddRemPage);
}

// Alt+A, the text typed, Enter.
void addByKeys(AppFixture &fx, const QString &text)
{
    // The window the dialog hid comes back, and takes the focus, a moment
    // after the dialog's OK: keys wait for it, as a user's do.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == fx.window() && QApplication::focusWidget(), patience(10s));
    press(Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(fx.dialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(fx.dialog()));
    QTRY_COMPARE(focusName(), QString("MessIn"));
    QTest::keyClicks(QApplication::focusWidget(), text);
    press(Qt::Key_Return);
    QTRY_VERIFY(fx.dialog()->isHidden());
    QVERIFY(QTest::qWaitForWindowActive(fx.window()));
}

// The list's row selected by End, Home and Down from the list.
void selectRow(MainWindow &mf, int row);

// Alt+C on the row, the text typed at the end of the message, Enter.
void changeByKeys(AppFixture &fx, int row, const QString &appended)
{
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == fx.window(), patience(10s));
    selectRow(*fx.window(), row);
    press(Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(fx.dialog()->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(fx.dialog()));
    QTRY_COMPARE(focusName(), QString("MessIn"));
    press(Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), appended);
    press(Qt::Key_Return);
    QTRY_VERIFY(fx.dialog()->isHidden());
    QVERIFY(QTest::qWaitForWindowActive(fx.window()));
}

// Alt+R on the row, the question answered Yes.
void removeByKeys(AppFixture &fx, int row)
{
    const qsizetype before = listed(*fx.window()).size();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == fx.window(), patience(10s));
    selectRow(*fx.window(), row);
    fx.prompter.answerAsk(true);
    press(Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(listed(*fx.window()).size(), before - 1);
}

void selectRow(MainWindow &mf, int row)
{
    control<QWidget>(mf, "AMList")->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focusName(), QString("AMList"));
    // End first: Home on a current row that is not selected selects nothing.
    press(Qt::Key_End);
    press(Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        press(Qt::Key_Down);
    QCOMPARE(selectedRawLine(mf), row);
}

} // namespace

class TestSyncWindow : public QObject, private CalDavCase {
    Q_OBJECT
private slots:
    void init()
    {
        m_calendarDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_calendarDir->isValid());
    }
    void cleanup()
    {
        endCalDav();
        m_tmp.reset();
    }
    void keysReachTheSyncFile();
    void theCalendarsChangesShowInTheList();
    void bothSidesChangedWhileClosed();
    void aSyncFileThatCannotBeUsed();
    void eventsThatStayOutAreToldOnce();
    void theProgramKeepsItsSyncFile_data();
    void theProgramKeepsItsSyncFile();
    void throughTheServerAndBack();

private:
    // Outside the data folder, where vdirsyncer keeps it.
    std::unique_ptr<QTemporaryDir> m_calendarDir;
    QString syncFileIn() const { return m_calendarDir->filePath("calendar/quillday.ics"); }
    // The window shown on the messages, once its start has written the
    // sync file (in a folder not made yet).
    MainWindow &startSynced(AppFixture &fx, const QByteArray &messages)
    {
        fx.putFile(MessFileName, messages);
        fx.syncFile = syncFileIn();
        MainWindow &mf = fx.start();
        if (!showActive(&mf))
            QTest::qFail("the window did not become active", __FILE__, __LINE__);
        if (!QTest::qWaitFor([&] { return QFile::exists(fx.syncFile); }, patience(10s)))
            QTest::qFail("the start wrote no sync file", __FILE__, __LINE__);
        return mf;
    }
};

void TestSyncWindow::keysReachTheSyncFile()
{
    AppFixture fx;
    MainWindow &mf = startSynced(fx, rec("D", "every day") + rec("WMon", "Mondays"));
    if (QTest::currentTestFailed())
        return;
    QByteArray calendar = readFile(fx.syncFile);
    QCOMPARE(count(calendar, "BEGIN:VEVENT"), 2);
    const QByteArrayList lines = linesIn(fx.path(MessFileName));
    QVERIFY(!uidOf(lines[1]).isEmpty());

    goToList(mf);
    addByKeys(fx, "tea at four");
    calendar = readFile(fx.syncFile);
    QCOMPARE(count(calendar, "BEGIN:VEVENT"), 3);
    QVERIFY(calendar.contains("SUMMARY:tea at four\r\n"));

    // Changed: the same event, its UID kept.
    changeByKeys(fx, 1, " and Fridays");
    calendar = readFile(fx.syncFile);
    QCOMPARE(count(calendar, "BEGIN:VEVENT"), 3);
    QCOMPARE(count(calendar, "UID:" + uidOf(lines[1]) + "\r\n"), 1);
    QVERIFY(calendar.contains("SUMMARY:Mondays and Fridays\r\n"));

    // Removed: the event is gone.
    removeByKeys(fx, 0);
    calendar = readFile(fx.syncFile);
    QCOMPARE(count(calendar, "BEGIN:VEVENT"), 2);
    QVERIFY(!calendar.contains("UID:" + uidOf(lines[0]) + "\r\n"));
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.notices(), QStringList());
}

void TestSyncWindow::theCalendarsChangesShowInTheList()
{
    AppFixture fx;
    MainWindow &mf = startSynced(fx, rec("D", "every day") + rec("WMon", "Mondays"));
    if (QTest::currentTestFailed())
        return;
    const QByteArray mondays = uidOf(linesIn(fx.path(MessFileName))[1]);

    // Added on the other side.
    replaceFile(fx.syncFile, withEvent(readFile(fx.syncFile), calendarEvent("phone-1", "20261224", "from the phone")));
    QTRY_VERIFY_WITH_TIMEOUT(anyContains(listed(mf), "from the phone"), patience(10s));
    QCOMPARE(linesIn(fx.path(MessFileName)).last(), record("N24/12/2026", "from the phone") + Sep + "uid=phone-1");

    // Changed there.
    QByteArray calendar = readFile(fx.syncFile);
    replaceFile(fx.syncFile, calendar.replace("SUMMARY:from the phone\r\n", "SUMMARY:from the phone\\, moved\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(anyContains(listed(mf), "from the phone, moved"), patience(10s));
    QCOMPARE(listed(mf).size(), 3);

    // Deleted there: removed here, its line kept and named.
    replaceFile(fx.syncFile, withoutEvent(readFile(fx.syncFile), mondays));
    QTRY_COMPARE_WITH_TIMEOUT(listed(mf).size(), 2, patience(10s));
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.notices().size(), 1, patience(10s));
    const QString kept = "QDMFile (removed by sync 2026-12-20 09.41).Txt";
    QCOMPARE(fx.prompter.notices().first(),
             QString("1 message deleted in the calendar was removed. Its line is kept in %1, in the data folder:\n"
                     "  [W] (Mon) > Mondays")
                 .arg(kept));
    QCOMPARE(linesIn(fx.path(kept)), QByteArrayList{record("WMon", "Mondays") + Sep + "uid=" + mondays});
    QCOMPARE(fx.prompter.errors(), QStringList());
}

void TestSyncWindow::bothSidesChangedWhileClosed()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "every day") + rec("N15/03/2027", "dentist"));
    fx.syncFile = syncFileIn();
    fx.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fx.syncFile), patience(10s));
    quitByMenu(*fx.window());
    fx.stop();

    // The laptop's window is closed: the message changed here and on the
    // phone.
    QByteArrayList lines = linesIn(fx.path(MessFileName));
    const QByteArray dentist = uidOf(lines[1]);
    lines[1].replace("dentist", "dentist at ten");
    writeFile(fx.path(MessFileName), linesOf(lines));
    QByteArray calendar = readFile(fx.syncFile);
    replaceFile(fx.syncFile, calendar.replace("SUMMARY:dentist\r\n", "SUMMARY:dentist at eleven\r\n"));

    fx.prompter.answerAsk(false);
    MainWindow &mf = fx.start();
    QCOMPARE(linesIn(fx.path(MessFileName)), lines);
    QVERIFY(anyContains(listed(mf), "dentist at ten"));
    QVERIFY(readFile(fx.syncFile).contains("UID:" + dentist + "\r\nDTSTAMP"));
    QVERIFY(readFile(fx.syncFile).contains("SUMMARY:dentist at ten\r\n"));
    const QString copy = "QDMFile (sync conflict 2026-12-20 09.41).Txt";
    // The whole file as the calendar has it, as sync tools keep a conflict;
    // the calendar's version without the UID, which stays its message's
    // (merged, it becomes a message of its own).
    QCOMPARE(linesIn(fx.path(copy)), (QByteArrayList{lines[0], record("N15/03/2027", "dentist at eleven")}));
    // Told, and offered for a merge as every conflict copy is.
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.notices().size(), 1, patience(10s));
    QCOMPARE(fx.prompter.notices().first(),
             QString("1 message changed both here and in the calendar since the last sync: Quillday kept its own "
                     "version, and the calendar's is in %1, in the data folder.")
                 .arg(copy));
    QVERIFY(std::any_of(fx.prompter.shown.begin(), fx.prompter.shown.end(), [&](const ScriptedPrompter::Shown &s) {
        return s.kind == ScriptedPrompter::Shown::AskYesNo && s.text.contains(copy);
    }));
}

void TestSyncWindow::aSyncFileThatCannotBeUsed()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "every day"));
    fx.syncFile = syncFileIn();
    QVERIFY(QDir().mkpath(QFileInfo(fx.syncFile).path()));
    const QByteArray notACalendar = "these are my notes, not a calendar\n";
    writeFile(fx.syncFile, notACalendar);
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.errors().size() + fx.prompter.notices().size(), 1, patience(10s));
    QVERIFY2(fx.prompter.notices().first().contains("quillday.ics"), qPrintable(fx.prompter.notices().first()));

    // The window goes on: an edit is saved, the file left as it is, and the
    // same trouble not told again.
    goToList(mf);
    addByKeys(fx, "tea at four");
    QCOMPARE(linesIn(fx.path(MessFileName)).size(), 2);
    QVERIFY(linesIn(fx.path(MessFileName))[1].startsWith(record("N20/12/2026", "tea at four")));
    QCOMPARE(readFile(fx.syncFile), notACalendar);
    QTest::qWait(0);
    QCOMPARE(fx.prompter.notices().size(), 1);
    QCOMPARE(fx.prompter.errors(), QStringList());
}

void TestSyncWindow::eventsThatStayOutAreToldOnce()
{
    AppFixture fx;
    MainWindow &mf = startSynced(fx, rec("D", "every day"));
    if (QTest::currentTestFailed())
        return;
    replaceFile(fx.syncFile,
                withEvent(readFile(fx.syncFile), calendarEvent("phone-2", "20261224", "stand up", "RRULE:FREQ=HOURLY\r\n")));
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.notices().size(), 1, patience(10s));
    QVERIFY2(fx.prompter.notices().first().startsWith("Some changes in the sync file ") &&
                 fx.prompter.notices().first().contains("\"stand up\""),
             qPrintable(fx.prompter.notices().first()));
    QCOMPARE(listed(mf).size(), 1);
    // The next sync finds it again, and says nothing more.
    goToList(mf);
    addByKeys(fx, "tea at four");
    QVERIFY(readFile(fx.syncFile).contains("SUMMARY:tea at four\r\n"));
    QVERIFY(readFile(fx.syncFile).contains("UID:phone-2\r\n"));
    QTest::qWait(0);
    QCOMPARE(fx.prompter.notices().size(), 1);
}

void TestSyncWindow::theProgramKeepsItsSyncFile_data()
{
    QTest::addColumn<bool>("fromSettings");
    QTest::newRow("--sync-file") << false;
    QTest::newRow("SyncFile in quillday.conf") << true;
}

void TestSyncWindow::theProgramKeepsItsSyncFile()
{
    QFETCH(bool, fromSettings);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(MessFileName), rec("D", "every day"));
    const QString syncFile = m_calendarDir->filePath("calendar/quillday.ics");
    QStringList arguments;
    if (fromSettings) {
        QVERIFY(QDir().mkpath(dir.filePath("config/quillday")));
        writeFile(dir.filePath("config/quillday/quillday.conf"), "[General]\nSyncFile=" + syncFile.toUtf8() + "\n");
    } else {
        arguments << "--sync-file" << syncFile;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = environmentFor(dir);
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    QVERIFY(QDir().mkpath(dir.filePath("runtime")));
    QVERIFY(QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLDAY_BINARY), arguments);
    QVERIFY(p.waitForStarted(patience(30s)));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(syncFile) || p.state() == QProcess::NotRunning, patience(1min));
    QTRY_VERIFY_WITH_TIMEOUT(catches(p.processId(), SIGTERM) || p.state() == QProcess::NotRunning, patience(1min));
    QCOMPARE(p.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(syncFile).contains("SUMMARY:every day\r\n"), patience(10s));

    replaceFile(syncFile, withEvent(readFile(syncFile), calendarEvent("phone-1", "20261224", "from the phone")));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(dir.filePath(MessFileName)).contains("from the phone"), patience(1min));
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(endsInTime(p));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QByteArrayList lines = linesIn(dir.filePath(MessFileName));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], record("N24/12/2026", "from the phone") + Sep + "uid=phone-1");
}

void TestSyncWindow::throughTheServerAndBack()
{
    if (Vdirsyncer::program().isEmpty())
        QD_CANNOT_RUN("vdirsyncer is not installed (scripts/setup.sh installs it)");
    QD_START_CALDAV_CASE();
    CalDavServer &server = *m_server;
    const CalDavPhone &phone = *m_phone;
    Vdirsyncer &vdirsyncer = *m_vdirsyncer;
    const QString notConfigured = vdirsyncer.configure(syncFileIn(), m_calendar, Vdirsyncer::ServerWins);
    QVERIFY2(notConfigured.isEmpty(), qPrintable(notConfigured));

    AppFixture fx;
    MainWindow &mf = startSynced(fx, rec("D", "every day") + rec("WMon", "Mondays"));
    if (QTest::currentTestFailed())
        return;
    // vdirsyncer writes the file anew on every sync; the window has seen it
    // once its sync has written the state anew, as the timer's syncs,
    // minutes apart, leave it the time to.
    const QString state = fx.syncFile + ".quillday-state";
    auto sync = [&] {
        const QByteArray before = readFile(state);
        QD_VERIFY_RUN(vdirsyncer.sync());
        QTRY_VERIFY_WITH_TIMEOUT(readFile(state) != before, patience(10s));
    };
    auto onServer = [&phone] { return phone.summaries(); };
    QD_VERIFY_RUN(vdirsyncer.discover());
    sync();
    QCOMPARE(onServer(), (QStringList{"Mondays", "every day"}));

    // The phone adds an event: it shows in the window.
    QString notAdded;
    QVERIFY2(!phone.add("from the phone", QDate(2026, 12, 24), {}, {}, &notAdded).isEmpty(), qPrintable(notAdded));
    sync();
    QTRY_VERIFY_WITH_TIMEOUT(anyContains(listed(mf), "from the phone"), patience(10s));

    // The user adds one, changes one and removes one by keys: the server
    // has them so.
    goToList(mf);
    addByKeys(fx, "tea at four");
    changeByKeys(fx, 0, ", early");
    removeByKeys(fx, 1);
    sync();
    QCOMPARE(onServer(), (QStringList{"every day, early", "from the phone", "tea at four"}));

    // The phone deletes the message the window added: it goes here too, its
    // line kept.
    const QByteArray tea = uidOf(linesIn(fx.path(MessFileName)).last());
    QD_VERIFY_RUN(phone.remove(QString::fromLatin1(tea)));
    sync();
    QTRY_VERIFY_WITH_TIMEOUT(!anyContains(listed(mf), "tea at four"), patience(10s));
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.notices().size(), 1, patience(10s));
    QVERIFY2(fx.prompter.notices().first().startsWith("1 message deleted in the calendar was removed."),
             qPrintable(fx.prompter.notices().first()));
    addByKeys(fx, "tea at five");

    // The server down: the window goes on, the edit in the message file and
    // the sync file, sent once the server is back.
    server.stop();
    QVERIFY(!vdirsyncer.sync().ok());
    addByKeys(fx, "while offline");
    QVERIFY(readFile(fx.syncFile).contains("SUMMARY:while offline\r\n"));
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.notices().size(), 1);
    bool cannotRun = false;
    QVERIFY2(server.start(&cannotRun).isEmpty(), "the server did not start again");
    sync();
    QCOMPARE(onServer(), (QStringList{"every day, early", "from the phone", "tea at five", "while offline"}));
    QCOMPARE(linesIn(fx.path(MessFileName)).size(), 4);
}

QD_TEST_MAIN(QApplication, TestSyncWindow)
#include "tst_syncwindow.moc"
