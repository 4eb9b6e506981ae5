// SPDX-License-Identifier: GPL-3.0-or-later
// The window follows its files (offscreen, the real file watch): a message
// file another program replaced shows on the date shown, the list keeping
// its place; new schemes show in the scheme list; a file that can no longer
// be read is told once in the error box and not written at the quit; a
// conflict copy is offered at the start and when one appears, once each;
// the quit names the other versions it kept.
#include "AppFixture.h"
#include "DataFiles.h"
#include "KeyDriver.h"
#include "Patience.h"
#include "TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

using namespace qd;
using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

// The row of the entry in the top left corner, looked up two pixels in from the edges. It is -1
// where no entry lies there, as an invalid index gives.
int firstRowInSight(const QListView *list)
{
    return list->indexAt(list->viewport()->rect().topLeft() + QPoint(2, 2)).row();
}

} // namespace

class TestFollowWindow : public QObject {
    Q_OBJECT
private slots:
    void newListOnTheDateShownKeepingItsPlace();
    void newSchemesShowInTheList();
    void unreadableFileIsToldOnceAndNotWritten();
    void conflictCopiesAreOfferedOnce();
    void quitNamesTheVersionsKept();
};

void TestFollowWindow::newListOnTheDateShownKeepingItsPlace()
{
    AppFixture fx;
    // Enough records that the list overflows its width and has somewhere to scroll to, which the
    // wait for a scroll bar maximum above 0 confirms.
    const QByteArray many = dailyRecords(600);
    fx.putFile(MessFileName, many);
    MainWindow &mf = fx.start();
    QVERIFY(keys::showActive(&mf));
    // The date of the record added below, so that it counts for the day shown: 600 daily ones and
    // this one make the 601 of both labels.
    control<MonthCal>(mf, "Cal")->setDate(QDate(2026, 12, 24));
    control<QTabWidget>(mf, "Page")->setCurrentIndex(1);
    auto *list = control<QListView>(mf, "AMList");
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum() / 2);
    const int place = firstRowInSight(list);
    // Rules out both -1, no entry found, and 0, a list that did not scroll. With either, the check
    // that the place is kept would prove nothing.
    QVERIFY(place > 0);

    replaceFile(fx.path(MessFileName), many + rec("N24/12/2026", "added elsewhere"));
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 601, patience(10s));
    // Waited for on its own, as the scroll position may settle only after the model has its new
    // rows.
    QTRY_COMPARE(firstRowInSight(list), place);
    QCOMPARE(control<QLabel>(mf, "CalDateDisp")->text(), QString("24/12/2026"));
    QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QString("601 messages"));
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QString("601 for today"));
    // A change taken over from outside is no reason for a box of any kind.
    QVERIFY(fx.prompter.shown.empty());
}

void TestFollowWindow::newSchemesShowInTheList()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    auto *schemes = control<QListWidget>(mf, "SList");
    QCOMPARE(schemes->count(), 3);
    // The defaults and one more: the count goes from 3 to 4 and the new scheme stands last, at
    // index 3.
    writeFile(fx.path(SchFileName), defaultSchemeFile() + linesOf({sepBytes("Laptop|Arial|9|0|1|2|3")}));
    QTRY_COMPARE_WITH_TIMEOUT(schemes->count(), 4, patience(10s));
    QCOMPARE(schemes->item(3)->text(), QString("Laptop"));
}

void TestFollowWindow::unreadableFileIsToldOnceAndNotWritten()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "tea"));
    MainWindow &mf = fx.start();
    QVERIFY(QFile::remove(fx.path(MessFileName)));
    // A named pipe under the file's name: something is there, but it is no regular file, and that
    // holds for root too, whom cleared permission bits would not stop. The file has to be removed
    // first, as mkfifo() fails on a name that exists.
    QVERIFY(::mkfifo(QFile::encodeName(fx.path(MessFileName)).constData(), 0600) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.errors().size(), 1, patience(10s));
    QVERIFY2(fx.prompter.errors().first().contains(MessFileName), qPrintable(fx.prompter.errors().first()));
    QCOMPARE(listed(mf), QStringList());
    // The schemes change meanwhile: they are read, the error is not told again.
    writeFile(fx.path(SchFileName), defaultSchemeFile() + linesOf({sepBytes("Laptop|Arial|9|0|1|2|3")}));
    // The fourth scheme proves that the files were looked at again after the failure. Only then
    // does the count of one error below say that it was not repeated.
    QTRY_COMPARE_WITH_TIMEOUT(control<QListWidget>(mf, "SList")->count(), 4, patience(10s));
    QCOMPARE(fx.prompter.errors().size(), 1);
    quitByMenu(mf);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.prompter.errors().size(), 1);
    // A quit that had written the messages would have left a regular file here.
    QVERIFY(!QFileInfo(fx.path(MessFileName)).isFile());
}

