// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: the clock tick, the calendar panel and
// the message lists, driven through the real widgets.
#include "Constants.h"
#include "DialogDriver.h"
#include "TestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace qd;

// Drives the main window inside the test process: controls are fetched by name, clicked or
// triggered, and the labels, lists and pixels that result are read back. Each test builds its own
// AppFixture, puts the files and the starting date in place, and only then calls fx.start(), which
// returns the window not yet shown. The fixture's clock stands at Sunday 20/12/2026, 09:41:07
// unless a test sets it, and Timer3 is fired by hand where a tick is needed. Error boxes are
// collected by fx.prompter, so a test can compare their texts.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void clockTick_data();
    void clockTick();
    void tickDisablesRemoveAndChangeWithoutSelection();
    void calendarMovesReevaluate();
    void monthStepsAtTheEnds();
    void refusedStepReportsAndKeepsDate();
    void todayButtonWhilePanelHidden();
    void panelAndKeyToggle();
    void calendarPanelCoversTheInformationPanel();
    void pagesShowTheFormColour();
    void listFlowsIntoColumns();
    void textsShowAsPlainText();
};

void TestMainWindow::clockTick_data()
{
    QTest::addColumn<bool>("clock");
    QTest::addColumn<bool>("jotter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("firstShow");
    // The two boxes act separately: the jotter decides the height, 430 with it and 318 without,
    // and the clock decides whether time, day and date join the title.
    QTest::newRow("clock off, jotter off") << false << false << "Quillday v3.20" << 318 << false;
    QTest::newRow("clock on, jotter on") << true << true << "Quillday v3.20 - 09:41:07 - Sunday - 20/12/2026" << 430
                                         << false;
    // The first frame already shows what the tick sets, not the layout's
    // placeholders for a second.
    QTest::newRow("first show, clock on, jotter off")
        << true << false << "Quillday v3.20 - 09:41:07 - Sunday - 20/12/2026" << 318 << true;
    QTest::newRow("first show, clock off, jotter on") << false << true << "Quillday v3.20" << 430 << true;
}

void TestMainWindow::clockTick()
{
    QFETCH(bool, clock);
    QFETCH(bool, jotter);
    QFETCH(QString, title);
    QFETCH(int, height);
    QFETCH(bool, firstShow);
    AppFixture fx;
    MainWindow &mf = fx.start();
    // The page menu's On and Off items set the boxes; the tick applies them.
    (clock ? control<QAction>(mf, "ClockOn") : control<QAction>(mf, "ClockOff"))->trigger();
    (jotter ? control<QAction>(mf, "JotOn") : control<QAction>(mf, "JotOff"))->trigger();
    if (firstShow) {
        QCOMPARE(mf.windowTitle(), QStringLiteral(" "));
        QCOMPARE(mf.height(), 430);
        mf.move(100, 200);
        // With the jotter off the height drops from 430 to 318, so the top has to move down by
        // half the difference, 56, to keep the centre. With the top left at 200 the centre would
        // be 56 too high, far beyond the tolerance below.
        const int centre = mf.geometry().center().y();
        // Nothing in between: show() returns before the first paint.
        mf.show();
        // The window keeps its centre, give or take the platform's frame.
        QVERIFY2(qAbs(mf.geometry().center().y() - centre) <= 3,
                 qPrintable(QStringLiteral("centre %1, was %2").arg(mf.geometry().center().y()).arg(centre)));
        QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->isVisible(), jotter);
    } else {
        // The window stays unshown in these rows, so the tick alone must bring the title and
        // height up to date.
        fire(mf, "Timer3");
    }
    QCOMPARE(mf.windowTitle(), title);
    QCOMPARE(mf.height(), height);
    QCOMPARE(mf.width(), 592);
    // The three labels follow the clock in every row, including those where the title leaves it
    // out.
    QCOMPARE(control<QLabel>(mf, "TimeDisp")->text(), QStringLiteral("09:41:07"));
    QCOMPARE(control<QLabel>(mf, "DayDisp")->text(), QStringLiteral("Sunday"));
    QCOMPARE(control<QLabel>(mf, "DateDisp")->text(), QStringLiteral("20/12/2026"));
    // Across midnight the next tick shows the new day.
    fx.clock.set(QDateTime(QDate(2026, 12, 21), QTime(0, 0, 1)));
    fire(mf, "Timer3");
    QCOMPARE(control<QLabel>(mf, "DayDisp")->text(), QStringLiteral("Monday"));
    QCOMPARE(control<QLabel>(mf, "DateDisp")->text(), QStringLiteral("21/12/2026"));
}

