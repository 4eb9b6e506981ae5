// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences file through the whole program: first run, quit, the next
// start, and files that must survive a start-up that stopped early.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

// Each test makes an AppFixture, which holds the data folder, the clock and the scripted answers
// to dialogs. start() runs the program on that folder and returns its window, quitByMenu() ends
// it, and the files left behind are compared byte by byte. Files and clock are set before start(),
// because the start-up reads them; a second start() on the same fixture sees what the first one
// stored.
class TestPrefsWindow : public QObject {
    Q_OBJECT
private slots:
    void firstRun();
    void quitWritesTheExampleLayout();
    void nextStartShowsRunAndLastQuit();
    void badValueStopsStartUp();
    void failedReadMLeavesTheOtherFiles();
};

void TestPrefsWindow::firstRun()
{
    AppFixture fx;
    MainWindow &mf = fx.start({"/P"}); // no passive date yet: no quit
    QVERIFY(!fx.endedAtStart());
    QVERIFY(fx.prompter.shown.empty());
    // The file made at start-up still says 0 while the label below already says 1: the raised
    // count reaches the file at the quit.
    QCOMPARE(fx.file(PrefFileName), QByteArray("Jotter\r\nRunTimes\r\n0\r\n"));
    QCOMPARE(fx.file(JotFileName), defaultJotterFile());
    QCOMPARE(fx.file(SchFileName), defaultSchemeFile());

    QVERIFY(control<QCheckBox>(mf, "Jotter")->isChecked());
    QVERIFY(!control<QCheckBox>(mf, "Clock")->isChecked());
    // isHidden() asks about the panel's own state, so the answer does not depend on whether its
    // parents are on screen.
    QVERIFY(control<QFrame>(mf, "CalVis")->isHidden());
    QCOMPARE(control<QLabel>(mf, "RunDisp")->text(), QString("You have loaded Quillday 1 times."));
    // With no LastLoaded in the file the label keeps the text it was created with, which is its
    // own name.
    QCOMPARE(control<QLabel>(mf, "LastLoadDisp")->text(), QString("LastLoadDisp"));
    QCOMPARE(fx.session().prefs().passiveDate(), QString());
    QCOMPARE(fx.session().appearance().fontName, QString("MS Sans Serif"));
    QCOMPARE(fx.session().appearance().fontColour, SysWindowText);

    quitByMenu(mf);
    // The quit writes out the look and the dates too, so the three lines of the first file have
    // grown to the full layout. The count is 1, as shown in the window.
    QCOMPARE(fx.file(PrefFileName),
             linesOf({"Jotter", "Font", "MS Sans Serif", "FontSize", "8", "FontCol", "-2147483640", "PageCol",
                      "-2147483643", "FormCol", "-2147483633", "JotCol", "-2147483643", "RunTimes", "1",
                      "LastLoaded", "09:41:07 on 20/12/2026", "PassiveDate", "20/12/2026"}));
    // A quit adds one line end to the jotter text even when nothing was typed.
    QCOMPARE(fx.file(JotFileName), defaultJotterFile() + "\r\n");
    QCOMPARE(fx.file(SchFileName), defaultSchemeFile());
}

void TestPrefsWindow::quitWritesTheExampleLayout()
{
    AppFixture fx;
    // The stored 11 becomes 12 on loading, and 12 is what the quit writes. The page colour 255 is
    // there to be replaced by the reset.
    fx.putFile(PrefFileName, linesOf({"Clock", "Jotter", "CalOn", "PageCol", "255", "RunTimes", "11"}));
    fx.clock.set(QDateTime(QDate(1998, 12, 15), QTime(14, 5, 31)));
    MainWindow &mf = fx.start();
    QVERIFY(control<QCheckBox>(mf, "Clock")->isChecked());
    QVERIFY(!control<QFrame>(mf, "CalVis")->isHidden());
    // The file had CalOn; closing the panel must drop that line from what the quit writes.
    QTest::mouseClick(control<QPushButton>(mf, "ShowCal"), Qt::LeftButton); // closes the calendar panel
    QVERIFY(control<QFrame>(mf, "CalVis")->isHidden());
    QTest::mouseClick(control<QPushButton>(mf, "ResetCols"), Qt::LeftButton);
    quitByMenu(mf);
    QCOMPARE(fx.file(PrefFileName),
             linesOf({"Clock", "Jotter", "Font", "MS Sans Serif", "FontSize", "8", "FontCol", "0", "PageCol",
                      "16777215", "FormCol", "-2147483633", "JotCol", "16777215", "RunTimes", "12", "LastLoaded",
                      "14:05:31 on 15/12/1998", "PassiveDate", "15/12/1998"}));
}

