// SPDX-License-Identifier: GPL-3.0-or-later
// The message dialog as a user meets it: opened by Add, filled through its
// calendar, buttons and text box, closed by OK, Cancel, Escape or the window
// manager; the message file's bytes are checked after each.
#include "DialogDriver.h"
#include "KeyDriver.h"
#include "TestMain.h"

#include <QRadioButton>

using namespace qd;

namespace {

// Runs the whole program inside an AppFixture, which supplies its clock, message file, session and
// a prompter that records what the user would be told. A test sets up the file and the clock as it
// needs, starts the program, goes through the Add/Remove page to the dialog and acts on it with
// clicks and keys. It then compares what has to agree afterwards: the bytes on disk, the messages
// in memory, the session's edit state and the two windows. Tests with a _data partner run once for
// each of its rows, each time on a new fixture.
const QDate Jan15(2027, 1, 15);

// The time of day is fixed at nine, so only the date varies between tests. Callers set it before
// start(), because the calendars are expected to open on that date.
void setToday(AppFixture &fx, QDate d) { fx.clock.set(QDateTime(d, QTime(9, 0, 0))); }

// The program started on 15 January 2027 with the message file given.
MainWindow &startOnJan15(AppFixture &fx, const QByteArray &messages)
{
    // Clock and file have to be in place before start(): the tests read the loaded messages and
    // the dialog's date without any later reload.
    setToday(fx, Jan15);
    fx.putFile(MessFileName, messages);
    return fx.start();
}

// Searches by object name, so the kind column of fiveKinds_data has to hold the exact names of the
// recurrence buttons. findChild gives null when no child has the name.
QRadioButton *button(MessageDialog *af, const QString &name) { return af->findChild<QRadioButton *>(name); }

// Opens the dialog from the Add/Remove page: by Change on the list's second
// message, or by Add.
void openDialog(MainWindow &mf, bool change)
{
    showAddRem(mf);
    if (change) {
        // Rows count from 0, so this is the second message and editedLine() becomes 1. A file used
        // with change set therefore needs at least two messages.
        clickRow(mf, 1);
        click(control<QPushButton>(mf, "ChangeM"));
    } else {
        click(control<QPushButton>(mf, "AddM"));
    }
}

// After an OK that saved nothing: the file and the messages in memory as
// they were, the dialog still open on the same edit.
void checkNothingSaved(AppFixture &fx, const QByteArray &before, const QStringList &raw, std::optional<int> editedLine)
{
    // A failed QCOMPARE or QVERIFY normally returns from this helper only, not from the test that
    // called it. That is why both callers ask QTest::currentTestFailed() straight afterwards.
    QCOMPARE(fx.file(MessFileName), before);
    QCOMPARE(fx.session().messages().lines().toStringList(), raw);
    QVERIFY(fx.dialog()->isVisible());
    QVERIFY(fx.window()->isHidden());
    // Empty for an add and 1 for a change opened by openDialog. A refused OK must not turn one
    // into the other, or the next OK would write to the wrong place.
    QCOMPARE(fx.session().editedLine(), editedLine);
    // Needed beside the edited line: an add under way and no edit at all both have an empty
    // editedLine(), and only editing() tells them apart.
    QVERIFY(fx.session().editing());
}

} // namespace

// Qt Test runs the private slots in the order declared and takes a slot named like another plus
// _data as that one's table, so the two names have to stay in step when either is renamed.
class TestMessageDialog : public QObject {
    Q_OBJECT
private slots:
    void addOpensOnToday_data();
    void addOpensOnToday();
    void fiveKinds_data();
    void fiveKinds();
    void calendarStepsFollowTheRules();
    void keyboardOrder();
    void cancelPaths_data();
    void cancelPaths();
    void enterElsewhereSavesNothing();
    void emptyTextIsRefused();
    void refusedTexts_data();
    void refusedTexts();
    void fullFileRefusesAdd();
    void failedWriteThenOkOnce_data();
    void failedWriteThenOkOnce();
};

void TestMessageDialog::addOpensOnToday_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("Add button") << false;
    QTest::newRow("Add of the list menu") << true;
}

