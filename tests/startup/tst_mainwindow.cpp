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
    TMF &mf = fx.start();
    // The page menu's On and Off items set the boxes; the tick applies them.
    (clock ? mf.ClockOn : mf.ClockOff)->trigger();
    (jotter ? mf.JotOn : mf.JotOff)->trigger();
    if (firstShow) {
        QCOMPARE(mf.windowTitle(), QStringLiteral(" "));
        QCOMPARE(mf.height(), 430);
        mf.move(100, 200);
        const int centre = mf.geometry().center().y();
        // Nothing in between: show() returns before the first paint.
        mf.show();
        // The window keeps its centre, give or take the platform's frame.
        QVERIFY2(qAbs(mf.geometry().center().y() - centre) <= 3,
                 qPrintable(QStringLiteral("centre %1, was %2").arg(mf.geometry().center().y()).arg(centre)));
        QCOMPARE(mf.Jot->isVisible(), jotter);
    } else {
        mf.Timer3Timer();
    }
    QCOMPARE(mf.windowTitle(), title);
    QCOMPARE(mf.height(), height);
    QCOMPARE(mf.width(), 592);
    QCOMPARE(mf.TimeDisp->text(), QStringLiteral("09:41:07"));
    QCOMPARE(mf.DayDisp->text(), QStringLiteral("Sunday"));
    QCOMPARE(mf.DateDisp->text(), QStringLiteral("20/12/2026"));
    // Across midnight the next tick shows the new day.
    fx.clock.set(QDateTime(QDate(2026, 12, 21), QTime(0, 0, 1)));
    mf.Timer3Timer();
    QCOMPARE(mf.DayDisp->text(), QStringLiteral("Monday"));
    QCOMPARE(mf.DateDisp->text(), QStringLiteral("21/12/2026"));
}

void TestMainWindow::tickDisablesRemoveAndChangeWithoutSelection()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "one") + rec("D", "two"));
    TMF &mf = fx.start();
    mf.show();
    mf.Timer3Timer();
    QVERIFY(!mf.RemoveM->isEnabled());
    QVERIFY(!mf.ChangeM->isEnabled());
    mf.Page->setCurrentWidget(mf.AddRemTab);
    const QRect second = mf.AMList->visualRect(mf.AMList->model()->index(1, 0));
    QTest::mouseClick(mf.AMList->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(mf.RemoveM->isEnabled());
    QVERIFY(mf.ChangeM->isEnabled());
    QCOMPARE(mf.selectedRecord(), 1);
    mf.Timer3Timer();
    QVERIFY(mf.RemoveM->isEnabled());
    // A reload empties the selection; the next tick disables both again.
    mf.CalChange();
    mf.Timer3Timer();
    QVERIFY(!mf.RemoveM->isEnabled());
    QVERIFY(!mf.ChangeM->isEnabled());
}

