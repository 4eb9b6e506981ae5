// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with the keyboard alone: the focus at start, Tab and
// Shift+Tab round each page's keyboard order and the jotter, the access keys
// and Ctrl+Tab, each key sent where the focus is. Tabs never land in a text
// and never change a file.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
#include "KeyDriver.h"

#include <QCheckBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include "MessageDialog.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;
using namespace qd::keys;
using testing::linesOf;
using testing::rec;

namespace {

enum PageNo { TodayPage, AddRemPage, PrefsPage, InfoPage };

struct Files {
    bool jotter = true;
    bool calendar = false;
    bool messagesToday = true;
};

const QStringList AllFiles = {MessFileName, PrefFileName, JotFileName, SchFileName};

void putFiles(AppFixture &fx, const Files &f)
{
    // The clock says Sunday 20 December 2026: daily messages fall on it.
    fx.putFile(MessFileName, f.messagesToday ? rec("D", "bins") + rec("D", "post") + rec("N01/01/2000", "old")
                                             : rec("N01/01/2000", "old") + rec("N02/01/2000", "older"));
    QByteArrayList prefs;
    if (f.jotter)
        prefs << "Jotter";
    if (f.calendar)
        prefs << "CalOn";
    prefs << "RunTimes" << "4";
    fx.putFile(PrefFileName, linesOf(prefs));
    fx.putFile(JotFileName, "notes\r\n");
}

QMap<QString, QByteArray> files(const AppFixture &fx)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : AllFiles)
        out[name] = fx.file(name);
    return out;
}

// What the files hold after a start and an Escape with no other key.
QMap<QString, QByteArray> untouched(const Files &f)
{
    AppFixture fx;
    putFiles(fx, f);
    MainWindow &mf = fx.start();
    if (!showActive(&mf))
        qFatal("the window did not become active");
    press(Qt::Key_Escape);
    return files(fx);
}

// From the focus at start to the first stop of the page, by Ctrl+Tab.
void goToPage(MainWindow &mf, int page)
{
    for (int i = 0; i < page; ++i)
        nextPage();
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentIndex(), page);
}

const QStringList CalendarStops = {"Cal", "DecMonth", "IncMonth", "DecYear", "IncYear"};
const QStringList TodayWithCalendarStops =
    QStringList{"TMMem"} + CalendarStops + QStringList{"TodayBut", "ShowCal", "PrintBut"};
// A line selected and the key shown: Remove, Change and the key are stops.
const QStringList AddRemSelectedStops = {"AMList", "AddM", "RemoveM", "ChangeM", "KeyMem", "ToggleKey"};
const QStringList PrefsStops = {"ExBox", "FormCol", "FontCol", "JotCol", "ChPageCol", "ChFont", "ResetCols",
                                "Jotter", "Clock", "SList", "AddSch", "RemSch", "AppSch"};
const QStringList InfoStops = {"StartScroll", "InfMem"};

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void startUpFocusShows();
    void tabCycle_data();
    void tabCycle();
    void jotterSwitchedOffTakesTheFocusAlong();
    void accessKeys_data();
    void accessKeys();
    void ctrlTabTurnsPagesFromEveryStop();
    void ctrlTabTurnsPagesFromTheJotter();
    void informationPagesByKeys();
    void moreInformationLeftByKeys_data();
    void moreInformationLeftByKeys();
    void altWithALetterTypesNothing_data();
    void altWithALetterTypesNothing();
    void exampleBoxEnteredByTab();
    void openMenuTakesTheKeys();
};

// The window opens with the focus on the Today page's first stop, and the
// user sees it there: a text cursor in the day's messages.
void TestKeyboard::startUpFocusShows()
{
    QApplication::setCursorFlashTime(0); // a cursor that does not blink
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    QCOMPARE(focusName(), QStringLiteral("TMMem"));
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentWidget(), control<QWidget>(mf, "Today"));
    const QImage focused = control<QPlainTextEdit>(mf, "TMMem")->viewport()->grab().toImage();
    tab();
    QCOMPARE(focusName(), QStringLiteral("TodayBut"));
    const QImage left = control<QPlainTextEdit>(mf, "TMMem")->viewport()->grab().toImage();
    QVERIFY2(focused != left, "no focus mark in the day's messages");
    QApplication::setCursorFlashTime(1000);
}

