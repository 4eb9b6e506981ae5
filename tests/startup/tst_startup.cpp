// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the command line and the ways to quit, on a temporary folder.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
#include "KeyDriver.h"
#include "TestMain.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {


// A preferences file whose last normal quit was on the given date.
QByteArray prefsQuitOn(const char *date)
{
    // Names and values stand on alternating lines, so the date becomes the value of PassiveDate.
    // It is written day/month/year.
    return QByteArray("RunTimes\r\n3\r\nPassiveDate\r\n") + date + "\r\n";
}

} // namespace

// Each test builds its own AppFixture, so none relies on what another left behind. Qt Test calls a
// slot ending in _data to fill the table, then runs the slot it is named after once for each row.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstRunCreatesDefaultMessage();
    void commandLine_data();
    void commandLine();
    void quitPaths_data();
    void quitPaths();
    void badRecordKeepsLaterLinesAcrossQuit();
    void unreadMessageFileIsNotWrittenBack();
    void failedSaveStopsTheQuit();
};

void TestStartup::firstRunCreatesDefaultMessage()
{
    AppFixture fx;
    MainWindow &mf = fx.start({QStringLiteral("/QNM")}); // the welcome line is daily: no quit
    QVERIFY(!fx.endedAtStart());
    QCOMPARE(fx.file(MessFileName), defaultMessageFile());
    QCOMPARE(fx.session().messages().count(), 1);
    QCOMPARE(fx.session().day().due(), 1);
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->toPlainText(), QStringLiteral("Welcome to Quilday v3.20"));
    QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("1 messages"));
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("1 for today"));
    // The fixture's today is 20/12/2026. The dates in commandLine_data are chosen against that day
    // and have to move with it.
    QCOMPARE(control<QLabel>(mf, "CalDateDisp")->text(), QStringLiteral("20/12/2026"));
    QVERIFY(!control<QPushButton>(mf, "PrintBut")->isHidden());
    QCOMPARE(control<QListView>(mf, "AMList")->model()->rowCount(), 1);
    QCOMPARE(control<QListView>(mf, "AMList")->model()->index(0, 0).data().toString(),
             QStringLiteral("[D]  > Welcome to Quilday v3.20"));
    QVERIFY(fx.prompter.errors().isEmpty());
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("prefs"); // empty: no preferences file
    QTest::addColumn<bool>("ends");

    // Against a today of 20/12/2026 the first record is long past, so nothing is due, while the
    // second is due. Choosing between them decides whether /QNM applies.
    const QByteArray none = rec("N01/01/2020", "long gone");
    const QByteArray today = rec("N20/12/2026", "due today");
    QTest::newRow("no arguments") << QStringList{} << none << QByteArray() << false;
    QTest::newRow("/QNM, nothing due") << QStringList{"/QNM"} << none << QByteArray() << true;
    QTest::newRow("/qnm small letters") << QStringList{"/qnm"} << none << QByteArray() << true;
    QTest::newRow("/Qnm mixed") << QStringList{"/Qnm"} << none << QByteArray() << true;
    QTest::newRow("/QNM, message due") << QStringList{"/QNM"} << today << QByteArray() << false;
    // This row and the next use the same list with which /QNM ends the run. Staying open therefore
    // shows that the argument was not taken as the option: it must match whole and begin with a
    // slash.
    QTest::newRow("/QNM: is ignored") << QStringList{"/QNM:"} << none << QByteArray() << false;
    QTest::newRow("-QNM is ignored") << QStringList{"-QNM"} << none << QByteArray() << false;
    QTest::newRow("/P, first run") << QStringList{"/P"} << today << QByteArray() << false;
    // /P compares the last quit with today: 20/12/2026 is equal and ends the run, 19/12/2026 in
    // the next row does not. The small letter covers this option's case too.
    QTest::newRow("/P, quit today") << QStringList{"/p"} << today << prefsQuitOn("20/12/2026") << true;
    QTest::newRow("/P, quit yesterday") << QStringList{"/P"} << today << prefsQuitOn("19/12/2026") << false;
    // One option that applies is enough, whatever its place. Here /P fails on yesterday's date but
    // nothing is due; in the next row a message is due but the last quit was today.
    QTest::newRow("/P then /QNM, /QNM applies") << QStringList{"/P", "/QNM"} << none << prefsQuitOn("19/12/2026") << true;
    QTest::newRow("/QNM then /P, /P applies") << QStringList{"/QNM", "/P"} << today << prefsQuitOn("20/12/2026") << true;
    QTest::newRow("neither applies") << QStringList{"/QNM", "/P", "x"} << today << prefsQuitOn("19/12/2026") << false;
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, prefs);
    QFETCH(bool, ends);

    AppFixture fx;
    fx.putFile(MessFileName, messages);
    if (!prefs.isEmpty())
        fx.putFile(PrefFileName, prefs);
    // Read before the start, so that a write made while starting shows up as a difference.
    const QByteArray prefsBefore = fx.file(PrefFileName);
    fx.start(args);
    QCOMPARE(fx.endedAtStart(), ends);
    QVERIFY(fx.prompter.errors().isEmpty());
    if (ends && !prefs.isEmpty()) {
        // An option's quit writes nothing: the run is not counted.
        QCOMPARE(fx.file(PrefFileName), prefsBefore);
    }
    QCOMPARE(fx.file(MessFileName), messages);
}

