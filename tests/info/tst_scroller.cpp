// SPDX-License-Identifier: GPL-3.0-or-later
// The about scroller and the texts of the Information page, with the tick
// handler driven directly instead of by the timer.
#include "AppFixture.h"
#include "ScrollText.h"
#include "TestMain.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace qd;

namespace {

// One moment at which a label that has gone out at the top comes back below with a new line.
// wholeCycle works out one list of these by arithmetic, records another from the widgets, and
// compares the two entry by entry.
struct Wrap {
    int tick;
    int label; // 0 for Line1 .. 4 for Line5
    int line;  // the line of the scroll text it shows
    bool operator==(const Wrap &o) const { return tick == o.tick && label == o.label && line == o.line; }
};

// The position in this list is the label number that Wrap and the test tables use, so index 2 is
// Line3. Snapshot fills its lists in the same order; a changed order here would shift the expected
// label numbers.
QList<QLabel *> labels(MainWindow &mf)
{
    return {control<QLabel>(mf, "Line1"), control<QLabel>(mf, "Line2"), control<QLabel>(mf, "Line3"),
            control<QLabel>(mf, "Line4"), control<QLabel>(mf, "Line5")};
}

// The scroller as it stands between two ticks. Comparing two of them shows which labels moved, and
// also proves that a click on the button by itself moved nothing.
struct Snapshot {
    QList<int> tops;
    QStringList texts;
    QString counter;
    bool operator==(const Snapshot &o) const { return tops == o.tops && texts == o.texts && counter == o.counter; }
};

Snapshot snapshot(MainWindow &mf)
{
    Snapshot s;
    for (QLabel *l : labels(mf)) {
        s.tops << l->y();
        s.texts << l->text();
    }
    s.counter = control<QLineEdit>(mf, "CurLine")->text();
    return s;
}

// Ticks until some label wraps; returns that label, or -1 after many ticks.
int tickToNextWrap(MainWindow &mf, int limit = 100)
{
    // An ordinary tick lowers a top by 2, so a top that has grown can only be a wrap. Wraps come 8
    // or 9 ticks apart, which the default limit of 100 covers many times over. The wrapping tick
    // has been fired by the time this returns, so the caller can read the new text and counter at
    // once.
    for (int i = 0; i < limit; ++i) {
        const Snapshot before = snapshot(mf);
        fire(mf, "ScrollTimer");
        const Snapshot after = snapshot(mf);
        for (int l = 0; l < 5; ++l)
            if (after.tops[l] > before.tops[l])
                return l;
    }
    return -1;
}

// Needed before a test clicks, types or asks isVisible(), as a widget on a page that is not
// current does not count as visible. Tests that only fire ticks and read positions and texts, such
// as wholeCycle, do without it.
void showInfoPage(MainWindow &mf)
{
    mf.show();
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "InfoTab"));
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
}

} // namespace

// The numbers in these tests follow from the movement. Each tick takes 2 off a top; a top of -16
// still stays, -17 or less wraps to 65. Line1 starts at 0 and is at -18 on tick 9. After a wrap it
// needs 41 ticks, since 65 - 82 = -17, so it wraps again on tick 50.
class TestScroller : public QObject {
    Q_OBJECT
private slots:
    void scrollTextShape();
    void acknowledgementsAndParameters();
    void startsStoppedAndEmpty();
    void firstWraps_data();
    void firstWraps();
    void wholeCycle();
    void endMarkShowsLineZero();
    void stopAndStartResume();
    void pendingEventsRunMidTick();
    void counterShownByDoubleClick();
    void typedCounter_data();
    void typedCounter();
};