void TestMainWindow::calendarMovesReevaluate()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("N21/12/2026", "dentist") + rec("WMon", "bins") + rec("M12", "december"));
    TMF &mf = fx.start();
    mf.show();
    QCOMPARE(mf.TMMem->toPlainText(), QStringLiteral("december"));
    QCOMPARE(mf.TodMessTotDisp->text(), QStringLiteral("1 for today"));

    QTest::mouseClick(mf.ShowCal, Qt::LeftButton);
    QVERIFY(!mf.CalVis->isHidden());
    clickDay(mf.Cal, 21);
    QCOMPARE(mf.Cal->date(), QDate(2026, 12, 21));
    QCOMPARE(mf.TMMem->toPlainText(), QStringLiteral("dentist\nbins\ndecember"));
    QCOMPARE(mf.TodMessTotDisp->text(), QStringLiteral("3 for today"));
    QCOMPARE(mf.TotMessDisp->text(), QStringLiteral("3 messages"));
    QCOMPARE(mf.CalDateDisp->text(), QStringLiteral("21/12/2026"));
    QCOMPARE(mf.CalVis->DateDisp->text(), QStringLiteral("21/12/2026"));
    QCOMPARE(mf.CalVis->DayNameDisp->text(), QStringLiteral("Monday"));
    QCOMPARE(mf.CalVis->MonthNameDisp->text(), QStringLiteral("December"));

    QTest::mouseClick(mf.CalVis->DecMonth, Qt::LeftButton);
    QCOMPARE(mf.Cal->date(), QDate(2026, 11, 21));
    QCOMPARE(mf.TMMem->toPlainText(), QString());
    QCOMPARE(mf.TodMessTotDisp->text(), QStringLiteral("0 for today"));
    QVERIFY(mf.PrintBut->isHidden());
    QCOMPARE(mf.CalVis->DecMonth->text(), QStringLiteral("10"));
    QCOMPARE(mf.CalVis->IncMonth->text(), QStringLiteral("12"));
    QCOMPARE(mf.CalVis->DecYear->text(), QStringLiteral("2025"));
    QCOMPARE(mf.CalVis->IncYear->text(), QStringLiteral("2027"));
    // The display lines depend on the records only.
    QCOMPARE(listed(mf), (QStringList{"[N] 21/12/2026 > dentist", "[W] (Mon) > bins", "[M] (Dec) > december"}));

    QTest::mouseClick(mf.CalVis->IncYear, Qt::LeftButton);
    QCOMPARE(mf.Cal->date(), QDate(2027, 11, 21));
    QTest::mouseClick(mf.TodayBut, Qt::LeftButton);
    QCOMPARE(mf.Cal->date(), QDate(2026, 12, 20));
    QVERIFY(!mf.PrintBut->isHidden());
    QVERIFY(fx.prompter.errors().isEmpty());
}

void TestMainWindow::monthStepsAtTheEnds()
{
    AppFixture fx;
    fx.clock.set(QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
    fx.putFile(MessFileName, QByteArray());
    TMF &mf = fx.start();
    QCOMPARE(mf.CalVis->DecMonth->text(), QStringLiteral("-"));
    QSignalSpy changes(mf.Cal, &MonthCal::changed);
    QTest::mouseClick(mf.CalVis->DecMonth, Qt::LeftButton);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(mf.Cal->date(), QDate(2026, 1, 15));
    mf.Cal->setDate(QDate(2026, 12, 15));
    QCOMPARE(mf.CalVis->IncMonth->text(), QStringLiteral("-"));
    QTest::mouseClick(mf.CalVis->IncMonth, Qt::LeftButton);
    QCOMPARE(mf.Cal->date(), QDate(2026, 12, 15));
    QVERIFY(fx.prompter.errors().isEmpty());
}

void TestMainWindow::refusedStepReportsAndKeepsDate()
{
    AppFixture fx;
    fx.clock.set(QDateTime(QDate(2026, 1, 31), QTime(12, 0)));
    TMF &mf = fx.start();
    QTest::mouseClick(mf.CalVis->IncMonth, Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{"Invalid argument to date encode"});
    QCOMPARE(mf.Cal->date(), QDate(2026, 1, 31));
    QCOMPARE(mf.CalVis->DateDisp->text(), QStringLiteral("31/01/2026"));
}

void TestMainWindow::todayButtonWhilePanelHidden()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("N20/12/2026", "today's"));
    TMF &mf = fx.start();
    mf.Cal->setDate(QDate(2026, 12, 10));
    QCOMPARE(mf.session().day().due(), 0);
    QVERIFY(mf.CalVis->isHidden());
    QTest::mouseClick(mf.TodayBut, Qt::LeftButton);
    QCOMPARE(mf.session().day().due(), 1);
    QVERIFY(mf.CalVis->isHidden());
    // Already on today: no reload at all.
    QSignalSpy changes(mf.Cal, &MonthCal::changed);
    QTest::mouseClick(mf.TodayBut, Qt::LeftButton);
    QCOMPARE(changes.count(), 0);
}