void TestMessageDialog::addOpensOnToday()
{
    QFETCH(bool, viaMenu);
    AppFixture fx;
    MainWindow &mf = startOnJan15(fx, rec("D", "first"));
    MessageDialog *af = fx.dialog();
    MonthCal *dialogCalendar = control<MonthCal>(af, "ACal");
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    Appearance look = fx.session().appearance();
    // The form and page colours differ from each other, so the palette checks at the end would
    // also notice if the two were swapped.
    look.formColour = 0x00336699;
    look.pageColour = 0x00CCEEFF;
    fx.session().setAppearance(look);
    // Leave state behind that Add has to overwrite.
    control<QRadioButton>(af, "Yearly")->setChecked(true);
    messageText->setText(QStringLiteral("old text"));
    QVERIFY(fx.session().beginChange(0));
    dialogCalendar->setDate(QDate(2030, 6, 6));
    showAddRem(mf);

    if (viaMenu)
        control<QAction>(mf, "MAddMenu")->trigger();
    else
        click(control<QPushButton>(mf, "AddM"));

    checkOpen(fx, QStringLiteral("Add a message"));
    QVERIFY(control<QRadioButton>(af, "None")->isChecked());
    QCOMPARE(dialogCalendar->date(), Jan15);
    QCOMPARE(control<QLabel>(af, "CalDateDisp")->text(), QStringLiteral("15/01/2027"));
    QCOMPARE(control<QLabel>(af, "MonthNameDisp")->text(), QStringLiteral("January"));
    // The step buttons are labelled with the month or year they lead to. From January 2027 these
    // are month 2 and the years 2026 and 2028, and a dash stands where the year has no earlier
    // month.
    QCOMPARE(control<QPushButton>(af, "DecMonth")->text(), QStringLiteral("-"));
    QCOMPARE(control<QPushButton>(af, "IncMonth")->text(), QStringLiteral("2"));
    QCOMPARE(control<QPushButton>(af, "DecYear")->text(), QStringLiteral("2026"));
    QCOMPARE(control<QPushButton>(af, "IncYear")->text(), QStringLiteral("2028"));
    QVERIFY(messageText->text().isEmpty());
    QVERIFY(fx.session().editing());
    QVERIFY(!fx.session().editedLine());
    QCOMPARE(af->focusWidget(), messageText);

    // A window of its own, fixed in size, with no title-bar buttons and its
    // own font; the colours come from the appearance values. It draws its
    // title bar itself, above a client area of 406 x 293, and asks the window
    // manager for no frame, since a window manager's frame brings buttons.
    QVERIFY(af->isWindow());
    QCOMPARE(control<QWidget>(af, "Client")->size(), QSize(406, 293));
    QVERIFY(af->rect().contains(control<QWidget>(af, "Client")->geometry()));
    QCOMPARE(messageText->parentWidget(), control<QWidget>(af, "Client"));
    // Equal minimum and maximum sizes are what fixes the size of a Qt window, so comparing them
    // tests that without trying to resize it.
    QCOMPARE(af->minimumSize(), af->maximumSize());
    const Qt::WindowFlags flags = af->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::FramelessWindowHint);
    // The hints are joined before the test, so a single one of them being set is enough to fail
    // it.
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
    QCOMPARE(af->parentWidget(), &mf); // transient for the main window
    QCOMPARE(af->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(af->font().pixelSize(), 13);
    QCOMPARE(messageText->font().pixelSize(), 13);
    QCOMPARE(af->palette().color(QPalette::Window), resolveColour(0x00336699, QApplication::palette()));
    QCOMPARE(dialogCalendar->color(), resolveColour(0x00CCEEFF, QApplication::palette()));
    QCOMPARE(messageText->palette().color(QPalette::Base),
             resolveColour(0x00CCEEFF, QApplication::palette()));
    QVERIFY(fx.prompter.shown.empty());
}