void TestMainWindow::tickDisablesRemoveAndChangeWithoutSelection()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "one") + rec("D", "two"));
    MainWindow &mf = fx.start();
    QListView *messageList = control<QListView>(mf, "AMList");
    mf.show();
    fire(mf, "Timer3");
    QVERIFY(!control<QPushButton>(mf, "RemoveM")->isEnabled());
    QVERIFY(!control<QPushButton>(mf, "ChangeM")->isEnabled());
    // The page has to be the current one before the entry's rectangle is asked for and clicked.
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    const QRect second
        = messageList->visualRect(messageList->model()->index(1, 0));
    QTest::mouseClick(messageList->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(control<QPushButton>(mf, "RemoveM")->isEnabled());
    QVERIFY(control<QPushButton>(mf, "ChangeM")->isEnabled());
    // Raw lines count from 0. The second entry is used so that a result stuck at the first line
    // cannot pass.
    QCOMPARE(selectedRawLine(mf), 1);
    // The click has already enabled both buttons; this tick must leave them so while the selection
    // lasts.
    fire(mf, "Timer3");
    QVERIFY(control<QPushButton>(mf, "RemoveM")->isEnabled());
    // A reload empties the selection; the next tick disables both again.
    fx.session().setDate(fx.session().date());
    fire(mf, "Timer3");
    QVERIFY(!control<QPushButton>(mf, "RemoveM")->isEnabled());
    QVERIFY(!control<QPushButton>(mf, "ChangeM")->isEnabled());
}

void TestMainWindow::calendarMovesReevaluate()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("N21/12/2026", "dentist") + rec("WMon", "bins") + rec("M12", "december"));
    MainWindow &mf = fx.start();
    MonthCal *calendar = control<MonthCal>(mf, "Cal");
    QPlainTextEdit *dayMessages = control<QPlainTextEdit>(mf, "TMMem");
    mf.show();
    // 20 December 2026 is a Sunday, so neither the record for the 21st nor the Monday one is due,
    // only the December one.
    QCOMPARE(dayMessages->toPlainText(), QStringLiteral("december"));
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("1 for today"));

    QTest::mouseClick(control<QPushButton>(mf, "ShowCal"), Qt::LeftButton);
    QVERIFY(!control<QFrame>(mf, "CalVis")->isHidden());
    clickDay(calendar, 21);
    QCOMPARE(calendar->date(), QDate(2026, 12, 21));
    // The 21st is a Monday in December, so all three records are due, and their texts come in the
    // order of the file.
    QCOMPARE(dayMessages->toPlainText(), QStringLiteral("dentist\nbins\ndecember"));
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("3 for today"));
    // This label counts all records in the file, while the one above counts those due on the
    // selected date.
    QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("3 messages"));
    QCOMPARE(control<QLabel>(mf, "CalDateDisp")->text(), QStringLiteral("21/12/2026"));
    QCOMPARE(control<QLabel>(mf, "CurDateDisp")->text(), QStringLiteral("21/12/2026"));
    QCOMPARE(control<QLabel>(mf, "DayNameDisp")->text(), QStringLiteral("Monday"));
    QCOMPARE(control<QLabel>(mf, "MonthNameDisp")->text(), QStringLiteral("December"));

    QTest::mouseClick(control<QPushButton>(mf, "DecMonth"), Qt::LeftButton);
    // 21 November 2026 is a Saturday, which none of the three records matches. With nothing due,
    // the print button is hidden as well.
    QCOMPARE(calendar->date(), QDate(2026, 11, 21));
    QCOMPARE(dayMessages->toPlainText(), QString());
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("0 for today"));
    QVERIFY(control<QPushButton>(mf, "PrintBut")->isHidden());
    // Each step button carries the month or year it leads to, so from November 2026 the months
    // read 10 and 12 and the years 2025 and 2027.
    QCOMPARE(control<QPushButton>(mf, "DecMonth")->text(), QStringLiteral("10"));
    QCOMPARE(control<QPushButton>(mf, "IncMonth")->text(), QStringLiteral("12"));
    QCOMPARE(control<QPushButton>(mf, "DecYear")->text(), QStringLiteral("2025"));
    QCOMPARE(control<QPushButton>(mf, "IncYear")->text(), QStringLiteral("2027"));
    // The display lines depend on the records only.
    QCOMPARE(listed(mf), (QStringList{"[N] 21/12/2026 > dentist", "[W] (Mon) > bins", "[M] (Dec) > december"}));

    QTest::mouseClick(control<QPushButton>(mf, "IncYear"), Qt::LeftButton);
    QCOMPARE(calendar->date(), QDate(2027, 11, 21));
    QTest::mouseClick(control<QPushButton>(mf, "TodayBut"), Qt::LeftButton);
    QCOMPARE(calendar->date(), QDate(2026, 12, 20));
    QVERIFY(!control<QPushButton>(mf, "PrintBut")->isHidden());
    QVERIFY(fx.prompter.errors().isEmpty());
}