void TestMainWindow::panelAndKeyToggle()
{
    AppFixture fx;
    TMF &mf = fx.start();
    mf.show();
    QTest::mouseClick(mf.ShowCal, Qt::LeftButton);
    QVERIFY(mf.CalVis->isVisible());
    QCOMPARE(mf.ShowCal->text(), QStringLiteral("&Date>>"));
    QTest::mouseClick(mf.ShowCal, Qt::LeftButton);
    QVERIFY(mf.CalVis->isHidden());

    mf.Page->setCurrentWidget(mf.AddRemTab);
    QVERIFY(mf.KeyPan->isHidden());
    QTest::mouseClick(mf.ToggleKey, Qt::LeftButton);
    QVERIFY(mf.KeyPan->isVisible());
    QCOMPARE(mf.KeyMem->toPlainText().split('\n').value(0), QStringLiteral("[N] <Date>\tOne date only"));
    mf.KeyMenu->trigger();
    QVERIFY(mf.KeyPan->isHidden());
}

void TestMainWindow::calendarPanelCoversTheInformationPanel()
{
    AppFixture fx;
    TMF &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    mf.Timer3Timer();
    QTest::mouseClick(mf.ShowCal, Qt::LeftButton);
    QVERIFY(mf.CalVis->geometry().contains(mf.InfoPan->geometry()));
    // What shows in the panel's place must not depend on what lies under it.
    const QImage over = mf.Today->grab(mf.CalVis->geometry()).toImage();
    mf.InfoPan->hide();
    mf.TMMem->hide();
    const QImage alone = mf.Today->grab(mf.CalVis->geometry()).toImage();
    QCOMPARE(over, alone);
}

void TestMainWindow::pagesShowTheFormColour()
{
    AppFixture fx;
    TMF &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    mf.Page->setCurrentWidget(mf.PrefsTab);
    const QColor form(200, 100, 50);
    fx.prompter.answerColour(form);
    QTest::mouseClick(mf.FormCol, Qt::LeftButton);
    // A spot of the page with no control on it, and one inside a panel.
    // Taken from the whole window, so that the tab pane behind the page counts.
    const QImage window = mf.grab().toImage();
    QCOMPARE(window.pixelColor(mf.PrefsTab->mapTo(&mf, QPoint(314, 100))), form);
    QCOMPARE(window.pixelColor(mf.PrefsTab->mapTo(&mf, QPoint(100, 125))), form);
    QCOMPARE(window.pixelColor(2, 200), form);
}

void TestMainWindow::listFlowsIntoColumns()
{
    AppFixture fx;
    fx.putFile(MessFileName, testing::dailyRecords(200));
    TMF &mf = fx.start();
    mf.show();
    mf.Page->setCurrentWidget(mf.AddRemTab);
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    QTRY_VERIFY(mf.AMList->horizontalScrollBar()->maximum() > 0);
    QVERIFY(!mf.AMList->verticalScrollBar()->isVisible());
    // Entry 0 and the first entry of the second column lie side by side.
    const QRect first = mf.AMList->visualRect(mf.AMList->model()->index(0, 0));
    int next = 1;
    while (mf.AMList->visualRect(mf.AMList->model()->index(next, 0)).x() == first.x())
        ++next;
    const QRect second = mf.AMList->visualRect(mf.AMList->model()->index(next, 0));
    QCOMPARE(second.y(), first.y());
    QVERIFY(second.x() >= first.x() + mf.AMList->viewport()->width() - 1);
}

void TestMainWindow::textsShowAsPlainText()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "<b>x</b>"));
    TMF &mf = fx.start();
    QCOMPARE(mf.TMMem->toPlainText(), QStringLiteral("<b>x</b>"));
}

QD_TEST_MAIN(QApplication, TestMainWindow)
#include "tst_mainwindow.moc"