void TestMessageDialog::fiveKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rule");
    // The dialog date is 31 January 2028, a Monday; today is a Friday.
    QTest::newRow("None") << "None" << false << "Pay rent" << QByteArray("N31/01/2028");
    QTest::newRow("Daily, by Enter") << "Daily" << true << "Pay rent" << QByteArray("D");
    // The weekday comes from the date chosen in the dialog, not from the clock: 31 January 2028
    // gives Mon, where today, 15 January 2027, would give Fri.
    QTest::newRow("Weekly") << "Weekly" << false << "Pay rent" << QByteArray("WMon");
    // The 1 is the month, January. The day chosen is 31, so a record that stored the day instead
    // would read differently.
    QTest::newRow("Monthly, by Enter") << "Monthly" << true << "Pay rent" << QByteArray("M1");
    QTest::newRow("Yearly") << "Yearly" << false << "Pay rent" << QByteArray("Y31/01/2028");
    // Three spaces count as a text and are stored untrimmed. Only a text box with nothing in it is
    // refused, as emptyTextIsRefused checks.
    QTest::newRow("spaces only") << "Daily" << false << "   " << QByteArray("D");
}

void TestMessageDialog::fiveKinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, enter);
    QFETCH(QString, text);
    QFETCH(QByteArray, rule);
    AppFixture fx;
    MainWindow &mf = startOnJan15(fx, rec("D", "first"));
    MessageDialog *af = fx.dialog();
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    checkOpen(fx, QStringLiteral("Add a message"));

    // The dialog opens on 15 January 2027. Picking day 31 and then stepping the year gives 31
    // January 2028, so day and year both differ from today and a rule built from the clock would
    // show.
    clickDay(control<MonthCal>(af, "ACal"), 31);
    click(control<QPushButton>(af, "IncYear"));
    QCOMPARE(control<MonthCal>(af, "ACal")->date(), QDate(2028, 1, 31));
    QCOMPARE(control<QLabel>(af, "CalDateDisp")->text(), QStringLiteral("31/01/2028"));
    QCOMPARE(control<QPushButton>(af, "IncYear")->text(), QStringLiteral("2029"));
    click(button(af, kind));
    QTest::keyClicks(control<QLineEdit>(af, "MessIn"), text);
    // Enter in the text box has to save just as OK does, so both ways lead to the same checks
    // below.
    if (enter)
        QTest::keyClick(control<QLineEdit>(af, "MessIn"), Qt::Key_Return);
    else
        click(control<QPushButton>(af, "OKBut"));

    QCOMPARE(fx.prompter.shown.size(), size_t(0));
    checkClosed(fx);
    // The new record goes after the existing one, whose bytes stay as they were.
    QCOMPARE(fx.file(MessFileName), rec("D", "first") + rec(rule, text.toLatin1()));
    QCOMPARE(fx.session().messages().count(), 2);
    QCOMPARE(control<QListView>(mf, "AMList")->model()->rowCount(), 2);
    QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("2 messages"));
    QVERIFY(!fx.session().editing());
    QVERIFY(!fx.session().editedLine());
    QVERIFY(!control<QListView>(mf, "AMList")->selectionModel()->hasSelection());
}

void TestMessageDialog::calendarStepsFollowTheRules()
{
    AppFixture fx;
    // Day 31 is chosen because the next month lacks it, which makes the step forward fail. No
    // message file is put in place, as only the calendar matters here.
    setToday(fx, QDate(2027, 1, 31));
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    MonthCal *dialogCalendar = control<MonthCal>(af, "ACal");
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    // January has no month before it; 31 February does not exist.
    click(control<QPushButton>(af, "DecMonth"));
    click(control<QPushButton>(af, "IncMonth"));
    // One error after two clicks: the step back from January is silent, and only the step towards
    // 31 February reports. The date stays at 31 January after both.
    QCOMPARE(fx.prompter.errors(), QStringList{QStringLiteral("Invalid argument to date encode")});
    QCOMPARE(dialogCalendar->date(), QDate(2027, 1, 31));
    QVERIFY(af->isVisible());
    // February 2027 has 28 days, so from day 28 the same button now succeeds.
    clickDay(dialogCalendar, 28);
    click(control<QPushButton>(af, "IncMonth"));
    QCOMPARE(dialogCalendar->date(), QDate(2027, 2, 28));
    QCOMPARE(control<QLabel>(af, "MonthNameDisp")->text(), QStringLiteral("February"));
    QCOMPARE(control<QPushButton>(af, "DecMonth")->text(), QStringLiteral("1"));
    QCOMPARE(control<QPushButton>(af, "IncMonth")->text(), QStringLiteral("3"));
    // The main window's calendar is not the dialog's.
    QCOMPARE(control<MonthCal>(mf, "Cal")->date(), QDate(2027, 1, 31));
}