void TestStartup::quitPaths_data()
{
    // The text picks a branch in quitPaths. One that matches no branch falls to the last else and
    // closes the window, so a new way to quit needs a branch as well as a row.
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Escape in the jotter") << "escape-jot";
    QTest::newRow("Quit of the list menu") << "quit";
    QTest::newRow("Quit of the page menu") << "quitmen";
    QTest::newRow("close button") << "close";
}

void TestStartup::quitPaths()
{
    QFETCH(QString, how);
    AppFixture fx;
    // A last line without its line end: an unchanged list is written back as
    // the file's own bytes.
    fx.putFile(MessFileName, "D" + Sep + "tea");
    MainWindow &mf = fx.start();
    QVERIFY(keys::showActive(&mf));
    // Taken after the start, so the difference found below comes from the quit and not from the
    // start-up.
    const QByteArray prefsBefore = fx.file(PrefFileName);

    if (how == "escape")
        QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    else if (how == "escape-jot")
        QTest::keyClick(control<QPlainTextEdit>(mf, "Jot"), Qt::Key_Escape);
    else if (how == "quit")
        control<QAction>(mf, "Quit")->trigger();
    else if (how == "quitmen")
        control<QAction>(mf, "QuitMen")->trigger();
    else
        QVERIFY(mf.close());

    // Nothing changed: the file keeps its own bytes, even without a last line end.
    QCOMPARE(fx.file(MessFileName), "D" + Sep + "tea");
    // The quit's own write: the run counter and the last quit.
    QVERIFY(fx.file(PrefFileName) != prefsBefore);
    // The close button hides the window and writes the preferences like the others, but leaves
    // this count at 0.
    QCOMPARE(fx.processEnds(), how == "close" ? 0 : 1);
    QVERIFY(!mf.isVisible());
    QVERIFY(fx.prompter.errors().isEmpty());
}

void TestStartup::badRecordKeepsLaterLinesAcrossQuit()
{
    AppFixture fx;
    const QByteArray file = rec("Dx", "before") + rec("Mnine", "bad month") + rec("D", "after") + "Zodd line";
    fx.putFile(MessFileName, file);
    MainWindow &mf = fx.start();
    // Reported once for each reading that met it: the start-up stops at the first.
    QCOMPARE(fx.prompter.errors(), QStringList{"'nine' is not a valid integer value"});
    // All four lines stay in the list although only "before" reaches the window. Writing back just
    // what was shown would lose the other three.
    QCOMPARE(fx.session().messages().count(), 4);
    QCOMPARE(control<QListView>(mf, "AMList")->model()->rowCount(), 1);
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->toPlainText(), QStringLiteral("before"));
    QVERIFY(keys::showActive(&mf));
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.file(MessFileName), file);
}

void TestStartup::unreadMessageFileIsNotWrittenBack()
{
    AppFixture fx;
    // A folder where the file should be: opening succeeds for nothing.
    QVERIFY(QDir(fx.dir.path()).mkdir(MessFileName));
    MainWindow &mf = fx.start();
    // A message file that cannot be read does not stop the start: one error names it, and the
    // window still opens and quits.
    QCOMPARE(fx.prompter.errors().size(), 1);
    QVERIFY(fx.prompter.errors().first().contains(MessFileName));
    QVERIFY(keys::showActive(&mf));
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 1);
    QVERIFY(QFileInfo(fx.path(MessFileName)).isDir());
}

void TestStartup::failedSaveStopsTheQuit()
{
    AppFixture fx;
    // The file can be read at the start and is replaced only afterwards, so here it is the save
    // that fails. In the test above nothing was read and the quit went through; here a list was
    // read, and the quit has to wait until it is written.
    fx.putFile(MessFileName, rec("D", "keep me"));
    MainWindow &mf = fx.start();
    QVERIFY(keys::showActive(&mf));
    // Stand a folder in the way of the save's temporary file and target.
    QVERIFY(QFile::remove(fx.path(MessFileName)));
    QVERIFY(QDir(fx.dir.path()).mkdir(MessFileName));
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 0);
    QCOMPARE(fx.prompter.errors().size(), 1);
    QVERIFY(fx.prompter.errors().first().startsWith("Could not save"));
    // Room again: the next quit saves and ends.
    QVERIFY(QDir(fx.dir.path()).rmdir(MessFileName));
    fx.prompter.clear();
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 1);
    // The file and the folder in its place were both removed, so these bytes can only come from
    // the list that the stopped quit kept in memory.
    QCOMPARE(fx.file(MessFileName), rec("D", "keep me"));
}

QD_TEST_MAIN(QApplication, TestStartup)
#include "tst_startup.moc"