void TestFollowWindow::conflictCopiesAreOfferedOnce()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "a"));
    // The copy shares "a" with the message file and has one record more, so exactly one line is to
    // be added and the shared one must not be doubled.
    fx.putFile("QDMFile.sync-conflict-20261219-080000-ABCDEFG.Txt", rec("D", "a") + rec("D", "from the laptop"));
    // Ready before start(), because the question comes up during the start.
    fx.prompter.answerAsk(true);
    MainWindow &mf = fx.start();
    // The question and then the notice of what was done, nothing else.
    QCOMPARE(fx.prompter.shown.size(), size_t(2));
    QCOMPARE(fx.prompter.shown[0].kind, ScriptedPrompter::Shown::AskYesNo);
    QCOMPARE(fx.prompter.shown[0].text,
             QString("Syncthing left another version of QDMFile.Txt beside it, from a change made on two machines "
                     "at once:\nQDMFile.sync-conflict-20261219-080000-ABCDEFG.Txt\n\nAdd the lines of that version "
                     "that QDMFile.Txt lacks? Nothing is removed from QDMFile.Txt."));
    QCOMPARE(fx.prompter.notices(),
             QStringList("1 line(s) added to QDMFile.Txt; the other version is now called "
                         "QDMFile.sync-conflict-20261219-080000-ABCDEFG (merged).Txt."));
    QCOMPARE(fx.file(MessFileName), rec("D", "a") + rec("D", "from the laptop"));
    QCOMPARE(listed(mf).size(), 2);

    // One that appears later is offered then; declined, it is not again.
    fx.prompter.clear();
    fx.putFile("QDSFile (conflicted copy 2026-12-20 093000).Txt", defaultSchemeFile());
    QTRY_COMPARE_WITH_TIMEOUT(fx.prompter.shown.size(), size_t(1), patience(10s));
    QVERIFY(fx.prompter.shown[0].text.startsWith("Nextcloud or ownCloud left another version of QDSFile.Txt"));
    // Another change while the declined copy still lies there. Once the list has four schemes the
    // files have been gone through again, and the count of one shows that no second question came
    // with it.
    writeFile(fx.path(SchFileName), defaultSchemeFile() + linesOf({sepBytes("Laptop|Arial|9|0|1|2|3")}));
    QTRY_COMPARE_WITH_TIMEOUT(control<QListWidget>(mf, "SList")->count(), 4, patience(10s));
    QCOMPARE(fx.prompter.shown.size(), size_t(1));
}

void TestFollowWindow::quitNamesTheVersionsKept()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    const QByteArray theirs = linesOf({"Clock", "RunTimes", "9"});
    // No wait follows for the window to notice the change, so the quit itself has to cope with a
    // file that differs from the one it read.
    replaceFile(fx.path(PrefFileName), theirs);
    quitByMenu(mf);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.prompter.notices(),
             QStringList("Another program changed these files while Quillday was open. Quillday saved its own "
                         "version and kept the other beside it, in the data folder:\n"
                         "QDPFile (changed elsewhere 2026-12-20 09.41).Txt"));
    // The other program's bytes are kept unaltered under the new name, whose 09.41 is the same
    // minute as in the time checked below.
    QCOMPARE(fx.file("QDPFile (changed elsewhere 2026-12-20 09.41).Txt"), theirs);
    // The preferences under the usual name are Quillday's own, known by the time it writes into
    // them, which the other version lacks.
    QVERIFY(fx.file(PrefFileName).contains("09:41:07 on 20/12/2026"));
}

QD_TEST_MAIN(QApplication, TestFollowWindow)
#include "tst_followwindow.moc"