// Month steps stay within the year: at January and December the button shows a dash and a click on
// it does nothing, rather than moving to the neighbouring year.
void TestMainWindow::monthStepsAtTheEnds()
{
    AppFixture fx;
    fx.clock.set(QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
    fx.putFile(MessFileName, QByteArray());
    MainWindow &mf = fx.start();
    MonthCal *calendar = control<MonthCal>(mf, "Cal");
    QCOMPARE(control<QPushButton>(mf, "DecMonth")->text(), QStringLiteral("-"));
    QSignalSpy changes(calendar, &MonthCal::changed);
    QTest::mouseClick(control<QPushButton>(mf, "DecMonth"), Qt::LeftButton);
    // The date alone would not reveal a change signal sent again for the same day, so the signals
    // are counted too.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(calendar->date(), QDate(2026, 1, 15));
    calendar->setDate(QDate(2026, 12, 15));
    QCOMPARE(control<QPushButton>(mf, "IncMonth")->text(), QStringLiteral("-"));
    QTest::mouseClick(control<QPushButton>(mf, "IncMonth"), Qt::LeftButton);
    QCOMPARE(calendar->date(), QDate(2026, 12, 15));
    QVERIFY(fx.prompter.errors().isEmpty());
}

void TestMainWindow::refusedStepReportsAndKeepsDate()
{
    AppFixture fx;
    fx.clock.set(QDateTime(QDate(2026, 1, 31), QTime(12, 0)));
    MainWindow &mf = fx.start();
    // A step keeps the day number, and 31 January would become 31 February. That date does not
    // exist, so the step is refused with an error box instead of settling on the 28th.
    QTest::mouseClick(control<QPushButton>(mf, "IncMonth"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{"Invalid argument to date encode"});
    QCOMPARE(control<MonthCal>(mf, "Cal")->date(), QDate(2026, 1, 31));
    QCOMPARE(control<QLabel>(mf, "CurDateDisp")->text(), QStringLiteral("31/01/2026"));
}

void TestMainWindow::todayButtonWhilePanelHidden()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("N20/12/2026", "today's"));
    MainWindow &mf = fx.start();
    control<MonthCal>(mf, "Cal")->setDate(QDate(2026, 12, 10));
    QCOMPARE(fx.session().day().due(), 0);
    // The window is never shown here, so isVisible() would be false for any control. isHidden()
    // tells whether the panel itself is hidden.
    QVERIFY(control<QFrame>(mf, "CalVis")->isHidden());
    QTest::mouseClick(control<QPushButton>(mf, "TodayBut"), Qt::LeftButton);
    QCOMPARE(fx.session().day().due(), 1);
    QVERIFY(control<QFrame>(mf, "CalVis")->isHidden());
    // Already on today: no reload at all.
    QSignalSpy changes(control<MonthCal>(mf, "Cal"), &MonthCal::changed);
    QTest::mouseClick(control<QPushButton>(mf, "TodayBut"), Qt::LeftButton);
    QCOMPARE(changes.count(), 0);
}

void TestMainWindow::panelAndKeyToggle()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    mf.show();
    QTest::mouseClick(control<QPushButton>(mf, "ShowCal"), Qt::LeftButton);
    QVERIFY(control<QFrame>(mf, "CalVis")->isVisible());
    QCOMPARE(control<QPushButton>(mf, "ShowCal")->text(), QStringLiteral("&Date>>"));
    QTest::mouseClick(control<QPushButton>(mf, "ShowCal"), Qt::LeftButton);
    QVERIFY(control<QFrame>(mf, "CalVis")->isHidden());

    // A control on a page that is not current does not count as visible, so the page is chosen
    // before KeyPan is tested with isVisible().
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    QVERIFY(control<QFrame>(mf, "KeyPan")->isHidden());
    QTest::mouseClick(control<QPushButton>(mf, "ToggleKey"), Qt::LeftButton);
    QVERIFY(control<QFrame>(mf, "KeyPan")->isVisible());
    QCOMPARE(control<QPlainTextEdit>(mf, "KeyMem")->toPlainText().split('\n').value(0),
             QStringLiteral("[N] <Date>\tOne date only"));
    // The menu item and the button toggle the same panel, so the item closes what the button
    // opened.
    control<QAction>(mf, "KeyMenu")->trigger();
    QVERIFY(control<QFrame>(mf, "KeyPan")->isHidden());
}