void TestScroller::scrollTextShape()
{
    const QStringList s = scrollText();
    QCOMPARE(s.size(), 68);
    QCOMPARE(s[0], QString());
    QVERIFY(!s[1].isEmpty());
    QVERIFY(!s[63].isEmpty());
    for (int i = 1; i <= 63; ++i) {
        QVERIFY2(s[i].size() <= 52, qPrintable(s[i]));
        QVERIFY2(!(s[i].isEmpty() && s[i + 1].isEmpty()) || i == 63, qPrintable(QString::number(i)));
        QVERIFY(s[i] != QLatin1String("#"));
    }
    // The end mark has index 67 and is never shown itself, so one turn of the text has 67 lines, 0
    // to 66.
    QCOMPARE(s.mid(64), (QStringList{{}, {}, {}, QStringLiteral("#")}));
}

void TestScroller::acknowledgementsAndParameters()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QCOMPARE(control<QTabWidget>(mf, "PageControl1")->currentWidget(), control<QWidget>(mf, "AboutQD"));
    const QStringList beta = control<QPlainTextEdit>(mf, "BetaMem")->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(beta.size(), 11);
    // Exactly the parts 3, 7 and 9 are empty; an added or lost line anywhere before them shifts
    // these numbers and the count of 11.
    for (int i = 0; i < 11; ++i)
        QCOMPARE(beta[i].isEmpty(), i == 3 || i == 7 || i == 9);
    // The licence is named where the user reads about the program.
    QVERIFY2(control<QPlainTextEdit>(mf, "BetaMem")
                 ->toPlainText()
                 .contains(QStringLiteral("GNU General Public License, version 3 or later")),
             qPrintable(control<QPlainTextEdit>(mf, "BetaMem")->toPlainText()));
    QCOMPARE(control<QPlainTextEdit>(mf, "InfMem")->toPlainText(),
             QStringLiteral("Accepted parameters:\n/P\tIf already run today, quit\n"
                            "/QNM\tIf no messages for today,\n\tquit"));
}

void TestScroller::startsStoppedAndEmpty()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QVERIFY(!control<QTimer>(mf, "ScrollTimer")->isActive());
    QCOMPARE(control<QTimer>(mf, "ScrollTimer")->interval(), 200);
    QCOMPARE(control<QPushButton>(mf, "StartScroll")->text(), QStringLiteral("&Start"));
    // isHidden() asks whether the field itself is hidden. isVisible() would also be false just
    // because its page or window is not shown, and would prove nothing here.
    QVERIFY(control<QLineEdit>(mf, "CurLine")->isHidden());
    const Snapshot s = snapshot(mf);
    QCOMPARE(s.tops, (QList<int>{0, 16, 32, 48, 64}));
    QCOMPARE(s.texts, QStringList(5, QString()));
    QCOMPARE(s.counter, QStringLiteral("0"));
}

void TestScroller::firstWraps_data()
{
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("label");
    QTest::addColumn<int>("line");
    // The start tops are 16 apart, so each label wraps 8 ticks after the one above it: Line2 is at
    // 16 - 34 = -18 on tick 17. The second round begins 9 ticks after Line5, because a wrapped
    // label restarts at 65, not at 64.
    QTest::newRow("Line1 on tick 9") << 9 << 0 << 1;
    QTest::newRow("Line2 on tick 17") << 17 << 1 << 2;
    QTest::newRow("Line3 on tick 25") << 25 << 2 << 3;
    QTest::newRow("Line4 on tick 33") << 33 << 3 << 4;
    QTest::newRow("Line5 on tick 41") << 41 << 4 << 5;
    QTest::newRow("Line1 again on tick 50") << 50 << 0 << 6;
    QTest::newRow("Line2 again on tick 58") << 58 << 1 << 7;
}

void TestScroller::firstWraps()
{
    QFETCH(int, tick);
    QFETCH(int, label);
    QFETCH(int, line);
    AppFixture fx;
    MainWindow &mf = fx.start();
    showInfoPage(mf);
    QLabel *l = labels(mf)[label];
    for (int t = 1; t < tick; ++t)
        fire(mf, "ScrollTimer");
    // One tick before: still above the wrap, its bottom edge at or below 0.
    QVERIFY(l->y() + l->height() >= 0);
    // The counter holds the number of the line taken last, so it changes only with a wrap and is
    // still one behind here.
    QCOMPARE(control<QLineEdit>(mf, "CurLine")->text(), QString::number(line - 1));
    fire(mf, "ScrollTimer");
    QCOMPARE(l->y(), 65);
    QCOMPARE(l->text(), scrollText()[line]);
    QCOMPARE(control<QLineEdit>(mf, "CurLine")->text(), QString::number(line));
}