void TestKeyboard::tabCycle_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("jotter");
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<bool>("messagesToday");
    QTest::addColumn<bool>("keyShown");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("cycle");

    const QStringList jot{"Jot"};
    QTest::newRow("Today, jotter on") << int(TodayPage) << true << false << true << false << false
                                      << QStringList{"TMMem", "TodayBut", "ShowCal", "PrintBut", "Jot"};
    QTest::newRow("Today, jotter off, calendar shown")
        << int(TodayPage) << false << true << true << false << false
        << TodayWithCalendarStops;
    QTest::newRow("Today, no message today, so no Print")
        << int(TodayPage) << true << false << false << false << false
        << QStringList{"TMMem", "TodayBut", "ShowCal", "Jot"};
    // Remove and Change are off while nothing is selected.
    QTest::newRow("Add/Remove, nothing selected, jotter on")
        << int(AddRemPage) << true << false << true << false << false
        << QStringList{"AMList", "AddM", "ToggleKey", "Jot"};
    QTest::newRow("Add/Remove, a line selected, key shown, jotter off")
        << int(AddRemPage) << false << false << true << true << true << AddRemSelectedStops;
    QTest::newRow("Add/Remove, a line selected, key shown, jotter on")
        << int(AddRemPage) << true << false << true << true << true << AddRemSelectedStops + jot;
    QTest::newRow("Preferences, jotter on") << int(PrefsPage) << true << false << true << false << false
                                            << PrefsStops + jot;
    QTest::newRow("Preferences, jotter off") << int(PrefsPage) << false << false << true << false << false
                                             << PrefsStops;
    // The inner tab row of the Information page is no stop either.
    QTest::newRow("Information, jotter on") << int(InfoPage) << true << false << true << false << false
                                            << InfoStops + jot;
    QTest::newRow("Information, jotter off") << int(InfoPage) << false << false << true << false << false
                                             << InfoStops;
}

void TestKeyboard::tabCycle()
{
    QFETCH(int, page);
    QFETCH(bool, jotter);
    QFETCH(bool, calendar);
    QFETCH(bool, messagesToday);
    QFETCH(bool, keyShown);
    QFETCH(bool, selected);
    QFETCH(QStringList, cycle);

    const Files f{jotter, calendar, messagesToday};
    AppFixture fx;
    putFiles(fx, f);
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    QCOMPARE(mf.height(), jotter ? 430 : 318);
    QCOMPARE(focusName(), QStringLiteral("TMMem"));
    goToPage(mf, page);
    QCOMPARE(focusName(), cycle.first());
    if (keyShown) {
        press(Qt::Key_Question, Qt::AltModifier);
        QTRY_VERIFY(control<QFrame>(mf, "KeyPan")->isVisible());
    }
    if (selected) {
        press(Qt::Key_Down);
        QVERIFY(control<QListView>(mf, "AMList")->selectionModel()->hasSelection());
    }
    QCOMPARE(focusName(), cycle.first());
    const QString keyText = control<QPlainTextEdit>(mf, "KeyMem")->toPlainText();

    QCOMPARE(tabs(int(cycle.size())), forwardFromFirst(cycle));
    QCOMPARE(tabs(int(cycle.size()), true), backwardFromFirst(cycle));
    // Twice round, to be sure the cycle closes on itself both ways.
    QCOMPARE(tabs(int(cycle.size()) * 2), forwardFromFirst(cycle) + forwardFromFirst(cycle));

    // Every stop let Tab go by: no text took a tab, and the quit writes the
    // files just as a quit without the keys does.
    QCOMPARE(control<QPlainTextEdit>(mf, "KeyMem")->toPlainText(), keyText);
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QStringLiteral("notes\n"));
    QVERIFY(fx.prompter.shown.empty());
    press(Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(files(fx), untouched(f));
}