void TestMainWindow::calendarPanelCoversTheInformationPanel()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    fire(mf, "Timer3");
    QTest::mouseClick(control<QPushButton>(mf, "ShowCal"), Qt::LeftButton);
    // geometry() counts from the parent widget, so this comparison and the grabs of the Today page
    // below need both panels to be direct children of that page.
    QVERIFY(control<QFrame>(mf, "CalVis")->geometry().contains(control<QFrame>(mf, "InfoPan")->geometry()));
    // What shows in the panel's place must not depend on what lies under it.
    const QImage over = control<QWidget>(mf, "Today")->grab(control<QFrame>(mf, "CalVis")->geometry()).toImage();
    control<QFrame>(mf, "InfoPan")->hide();
    control<QPlainTextEdit>(mf, "TMMem")->hide();
    const QImage alone = control<QWidget>(mf, "Today")->grab(control<QFrame>(mf, "CalVis")->geometry()).toImage();
    // A see-through spot in the calendar panel would show the information panel or the messages in
    // the first picture and not in the second.
    QCOMPARE(over, alone);
}

void TestMainWindow::pagesShowTheFormColour()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "PrefsTab"));
    const QColor form(200, 100, 50);
    // The answer is set before the click because the colour is asked for during it, and the
    // picture is taken straight afterwards.
    fx.prompter.answerColour(form);
    QTest::mouseClick(control<QPushButton>(mf, "FormCol"), Qt::LeftButton);
    // A spot of the page with no control on it, and one inside a panel.
    // Taken from the whole window, so that the tab pane behind the page counts.
    const QImage window = mf.grab().toImage();
    // mapTo() turns a point of the page into one of the window. The points are then used as image
    // pixels, which holds at a device pixel ratio of 1.
    QCOMPARE(window.pixelColor(control<QWidget>(mf, "PrefsTab")->mapTo(&mf, QPoint(314, 100))), form);
    QCOMPARE(window.pixelColor(control<QWidget>(mf, "PrefsTab")->mapTo(&mf, QPoint(100, 125))), form);
    QCOMPARE(window.pixelColor(2, 200), form);
}

void TestMainWindow::listFlowsIntoColumns()
{
    AppFixture fx;
    fx.putFile(MessFileName, testing::dailyRecords(200));
    MainWindow &mf = fx.start();
    QListView *messageList = control<QListView>(mf, "AMList");
    mf.show();
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    // The list may be laid out only once events are processed, so the scroll range is waited for.
    // Entries run down and then on into a new column, which is why only the horizontal bar is
    // needed.
    QTRY_VERIFY(messageList->horizontalScrollBar()->maximum() > 0);
    QVERIFY(!messageList->verticalScrollBar()->isVisible());
    // Entry 0 and the first entry of the second column lie side by side.
    const QRect first
        = messageList->visualRect(messageList->model()->index(0, 0));
    // Entries of one column share their x, so the first entry with another x heads the second
    // column. The search needs a second column in order to stop, and the scroll range awaited
    // above comes before it for that reason.
    int next = 1;
    while (messageList->visualRect(messageList->model()->index(next, 0)).x()
           == first.x())
        ++next;
    const QRect second
        = messageList->visualRect(messageList->model()->index(next, 0));
    QCOMPARE(second.y(), first.y());
    // A column is at least about as wide as the visible area, so the second one begins at its
    // right edge or beyond; one pixel is allowed for.
    QVERIFY(second.x() >= first.x() + messageList->viewport()->width() - 1);
}

void TestMainWindow::textsShowAsPlainText()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "<b>x</b>"));
    MainWindow &mf = fx.start();
    // Had the text been taken as HTML, the tags would have become formatting and only 'x' would be
    // read back.
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->toPlainText(), QStringLiteral("<b>x</b>"));
}

// Widgets need a QApplication, not just a QCoreApplication. The .moc include that follows is
// needed because the Q_OBJECT class is defined in a .cpp file.
QD_TEST_MAIN(QApplication, TestMainWindow)
#include "tst_mainwindow.moc"