void TestMessageDialog::keyboardOrder()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    QCOMPARE(af->focusWidget(), messageText);
    const QList<QWidget *> order
        = {control<QPushButton>(af, "OKBut"), control<QPushButton>(af, "CancelBut"), control<QRadioButton>(af, "None")};
    // The key goes to whatever holds the focus at that moment, so each pass starts from the stop
    // the previous one checked.
    for (QWidget *next : order) {
        QTest::keyClick(af->focusWidget(), Qt::Key_Tab);
        QCOMPARE(af->focusWidget(), next);
    }
    // Jumps to the last stop of the round and leaves out those between None and it. Tab from here
    // has to wrap to the text box, and Backtab has to come back.
    control<QPushButton>(af, "IncYear")->setFocus();
    QTest::keyClick(control<QPushButton>(af, "IncYear"), Qt::Key_Tab);
    QCOMPARE(af->focusWidget(), messageText);
    QTest::keyClick(messageText, Qt::Key_Backtab);
    QCOMPARE(af->focusWidget(), control<QPushButton>(af, "IncYear"));
}

void TestMessageDialog::cancelPaths_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape in the text box") << "escape text";
    QTest::newRow("Escape on the calendar") << "escape calendar";
    QTest::newRow("Escape on a recurrence button") << "escape radio";
    QTest::newRow("closed by the window manager") << "close";
}

void TestMessageDialog::cancelPaths()
{
    QFETCH(QString, how);
    AppFixture fx;
    MainWindow &mf = startOnJan15(fx, rec("D", "first"));
    MessageDialog *af = fx.dialog();
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    click(control<QRadioButton>(af, "Weekly"));
    // Gives the dialog something to lose: with a kind and a text set, a path that saved by mistake
    // would add a second record to the file.
    QTest::keyClicks(messageText, QStringLiteral("draft"));
    // Keys go to the active window.
    QVERIFY(keys::becomesActive(af));

    if (how == "button") {
        click(control<QPushButton>(af, "CancelBut"));
    } else if (how == "escape text") {
        QTest::keyClick(messageText, Qt::Key_Escape);
    } else if (how == "escape calendar") {
        // The part of the calendar that takes keys is the item view inside it, so Escape is sent
        // there and has to reach the dialog from a nested child.
        auto *grid = control<MonthCal>(af, "ACal")->findChild<QAbstractItemView *>();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Escape);
    } else if (how == "escape radio") {
        QTest::keyClick(control<QRadioButton>(af, "Weekly"), Qt::Key_Escape);
    } else {
        // Takes any value of how not named above, so a new row in the table needs a branch of its
        // own before this one.
        af->close();
    }

    checkClosed(fx);
    QVERIFY(fx.prompter.shown.empty());
    QCOMPARE(fx.file(MessFileName), rec("D", "first"));
    QCOMPARE(fx.session().messages().lines().toStringList(), QStringList{QStringLiteral("D\u2021first")});
    // The dialog keeps its state until the next opening.
    QCOMPARE(messageText->text(), QStringLiteral("draft"));
    QVERIFY(control<QRadioButton>(af, "Weekly")->isChecked());
}

void TestMessageDialog::enterElsewhereSavesNothing()
{
    AppFixture fx;
    MainWindow &mf = startOnJan15(fx, rec("D", "first"));
    MessageDialog *af = fx.dialog();
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    // With a text typed, OK would be accepted. If Enter on a recurrence button or the calendar set
    // off OK, the file would change, whereas an empty text would have hidden that.
    QTest::keyClicks(control<QLineEdit>(af, "MessIn"), QStringLiteral("typed"));
    QTest::keyClick(control<QRadioButton>(af, "Daily"), Qt::Key_Return);
    QTest::keyClick(control<MonthCal>(af, "ACal")->findChild<QAbstractItemView *>(), Qt::Key_Return);
    QVERIFY(af->isVisible());
    QCOMPARE(fx.file(MessFileName), rec("D", "first"));
    // On a focused push button Enter presses that button: here Cancel.
    QTest::keyClick(control<QPushButton>(af, "CancelBut"), Qt::Key_Return);
    QVERIFY(!af->isVisible());
    QVERIFY(mf.isVisible());
    QCOMPARE(fx.file(MessFileName), rec("D", "first"));
}