// Over three turns of the text every wrap comes on its tick with the next
// line: labels wrap every 41 ticks, the text repeats after 67 wraps.
void TestScroller::wholeCycle()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QList<Wrap> want;
    {
        QList<Wrap> events;
        // Five wraps in 41 ticks make three turns of 67 wraps about 3 * 67 * 41 / 5 = 1648 ticks
        // long. The 201st wrap comes on tick 9 + 40 * 41 = 1649, so the added 50 is what brings
        // the end of the third turn into the list.
        const int lastTick = 3 * 67 * 41 / 5 + 50;
        for (int label = 0; label < 5; ++label)
            for (int t = 9 + 8 * label; t <= lastTick; t += 41)
                events.append({t, label, 0});
        // The events were made label by label, but lines are handed out in the order of time. No
        // two labels share a tick, as their first ticks 9, 17, 25, 33 and 41 all differ by less
        // than 41.
        std::sort(events.begin(), events.end(), [](const Wrap &a, const Wrap &b) {
            return a.tick != b.tick ? a.tick < b.tick : a.label < b.label;
        });
        for (int i = 0; i < events.size(); ++i)
            events[i].line = (i + 1) % 67;
        want = events;
    }
    QList<Wrap> got;
    for (int t = 1; t <= want.last().tick; ++t) {
        const Snapshot before = snapshot(mf);
        fire(mf, "ScrollTimer");
        const Snapshot after = snapshot(mf);
        for (int l = 0; l < 5; ++l) {
            if (after.tops[l] > before.tops[l]) {
                QCOMPARE(after.tops[l], 65);
                // The counter read after the tick is the index of the line just taken. This holds
                // for one wrap per tick, which is what the expected list has.
                const int n = after.counter.toInt();
                QCOMPARE(after.texts[l], scrollText()[n]);
                got.append({t, l, n});
            } else {
                // Labels that do not wrap must still move on every tick, the one in which another
                // label wraps included.
                QCOMPARE(after.tops[l], before.tops[l] - 2);
            }
        }
    }
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        QVERIFY2(got[i] == want[i], qPrintable(QStringLiteral("wrap %1: tick %2 label %3 line %4")
                                                   .arg(i).arg(got[i].tick).arg(got[i].label).arg(got[i].line)));
}

// After line 63 come the empty lines 64 to 66 and line 0 instead of the
// end mark, then line 1 again.
void TestScroller::endMarkShowsLineZero()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    // The counter field is itself the scroller's place in the text: the next wrap takes the number
    // after the one found there. Setting 62 therefore skips to the end of the text without firing
    // hundreds of ticks.
    control<QLineEdit>(mf, "CurLine")->setText(QStringLiteral("62"));
    QStringList shown, counters;
    for (int i = 0; i < 6; ++i) {
        const int l = tickToNextWrap(mf);
        QVERIFY(l >= 0);
        shown << labels(mf)[l]->text();
        counters << control<QLineEdit>(mf, "CurLine")->text();
    }
    QCOMPARE(counters, (QStringList{"63", "64", "65", "66", "0", "1"}));
    QCOMPARE(shown, (QStringList{scrollText()[63], {}, {}, {}, {}, scrollText()[1]}));
    QVERIFY(!shown[0].isEmpty());
}