// Switched off from the page menu while the user writes in it, the jotter
// gives the focus back to the page: what comes next is not typed unseen.
void TestKeyboard::jotterSwitchedOffTakesTheFocusAlong()
{
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    goToPage(mf, PrefsPage);
    backTab();
    QCOMPARE(focusName(), QStringLiteral("Jot"));
    control<QAction>(mf, "JotOff")->trigger();
    fire(mf, "Timer3");
    QCOMPARE(mf.height(), 318);
    QCOMPARE(focusName(), QStringLiteral("ExBox"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QStringLiteral("notes\n"));
    QCOMPARE(tabs(int(PrefsStops.size())), forwardFromFirst(PrefsStops));
    // On again, it is the last stop once more.
    control<QAction>(mf, "JotOn")->trigger();
    fire(mf, "Timer3");
    QCOMPARE(tabs(1, true), QStringList{"Jot"});
}

void TestKeyboard::accessKeys_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<QString>("focus"); // where the focus goes; empty: it stays

    QTest::newRow("Today: Alt+T, Today") << int(TodayPage) << int(Qt::Key_T) << QStringList{"TodayBut"} << "";
    QTest::newRow("Today: Alt+D, Date>>") << int(TodayPage) << int(Qt::Key_D) << QStringList{"ShowCal"} << "";
    QTest::newRow("Add/Remove: Alt+A, Add") << int(AddRemPage) << int(Qt::Key_A) << QStringList{"AddM"} << "";
    QTest::newRow("Add/Remove: Alt+R, Remove") << int(AddRemPage) << int(Qt::Key_R) << QStringList{"RemoveM"}
                                               << "";
    QTest::newRow("Add/Remove: Alt+C, Change") << int(AddRemPage) << int(Qt::Key_C) << QStringList{"ChangeM"}
                                               << "";
    QTest::newRow("Add/Remove: Alt+?, the key") << int(AddRemPage) << int(Qt::Key_Question)
                                                << QStringList{"ToggleKey"} << "";
    QTest::newRow("Preferences: Alt+F, Form") << int(PrefsPage) << int(Qt::Key_F) << QStringList{"FormCol"} << "";
    QTest::newRow("Preferences: Alt+O, Font colour") << int(PrefsPage) << int(Qt::Key_O) << QStringList{"FontCol"}
                                                     << "";
    QTest::newRow("Preferences: Alt+R, Reset") << int(PrefsPage) << int(Qt::Key_R) << QStringList{"ResetCols"}
                                               << "";
    // A check box takes the focus as it is ticked.
    QTest::newRow("Preferences: Alt+J, Jotter") << int(PrefsPage) << int(Qt::Key_J) << QStringList{"Jotter"}
                                                << "Jotter";
    QTest::newRow("Preferences: Alt+L, Clock") << int(PrefsPage) << int(Qt::Key_L) << QStringList{"Clock"}
                                               << "Clock";
    // "Jo&tter" and "Fon&t" share their key: it moves the focus between
    // them and presses neither.
    QTest::newRow("Preferences: Alt+T, shared") << int(PrefsPage) << int(Qt::Key_T) << QStringList{} << "JotCol";
    QTest::newRow("Information: Alt+S, Start") << int(InfoPage) << int(Qt::Key_S) << QStringList{"StartScroll"}
                                               << "";
}