void TestMessageDialog::emptyTextIsRefused()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "first"));
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    click(control<QPushButton>(af, "OKBut"));
    // Key_Enter is the keypad's key, while fiveKinds uses Key_Return; the text box has to take
    // both as OK. With the click before it, this makes the two equal notices expected next.
    QTest::keyClick(control<QLineEdit>(af, "MessIn"), Qt::Key_Enter);
    QCOMPARE(fx.prompter.notices(), QStringList(2, QStringLiteral("Please enter a message or select Cancel")));
    QVERIFY(af->isVisible());
    QVERIFY(mf.isHidden());
    QCOMPARE(fx.file(MessFileName), rec("D", "first"));
}

void TestMessageDialog::refusedTexts_data()
{
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("change");
    // U+2021 is the mark between rule and text, as in the line for "first" in cancelPaths.
    // Windows-1252 stores it as byte 0x87, which is the 135 named in the notice, so inside a text
    // it could not be told from a field boundary.
    QTest::newRow("separator") << QStringLiteral("a\u2021b") << QStringLiteral("code 135") << false;
    QTest::newRow("separator, in a change") << QStringLiteral("a\u2021b") << QStringLiteral("code 135") << true;
    // The space after the escape is needed: a hex escape takes in all the hex digits that follow,
    // so with the b directly behind it the compiler would read one character, 0x1ab.
    QTest::newRow("Ctrl-Z") << QStringLiteral("a\x1a b") << QStringLiteral("Ctrl-Z") << false;
    QTest::newRow("Ctrl-Z, in a change") << QStringLiteral("a\x1a b") << QStringLiteral("Ctrl-Z") << true;
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("line break") << false;
    // A lone carriage return is refused for the same reason as a line feed, so the two rows expect
    // the same words.
    QTest::newRow("carriage return, in a change") << QStringLiteral("a\rb") << QStringLiteral("line break") << true;
    QTest::newRow("outside the character set")
        << QStringLiteral("\u03a9mega") << QStringLiteral("Windows-1252") << false;
    QTest::newRow("outside the character set, in a change")
        << QStringLiteral("\u0101") << QStringLiteral("Windows-1252") << true;
}

void TestMessageDialog::refusedTexts()
{
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    QFETCH(bool, change);
    AppFixture fx;
    const QByteArray before = rec("D", "first") + rec("WMon", "second");
    MainWindow &mf = startOnJan15(fx, before);
    MessageDialog *af = fx.dialog();
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    // Taken before the dialog opens, so that it shows the messages as loaded and can be compared
    // after the refused OK.
    const QStringList raw = fx.session().messages().lines().toStringList();
    const QStringList shown = listed(mf);
    openDialog(mf, change);
    // insert() replaces a selection, so a change first moves the cursor to the end with nothing
    // selected, giving "second" followed by the bad text. An add starts from an empty box and gets
    // "note " in front instead.
    if (change)
        messageText->end(false);
    else
        QTest::keyClicks(messageText, QStringLiteral("note "));
    const std::optional<int> insLine = fx.session().editedLine();
    // As a paste would put it there.
    messageText->insert(bad);
    const QString typed = messageText->text();
    // Guards the test itself: if the text box dropped or altered the character on insertion, OK
    // would have nothing to refuse.
    QVERIFY(typed.contains(bad));
    click(control<QPushButton>(af, "OKBut"));

    QCOMPARE(fx.prompter.notices().size(), 1);
    QVERIFY2(fx.prompter.notices().first().contains(reason), qPrintable(fx.prompter.notices().first()));
    QVERIFY(fx.prompter.errors().isEmpty());
    checkNothingSaved(fx, before, raw, insLine);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(messageText->text(), typed);
    QCOMPARE(fx.session().messages().count(), 2);
    QCOMPARE(listed(mf), shown);
}