void TestPrefsWindow::nextStartShowsRunAndLastQuit()
{
    AppFixture fx;
    // This first run leaves a count of 1, a quit time of 09:41:07 and the passive date 20/12/2026
    // for the starts that follow.
    quitByMenu(fx.start());
    fx.clock.set(QDateTime(QDate(2026, 12, 20), QTime(18, 0, 0)));
    MainWindow &second = fx.start();
    QCOMPARE(control<QLabel>(second, "RunDisp")->text(), QString("You have loaded Quillday 2 times."));
    QCOMPARE(control<QLabel>(second, "LastLoadDisp")->text(), QString("Last quit: 09:41:07 on 20/12/2026"));
    QCOMPARE(fx.session().prefs().passiveDate(), QString("20/12/2026"));
    // Unknown faces and long names are kept as they were stored.
    control<QCheckBox>(second, "Jotter")->setChecked(false);
    Appearance unknownFace = fx.session().appearance();
    unknownFace.fontName = "No Such Face Anywhere";
    fx.session().setAppearance(unknownFace);
    quitByMenu(second);

    // "/P" quits on a day the program already quit normally, and stores nothing.
    const QByteArray stored = fx.file(PrefFileName);
    QVERIFY(!stored.contains("Jotter\r\n"));
    QVERIFY(stored.contains("Font\r\nNo Such Face Anywhere\r\n"));
    // The stored passive date is today's, so the program ends during start-up.
    fx.start({"/P"});
    QVERIFY(fx.endedAtStart());
    fx.stop();
    QCOMPARE(fx.file(PrefFileName), stored);

    fx.clock.set(QDateTime(QDate(2026, 12, 21), QTime(8, 0, 0)));
    // The stored date is now yesterday's, so "/P" runs on. The count of 3 below shows that the
    // start which ended at once was not counted.
    MainWindow &nextDay = fx.start({"/P"});
    QVERIFY(!fx.endedAtStart());
    QVERIFY(!control<QCheckBox>(nextDay, "Jotter")->isChecked()); // hidden, with its text loaded
    QVERIFY(control<QPlainTextEdit>(nextDay, "Jot")->toPlainText().startsWith("Welcome to Quillday v3.20\n"));
    QCOMPARE(fx.session().appearance().fontName, QString("No Such Face Anywhere"));
    QCOMPARE(control<QLabel>(nextDay, "RunDisp")->text(), QString("You have loaded Quillday 3 times."));
}

void TestPrefsWindow::badValueStopsStartUp()
{
    AppFixture fx;
    fx.putFile(PrefFileName, linesOf({"Clock", "FontCol", "255", "FontSize", "big", "Jotter", "RunTimes", "3"}));
    MainWindow &mf = fx.start();
    QCOMPARE(fx.prompter.errors(), QStringList{"'big' is not a valid integer value"});
    // What came before the bad value is applied; nothing after it is.
    QVERIFY(control<QCheckBox>(mf, "Clock")->isChecked());
    QCOMPARE(fx.session().appearance().fontColour, 255);
    // The lowest byte of the number is red, so 255 is pure red.
    QCOMPARE(control<QLineEdit>(mf, "ExBox")->palette().color(QPalette::Text), QColor(255, 0, 0));
    QVERIFY(!control<QCheckBox>(mf, "Jotter")->isChecked());
    // RunTimes stands after the bad line and was not reached, so the label keeps its first text.
    QCOMPARE(control<QLabel>(mf, "RunDisp")->text(), QString("RunDisp"));
    // The readers after it did not run, so their files are not made or written.
    QVERIFY(!fx.exists(JotFileName));
    QVERIFY(!fx.exists(SchFileName));
    quitByMenu(mf);
    QVERIFY(!fx.exists(JotFileName));
    QVERIFY(!fx.exists(SchFileName));
    // The preferences are rewritten from what was applied, leaving the bad line out.
    QVERIFY(fx.file(PrefFileName).startsWith("Clock\r\nFont\r\nMS Sans Serif\r\nFontSize\r\n8\r\n"));
    QVERIFY(fx.file(PrefFileName).contains("FontCol\r\n255\r\n"));
    // The stored 3 was not read, so the count is still that of a fresh state and 0 replaces it.
    QVERIFY(fx.file(PrefFileName).contains("RunTimes\r\n0\r\n"));
    // Forgets the first start's error, so that the check below speaks for the second start alone.
    fx.prompter.clear();
    fx.start();
    QVERIFY(fx.prompter.errors().isEmpty());
}

void TestPrefsWindow::failedReadMLeavesTheOtherFiles()
{
    AppFixture fx;
    const QByteArray prefs = linesOf({"Clock", "RunTimes", "41", "PassiveDate", "19/12/2026"});
    // An ordinary quit would add a line end to this text, so a write would show even with nothing
    // edited.
    const QByteArray jot("my notes\r\n\r\nmore\r\n");
    const QByteArray schemes = sepBytes("Mine|Arial|9|1|2|3|4") + "\r\n";
    fx.putFile(PrefFileName, prefs);
    fx.putFile(JotFileName, jot);
    fx.putFile(SchFileName, schemes);
    // A folder under the file's name exists but cannot be opened for reading, which makes this
    // reader fail whatever rights the user has.
    QVERIFY(QDir(fx.dir.path()).mkdir(MessFileName)); // the message file cannot be read
    MainWindow &mf = fx.start();
    QCOMPARE(fx.prompter.errors().size(), 1);
    // Not "42 times": the preferences were not applied. That is why the quit must leave them
    // alone, unlike after a bad value, where the part that was read is written back.
    QCOMPARE(control<QLabel>(mf, "RunDisp")->text(), QString("RunDisp"));
    QTest::mouseClick(control<QPushButton>(mf, "ResetCols"), Qt::LeftButton); // settings change, still not saved
    quitByMenu(mf);
    // The quit still ends the program, though it stores nothing.
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.file(PrefFileName), prefs);
    QCOMPARE(fx.file(JotFileName), jot);
    QCOMPARE(fx.file(SchFileName), schemes);
}

// These tests build real widgets, which need a QApplication.
QD_TEST_MAIN(QApplication, TestPrefsWindow)
#include "tst_prefswindow.moc"