void TestKeyboard::accessKeys()
{
    QFETCH(int, page);
    QFETCH(int, key);
    QFETCH(QStringList, clicked);
    QFETCH(QString, focus);

    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    goToPage(mf, page);
    if (page == AddRemPage) {
        press(Qt::Key_Down); // a line selected turns Remove and Change on
        QVERIFY(control<QPushButton>(mf, "RemoveM")->isEnabled());
    }
    const QString before = focusName();
    ClickLog log(&mf);
    press(Qt::Key(key), Qt::AltModifier);
    if (clicked.isEmpty()) {
        QTest::qWait(300); // a click would have come by now
        QCOMPARE(log.clicks, clicked);
        QCOMPARE(focusName(), focus);
        press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(focusName(), QStringLiteral("ChFont"));
        press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(focusName(), focus);
        QCOMPARE(log.clicks, clicked);
        return;
    }
    QTRY_COMPARE(log.clicks, clicked);
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentIndex(), page);
    if (fx.dialog()->isVisible()) {
        // Add and Change open the dialog; Escape there brings the window back.
        QVERIFY(QTest::qWaitForWindowActive(fx.dialog()));
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == fx.dialog());
        press(Qt::Key_Escape);
        QVERIFY(fx.dialog()->isHidden());
        QVERIFY(mf.isVisible());
    } else {
        QCOMPARE(focusName(), focus.isEmpty() ? before : focus);
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages from every stop, those of the
// Information page's own page control too, and type nothing; coming back,
// the focus is where it was.
void TestKeyboard::ctrlTabTurnsPagesFromEveryStop()
{
    AppFixture fx;
    putFiles(fx, {true, true, true});
    MainWindow &mf = fx.start();
    QTabWidget *pages = control<QTabWidget>(mf, "Page");
    QVERIFY(showActive(&mf));
    const QList<QStringList> stops = {TodayWithCalendarStops, AddRemSelectedStops, PrefsStops, InfoStops};
    for (int page = 0; page < 4; ++page) {
        QCOMPARE(pages->currentIndex(), page);
        if (page == AddRemPage) {
            press(Qt::Key_Down);
            press(Qt::Key_Question, Qt::AltModifier);
            QTRY_VERIFY(control<QFrame>(mf, "KeyPan")->isVisible());
        }
        const QString keyText = control<QPlainTextEdit>(mf, "KeyMem")->toPlainText();
        for (const QString &stop : stops[page]) {
            QCOMPARE(focusName(), stop);
            nextPage();
            QCOMPARE(pages->currentIndex(), (page + 1) % 4);
            previousPage();
            QCOMPARE(pages->currentIndex(), page);
            QCOMPARE(focusName(), stop);
            previousPage();
            QCOMPARE(pages->currentIndex(), (page + 3) % 4);
            nextPage();
            QCOMPARE(focusName(), stop);
            tab();
        }
        QCOMPARE(focusName(), QStringLiteral("Jot"));
        QCOMPARE(control<QPlainTextEdit>(mf, "KeyMem")->toPlainText(), keyText);
        tab();
        // From the first stop on to the next page.
        nextPage();
    }
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QStringLiteral("notes\n"));
}

// From the jotter too, Ctrl+Tab and Ctrl+Shift+Tab turn the pages; the
// focus stays in the jotter and nothing is typed there.
void TestKeyboard::ctrlTabTurnsPagesFromTheJotter()
{
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    backTab();
    QCOMPARE(focusName(), QStringLiteral("Jot"));
    for (int page = 1; page <= 4; ++page) {
        nextPage();
        QCOMPARE(control<QTabWidget>(mf, "Page")->currentIndex(), page % 4);
        QCOMPARE(focusName(), QStringLiteral("Jot"));
    }
    for (int page = 3; page >= 0; --page) {
        previousPage();
        QCOMPARE(control<QTabWidget>(mf, "Page")->currentIndex(), page);
        QCOMPARE(focusName(), QStringLiteral("Jot"));
    }
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QStringLiteral("notes\n"));
    press(Qt::Key_Escape);
    QCOMPARE(fx.file(JotFileName), QByteArray("notes\r\n\r\n"));
}