void TestMessageDialog::fullFileRefusesAdd()
{
    AppFixture fx;
    QByteArray bytes;
    const QByteArray line = rec("D", "m");
    bytes.reserve(line.size() * MaxMessages);
    // Fills the file exactly to the limit, so it still loads in full and the very next message is
    // the one too many.
    for (int i = 0; i < MaxMessages; ++i)
        bytes += line;
    fx.putFile(MessFileName, bytes);
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    QCOMPARE(fx.session().messages().count(), MaxMessages);
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    QTest::keyClicks(control<QLineEdit>(af, "MessIn"), QStringLiteral("one more"));
    click(control<QPushButton>(af, "OKBut"));
    QCOMPARE(fx.prompter.notices().size(), 1);
    QVERIFY(fx.prompter.notices().first().contains(QStringLiteral("65535 messages")));
    QVERIFY(af->isVisible());
    QCOMPARE(fx.session().messages().count(), MaxMessages);
    // An appended record would make the file longer, so comparing sizes is enough to show that
    // none was written.
    QCOMPARE(fx.file(MessFileName).size(), bytes.size());
}

void TestMessageDialog::failedWriteThenOkOnce_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<QByteArray>("after");
    // The new record reads WFri because the dialog stays on 15 January 2027, a Friday. An add puts
    // it third, after a and b.
    QTest::newRow("add") << false << rec("D", "a") + rec("D", "b") + rec("WFri", "later");
    // A change replaces the second record in its place, so b is gone and the count stays at two.
    QTest::newRow("change") << true << rec("D", "a") + rec("WFri", "later");
}

void TestMessageDialog::failedWriteThenOkOnce()
{
    QFETCH(bool, change);
    QFETCH(QByteArray, after);
    AppFixture fx;
    const QByteArray before = rec("D", "a") + rec("D", "b");
    MainWindow &mf = startOnJan15(fx, before);
    MessageDialog *af = fx.dialog();
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    const QStringList raw = fx.session().messages().lines().toStringList();
    openDialog(mf, change);
    // Selecting the old text makes the typing replace it, so the box holds "later" and not a
    // mixture with "b". An add finds the box empty already.
    if (change)
        messageText->selectAll();
    click(control<QRadioButton>(af, "Weekly"));
    QTest::keyClicks(messageText, QStringLiteral("later"));
    const std::optional<int> insLine = fx.session().editedLine();
    QCOMPARE(insLine, change ? std::optional<int>(1) : std::nullopt);

    // Covers just the one click on OK. It is released before the checks, so the second OK further
    // down meets a disk that takes the write.
    FullDisk full;
    click(control<QPushButton>(af, "OKBut"));
    full.release();

    QCOMPARE(fx.prompter.errors().size(), 1);
    QVERIFY2(fx.prompter.errors().first().startsWith(QStringLiteral("Could not save")),
             qPrintable(fx.prompter.errors().first()));
    // Nothing was saved, and nothing in memory says otherwise.
    checkNothingSaved(fx, before, raw, insLine);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fx.session().messages().count(), 2);
    QCOMPARE(control<QListView>(mf, "AMList")->model()->rowCount(), 2);
    // The dialog is as the user left it.
    QVERIFY(control<QRadioButton>(af, "Weekly")->isChecked());
    QCOMPARE(messageText->text(), QStringLiteral("later"));
    // The date matters as much as the text: the second OK builds its weekly rule from it, without
    // the user choosing anything again.
    QCOMPARE(control<MonthCal>(af, "ACal")->date(), Jan15);

    // Room on the disk again: OK saves the message exactly once.
    fx.prompter.clear();
    // Nothing is typed again before this click. Had the failed attempt left its message in memory,
    // this one would write it twice, or on a change would act on the wrong line.
    click(control<QPushButton>(af, "OKBut"));
    QVERIFY(fx.prompter.shown.empty());
    checkClosed(fx);
    QCOMPARE(fx.file(MessFileName), after);
    // And the next save writes the same file again, not a second copy.
    fx.session().messages().write();
    QCOMPARE(fx.file(MessFileName), after);
}

// The class with Q_OBJECT is declared in a source file, not a header, so its moc output has to be
// included here, after the class.
QD_TEST_MAIN(QApplication, TestMessageDialog)
#include "tst_messagedialog.moc"