void TestScroller::stopAndStartResume()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    showInfoPage(mf);
    for (int t = 0; t < 20; ++t)
        fire(mf, "ScrollTimer");
    const Snapshot at20 = snapshot(mf);
    QCOMPARE(at20.counter, QStringLiteral("2"));

    QTest::mouseClick(control<QPushButton>(mf, "StartScroll"), Qt::LeftButton);
    QVERIFY(control<QTimer>(mf, "ScrollTimer")->isActive());
    QCOMPARE(control<QPushButton>(mf, "StartScroll")->text(), QStringLiteral("&Stop"));
    QVERIFY(snapshot(mf) == at20);

    QTest::mouseClick(control<QPushButton>(mf, "StartScroll"), Qt::LeftButton);
    QVERIFY(!control<QTimer>(mf, "ScrollTimer")->isActive());
    QCOMPARE(control<QPushButton>(mf, "StartScroll")->text(), QStringLiteral("&Start"));
    QVERIFY(snapshot(mf) == at20);

    // Running on from where it stood: Line3 wraps on tick 25 with line 3.
    for (int t = 21; t <= 25; ++t)
        fire(mf, "ScrollTimer");
    QCOMPARE(control<QLabel>(mf, "Line3")->y(), 65);
    QCOMPARE(control<QLabel>(mf, "Line3")->text(), scrollText()[3]);
    QCOMPARE(control<QLineEdit>(mf, "CurLine")->text(), QStringLiteral("3"));

    // Another page does not stop it; only the button does.
    QTest::mouseClick(control<QPushButton>(mf, "StartScroll"), Qt::LeftButton);
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "Today"));
    QVERIFY(control<QTimer>(mf, "ScrollTimer")->isActive());
    // The Information page is no longer the current one, so the button is pressed by click(),
    // which needs no visible widget, instead of by a mouse event.
    control<QPushButton>(mf, "StartScroll")->click();
    QVERIFY(!control<QTimer>(mf, "ScrollTimer")->isActive());
}

// Pending events run after the move and before the wrap; a Stop clicked
// there stops the timer while the tick still finishes.
void TestScroller::pendingEventsRunMidTick()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    showInfoPage(mf);
    QTest::mouseClick(control<QPushButton>(mf, "StartScroll"), Qt::LeftButton);
    // Eight ticks bring Line1 to -16, the last place before its wrap, so that the next tick both
    // moves and wraps it.
    for (int t = 1; t < 9; ++t)
        fire(mf, "ScrollTimer");

    int seenTop = 0;
    QString seenCounter;
    // A queued call waits until events are processed. It is posted before the tick and so runs
    // inside it, at the point where the tick handler lets pending events through.
    QMetaObject::invokeMethod(
        &mf,
        [&] {
            seenTop = control<QLabel>(mf, "Line1")->y();
            seenCounter = control<QLineEdit>(mf, "CurLine")->text();
            QTest::mouseClick(control<QPushButton>(mf, "StartScroll"), Qt::LeftButton);
        },
        Qt::QueuedConnection);
    fire(mf, "ScrollTimer");

    // -18 is 9 * 2 above the start and not yet 65, so the call ran between the move and the wrap.
    // Had it not run at all, the 0 set above would still be here.
    QCOMPARE(seenTop, -18);
    QCOMPARE(seenCounter, QStringLiteral("0"));
    QVERIFY(!control<QTimer>(mf, "ScrollTimer")->isActive());
    QCOMPARE(control<QPushButton>(mf, "StartScroll")->text(), QStringLiteral("&Start"));
    // The wrap came after the Stop: the label, its text and the counter are all brought up to date
    // although the timer no longer runs.
    QCOMPARE(control<QLabel>(mf, "Line1")->y(), 65);
    QCOMPARE(control<QLabel>(mf, "Line1")->text(), scrollText()[1]);
    QCOMPARE(control<QLineEdit>(mf, "CurLine")->text(), QStringLiteral("1"));
}