// On the Information page Ctrl+PageDown and Ctrl+PageUp turn its own two
// pages, round and round; "More Information" takes the focus in its text,
// which the arrow keys scroll, and Ctrl+Tab still turns the window's pages.
void TestKeyboard::informationPagesByKeys()
{
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QTabWidget *infoPages = control<QTabWidget>(mf, "PageControl1");
    QVERIFY(showActive(&mf));
    goToPage(mf, InfoPage);
    QCOMPARE(focusName(), QStringLiteral("StartScroll"));
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "MoreInfo"));
    QCOMPARE(focusName(), QStringLiteral("BetaMem"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "AboutQD"));
    QCOMPARE(focusName(), QStringLiteral("StartScroll"));
    tab();
    QCOMPARE(focusName(), QStringLiteral("InfMem"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "MoreInfo"));
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "AboutQD"));
    QCOMPARE(focusName(), QStringLiteral("InfMem"));

    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(focusName(), QStringLiteral("BetaMem"));
    // The acknowledgements scroll with the keys, and take none of them as text.
    const QString thanks = control<QPlainTextEdit>(mf, "BetaMem")->toPlainText();
    press(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(control<QPlainTextEdit>(mf, "BetaMem")->toPlainText(), thanks);
    nextPage();
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentWidget(), control<QWidget>(mf, "Today"));
    previousPage();
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentWidget(), control<QWidget>(mf, "InfoTab"));
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "MoreInfo"));
    QCOMPARE(focusName(), QStringLiteral("BetaMem"));
    // Elsewhere the two keys leave the window's pages alone.
    nextPage();
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(control<QTabWidget>(mf, "Page")->currentWidget(), control<QWidget>(mf, "Today"));
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QStringLiteral("notes\n"));
}

void TestKeyboard::moreInformationLeftByKeys_data()
{
    QTest::addColumn<bool>("jotter");
    QTest::addColumn<QString>("from"); // where the focus was when the tab was clicked
    QTest::newRow("from Start, jotter on") << true << "StartScroll";
    QTest::newRow("from Start, jotter off") << false << "StartScroll";
    QTest::newRow("from the accepted parameters") << true << "InfMem";
    QTest::newRow("from the jotter") << true << "Jot";
}

// Clicked with the mouse, "More Information" leaves the keyboard a way on:
// Ctrl+Tab and Ctrl+Shift+Tab turn the window's pages, Ctrl+PageUp goes
// back to "About Quillday", and Escape is not the only key left.
void TestKeyboard::moreInformationLeftByKeys()
{
    QFETCH(bool, jotter);
    QFETCH(QString, from);
    AppFixture fx;
    putFiles(fx, {jotter});
    MainWindow &mf = fx.start();
    QTabWidget *infoPages = control<QTabWidget>(mf, "PageControl1");
    QTabWidget *pages = control<QTabWidget>(mf, "Page");
    QVERIFY(showActive(&mf));
    goToPage(mf, InfoPage);
    while (focusName() != from)
        tab();
    QTabBar *tabs = infoPages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "MoreInfo"));
    QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->isVisible(), qPrintable(focusName()));
    const QString there = focusName();
    QCOMPARE(there, from == "Jot" ? from : QStringLiteral("BetaMem"));

    nextPage();
    QCOMPARE(pages->currentWidget(), control<QWidget>(mf, "Today"));
    previousPage();
    QCOMPARE(pages->currentWidget(), control<QWidget>(mf, "InfoTab"));
    QCOMPARE(focusName(), there);
    previousPage();
    QCOMPARE(pages->currentWidget(), control<QWidget>(mf, "PrefsTab"));
    nextPage();
    QCOMPARE(focusName(), there);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(infoPages->currentWidget(), control<QWidget>(mf, "AboutQD"));
    QCOMPARE(fx.processEnds(), 0);
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->toPlainText(), QStringLiteral("notes\n"));
}

void TestKeyboard::altWithALetterTypesNothing_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("the jotter") << "Jot";
    QTest::newRow("the key to the dates") << "KeyMem";
    QTest::newRow("the dialog's text") << "MessIn";
}