void TestScroller::counterShownByDoubleClick()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QLineEdit *lineNumber = control<QLineEdit>(mf, "CurLine");
    showInfoPage(mf);
    const QPoint free(300, 40); // right of the empty labels
    QTest::mouseDClick(control<QFrame>(mf, "ScrPan"), Qt::LeftButton, {}, free);
    QVERIFY(lineNumber->isVisible());
    QCOMPARE(lineNumber->geometry(), QRect(168, 96, 73, 24));
    QCOMPARE(lineNumber->text(), QStringLiteral("0"));
    for (int t = 1; t <= 9; ++t)
        fire(mf, "ScrollTimer");
    QCOMPARE(lineNumber->text(), QStringLiteral("1"));
    // The same double click that showed the counter hides it again, also after ticks have changed
    // its number.
    QTest::mouseDClick(control<QFrame>(mf, "ScrPan"), Qt::LeftButton, {}, free);
    QVERIFY(lineNumber->isHidden());
}

// What the user types into the shown counter: 67 or more shows empty lines
// and keeps counting; other text never raises an error at every tick.
void TestScroller::typedCounter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("counters"); // after each of the next three wraps
    QTest::addColumn<QList<int>>("lines");     // the line shown, -1 for one ScrMem lacks
    // The end mark's own number is not turned back to 0 when typed; only stepping from 66 onto 67
    // does that, as the row for 66 shows. From 67 the count goes on to 68, past the text.
    QTest::newRow("67") << "67" << QStringList{"68", "69", "70"} << QList<int>{-1, -1, -1};
    QTest::newRow("1000") << "1000" << QStringList{"1001", "1002", "1003"} << QList<int>{-1, -1, -1};
    QTest::newRow("back in range") << "5" << QStringList{"6", "7", "8"} << QList<int>{6, 7, 8};
    QTest::newRow("66") << "66" << QStringList{"0", "1", "2"} << QList<int>{0, 1, 2};
    QTest::newRow("negative") << "-2" << QStringList{"-1", "0", "1"} << QList<int>{-1, 0, 1};
    // One more than 2147483647 does not fit an int, so the count begins again at 0.
    QTest::newRow("largest number starts over")
        << "2147483647" << QStringList{"0", "1", "2"} << QList<int>{0, 1, 2};
    QTest::newRow("not a number counts as 0") << "abc" << QStringList{"1", "2", "3"} << QList<int>{1, 2, 3};
    QTest::newRow("emptied") << "" << QStringList{"1", "2", "3"} << QList<int>{1, 2, 3};
}

void TestScroller::typedCounter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, counters);
    QFETCH(QList<int>, lines);
    AppFixture fx;
    MainWindow &mf = fx.start();
    QLineEdit *lineNumber = control<QLineEdit>(mf, "CurLine");
    showInfoPage(mf);
    QTest::mouseDClick(control<QFrame>(mf, "ScrPan"), Qt::LeftButton, {}, QPoint(300, 40));
    QVERIFY(lineNumber->isVisible());
    lineNumber->setFocus();
    lineNumber->selectAll();
    // The old text is deleted with a key of its own, because the "emptied" row types nothing and
    // would otherwise leave the old number standing.
    QTest::keyClick(lineNumber, Qt::Key_Delete);
    QTest::keyClicks(lineNumber, typed);
    QCOMPARE(lineNumber->text(), typed);

    // A tick that takes no line leaves the typed text as it is.
    fire(mf, "ScrollTimer");
    QCOMPARE(lineNumber->text(), typed);

    for (int i = 0; i < 3; ++i) {
        // Only one tick has been fired so far, so the first search ends on tick 9 with Line1; the
        // next two end with Line2 and Line3.
        const int l = tickToNextWrap(mf);
        QVERIFY(l >= 0);
        QCOMPARE(lineNumber->text(), counters[i]);
        QCOMPARE(labels(mf)[l]->text(), lines[i] < 0 ? QString() : scrollText()[lines[i]]);
    }
    // Nothing was put before the user in all these ticks, whatever had been typed.
    QVERIFY(fx.prompter.shown.empty());
}

QD_TEST_MAIN(QApplication, TestScroller)
#include "tst_scroller.moc"