// Alt with a letter that is no access key of the page types nothing, in the
// jotter, the key to the dates or the dialog's text box; an access key still
// works from there.
void TestKeyboard::altWithALetterTypesNothing()
{
    QFETCH(QString, where);
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    QWidget *box = nullptr;
    QString before;
    auto text = [&] {
        if (auto *edit = qobject_cast<QLineEdit *>(box))
            return edit->text();
        return static_cast<QPlainTextEdit *>(box)->toPlainText();
    };
    if (where == "Jot") {
        backTab();
        box = control<QPlainTextEdit>(mf, "Jot");
    } else if (where == "KeyMem") {
        goToPage(mf, AddRemPage);
        press(Qt::Key_Down);
        press(Qt::Key_Question, Qt::AltModifier);
        QTRY_VERIFY(control<QFrame>(mf, "KeyPan")->isVisible());
        while (focusName() != where)
            tab();
        box = control<QPlainTextEdit>(mf, "KeyMem");
    } else {
        goToPage(mf, AddRemPage);
        press(Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(fx.dialog()->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(fx.dialog()));
        QTRY_COMPARE(focusName(), where);
        box = control<QLineEdit>(fx.dialog(), "MessIn");
        QTest::keyClicks(box, QStringLiteral("ok"));
    }
    QCOMPARE(focusName(), where);
    before = text();
    // Z and Q are no access keys anywhere; A, R and C are, but on another
    // page than the jotter's (Today) or on the window the dialog hides.
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_Q, Qt::Key_X, Qt::Key_5})
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier})
            press(key, mods);
    QCOMPARE(text(), before);
    QCOMPARE(focusName(), where);
    QVERIFY(fx.prompter.shown.empty());
    if (where == "MessIn") {
        press(Qt::Key_Return);
        QVERIFY(fx.dialog()->isHidden());
        QCOMPARE(fx.file(MessFileName).right(4), QByteArray("ok\r\n"));
        return;
    }
    // An access key of the page still works from the box.
    ClickLog log(&mf);
    press(where == "Jot" ? Qt::Key_D : Qt::Key_Question, Qt::AltModifier);
    QTRY_COMPARE(log.clicks, QStringList{where == "Jot" ? "ShowCal" : "ToggleKey"});
    press(Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 1);
    QCOMPARE(fx.file(JotFileName), QByteArray("notes\r\n\r\n"));
}

// The example box shows its sample unselected when Tab enters it, and its
// start when the font is large.
void TestKeyboard::exampleBoxEnteredByTab()
{
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QLineEdit *example = control<QLineEdit>(mf, "ExBox");
    QVERIFY(showActive(&mf));
    Appearance look = fx.session().appearance();
    look.fontSize = 30;
    fx.session().setAppearance(look);
    goToPage(mf, PrefsPage);
    QCOMPARE(focusName(), QStringLiteral("ExBox"));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(!example->hasSelectedText());
        QCOMPARE(example->cursorPosition(), 0);
        // The start of the text is in sight: its first letter lies at the left.
        const QRect cursor = example->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(cursor.center().x() >= 0 && cursor.center().x() < 12, qPrintable(QString::number(cursor.center().x())));
        QVERIFY(
            example->fontMetrics().horizontalAdvance(example->text())
            > example->width());
        tabs(int(PrefsStops.size()) + 1); // round again, jotter included
        QCOMPARE(focusName(), QStringLiteral("ExBox"));
    }
    backTab();
    tab();
    QVERIFY(!example->hasSelectedText());
}

// While a menu is open the keys are the menu's, as a keyboard sends them to
// it: Ctrl+Tab turns no page, and Escape closes the menu, not the window.
void TestKeyboard::openMenuTakesTheKeys()
{
    AppFixture fx;
    putFiles(fx, {});
    MainWindow &mf = fx.start();
    QTabWidget *pages = control<QTabWidget>(mf, "Page");
    QVERIFY(showActive(&mf));
    QMenu *menu = control<QMenu>(mf, "QPrefsMen");
    menu->popup(pages->mapToGlobal(QPoint(40, 10)));
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QTest::keyClick(menu, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), int(TodayPage));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(mf.isVisible());
    QCOMPARE(fx.processEnds(), 0);
    // Back in the window, the keys are its own again.
    QVERIFY(showActive(&mf));
    nextPage();
    QCOMPARE(pages->currentIndex(), int(AddRemPage));
    press(Qt::Key_Escape);
    QCOMPARE(fx.processEnds(), 1);
}

QD_TEST_MAIN(QApplication, TestKeyboard)
#include "tst_keyboard.moc"
