// SPDX-License-Identifier: GPL-3.0-or-later
// Change and Remove on the Add/Remove page, driven through the real list,
// buttons and menu items; the message file's bytes are checked after each.
#include "DialogDriver.h"
#include "TestMain.h"

#include <QAction>

using namespace qd;

namespace {

// Sets the fixture's clock to nine in the morning of that day. The tests call it before start(),
// so the window and the dialog's calendar open on this date.
void setToday(AppFixture &fx, QDate d) { fx.clock.set(QDateTime(d, QTime(9, 0, 0))); }

} // namespace

// Each test writes a message file, starts the window and works the controls by their object names,
// then compares the whole file. The prompter stands in for message boxes: its answers are set
// before the click, and what it would have shown is read afterwards.
class TestMessageCommands : public QObject {
    Q_OBJECT
private slots:
    void changeOpensEachKind_data();
    void changeOpensEachKind();
    void changeErrors_data();
    void changeErrors();
    void changeCancelThenAdd();
    void nothingSelectedDoesNothing();
    void removeAnswer_data();
    void removeAnswer();
    void removeLastMessage();
    void failedRemoveKeepsMessage();
};

// "rule" is the stored rule before the change and "shown" the date the dialog must open on.
// "stored" is the rule written back when only the text is edited, which shows what is rebuilt from
// the calendar instead of being kept.
void TestMessageCommands::changeOpensEachKind_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<QByteArray>("stored");
    // Today, and the dialog calendar's date before the change, is Saturday
    // 10 April 2027.
    QTest::newRow("N, small letter") << QByteArray("n31/05/2027") << "None" << QDate(2027, 5, 31) << false
                                     << QByteArray("N31/05/2027");
    // The rule holds no date, so the calendar stays where it was, on today.
    QTest::newRow("D") << QByteArray("D") << "Daily" << QDate(2027, 4, 10) << false << QByteArray("D");
    // The weekday does not move the calendar. It stays on Saturday 10 April, and since the rule is
    // made from that date on OK, Monday becomes "WSat" although only the text was touched.
    QTest::newRow("W, from the menu") << QByteArray("WMon") << "Weekly" << QDate(2027, 4, 10) << true
                                      << QByteArray("WSat");
    // The month comes from the rule and the day from the calendar: 5 and the 10th give 10 May
    // 2027.
    QTest::newRow("M") << QByteArray("M5") << "Monthly" << QDate(2027, 5, 10) << false << QByteArray("M5");
    // There is no month 13, so the calendar is left on 10 April and the rule saved from it is
    // "M4". No error is shown, unlike the rules in changeErrors.
    QTest::newRow("M outside the months")
        << QByteArray("M13") << "Monthly" << QDate(2027, 4, 10) << false << QByteArray("M4");
    QTest::newRow("Y") << QByteArray("Y29/02/2024") << "Yearly" << QDate(2024, 2, 29) << false
                       << QByteArray("Y29/02/2024");
}

void TestMessageCommands::changeOpensEachKind()
{
    QFETCH(QByteArray, rule);
    QFETCH(QString, kind);
    QFETCH(QDate, shown);
    QFETCH(bool, viaMenu);
    QFETCH(QByteArray, stored);
    AppFixture fx;
    setToday(fx, QDate(2027, 4, 10));
    // A line of unknown kind first: it has no display line, so display line
    // 1 is raw line 2.
    const QByteArray head = rec("X", "unknown") + rec("D", "daily");
    const QByteArray tail = rec("D", "after");
    fx.putFile(MessFileName, head + rec(rule, "mine") + tail);
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    Appearance look = fx.session().appearance();
    // Set after the start and before the dialog opens, so the palette check below shows that the
    // dialog takes the session's present colour.
    look.formColour = 0x00102030;
    fx.session().setAppearance(look);
    showAddRem(mf);
    clickRow(mf, 1);
    QCOMPARE(selectedRawLine(mf), 2);
    // The menu item and the button must lead to the same dialog in the same state.
    if (viaMenu)
        control<QAction>(mf, "MChMess")->trigger();
    else
        click(control<QPushButton>(mf, "ChangeM"));

    QVERIFY(fx.prompter.shown.empty());
    checkOpen(fx, QStringLiteral("Change a message"));
    // The kind column holds the radio button's object name, so it is used for the lookup as it is.
    QVERIFY(af->findChild<QRadioButton *>(kind)->isChecked());
    QCOMPARE(control<MonthCal>(af, "ACal")->date(), shown);
    QCOMPARE(control<QLabel>(af, "CalDateDisp")->text(), fx.session().forms().dateText(shown));
    QCOMPARE(messageText->text(), QStringLiteral("mine"));
    // The session counts raw lines. With the display row, 1, the change would land on the "daily"
    // message.
    QCOMPARE(fx.session().editedLine(), 2);
    QCOMPARE(af->palette().color(QPalette::Window), resolveColour(0x00102030, QApplication::palette()));

    // Moves the cursor to the end and drops any selection, so the typed keys are added to "mine"
    // and do not replace it.
    messageText->end(false);
    QTest::keyClicks(messageText, QStringLiteral(" too"));
    click(control<QPushButton>(af, "OKBut"));

    QVERIFY(fx.prompter.shown.empty());
    checkClosed(fx);
    QCOMPARE(fx.file(MessFileName), head + rec(stored, "mine too") + tail);
    QCOMPARE(fx.session().messages().count(), 4);
    QVERIFY(!fx.session().editing());
    QVERIFY(!fx.session().editedLine());
    // The row's text has changed, and no row is left selected for a following Change or Remove to
    // act on by accident.
    QVERIFY(!control<QListView>(mf, "AMList")->selectionModel()->hasSelection());
}

void TestMessageCommands::changeErrors_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QString>("error");
    // The day is today's and the month the rule's, which makes 31 April. No nearby day is put in
    // its place.
    QTest::newRow("M, the 31st and a month of 30 days")
        << QDate(2027, 3, 31) << QByteArray("M4") << "Invalid argument to date encode";
    // 29 February 2027 does not exist, while the yearly 29/02/2024 above does and opens normally.
    QTest::newRow("M, the 29th and February of a common year")
        << QDate(2027, 1, 29) << QByteArray("M2") << "Invalid argument to date encode";
    // The rule is read in the day/month/year form, so an ISO date is refused, and the error quotes
    // it as it stands.
    QTest::newRow("N in another date form")
        << QDate(2027, 3, 31) << QByteArray("N2027-05-31") << "'2027-05-31' is not a valid date";
}

void TestMessageCommands::changeErrors()
{
    QFETCH(QDate, today);
    QFETCH(QByteArray, rule);
    QFETCH(QString, error);
    AppFixture fx;
    setToday(fx, today);
    const QByteArray bytes = rec("D", "first") + rec(rule, "odd");
    fx.putFile(MessFileName, bytes);
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    showAddRem(mf);
    clickRow(mf, 1);
    click(control<QPushButton>(mf, "ChangeM"));

    // Exactly one error, and the dialog stays hidden: the date is worked out before anything is
    // opened.
    QCOMPARE(fx.prompter.errors(), QStringList{error});
    QVERIFY(af->isHidden());
    QVERIFY(mf.isVisible());
    // The dialog keeps what it held.
    QCOMPARE(control<MonthCal>(af, "ACal")->date(), today);
    // "None" is still checked, although the row with the error is of another kind in the monthly
    // cases: a failed change must not leave half its values in the dialog for the next Add.
    QVERIFY(control<QRadioButton>(af, "None")->isChecked());
    QVERIFY(!fx.session().editing());
    QVERIFY(!fx.session().editedLine());
    QVERIFY(control<QLineEdit>(af, "MessIn")->text().isEmpty());
    QCOMPARE(fx.file(MessFileName), bytes);
}

// Cancelling must clear the line being changed. If it stayed, the Add that follows would overwrite
// the monthly message instead of adding one.
void TestMessageCommands::changeCancelThenAdd()
{
    AppFixture fx;
    setToday(fx, QDate(2027, 4, 10));
    const QByteArray bytes = rec("D", "a") + rec("M4", "b");
    fx.putFile(MessFileName, bytes);
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    QLineEdit *messageText = control<QLineEdit>(af, "MessIn");
    showAddRem(mf);
    clickRow(mf, 1);
    click(control<QPushButton>(mf, "ChangeM"));
    QCOMPARE(fx.session().editedLine(), 1);
    QVERIFY(control<QRadioButton>(af, "Monthly")->isChecked());
    click(control<QPushButton>(af, "CancelBut"));
    checkClosed(fx);
    QCOMPARE(fx.file(MessFileName), bytes);

    click(control<QPushButton>(mf, "AddM"));
    QVERIFY(fx.session().editing());
    // Editing with no edited line is what marks an add; a change has both.
    QVERIFY(!fx.session().editedLine());
    // The cancelled change had left "Monthly" checked, so opening for an add has to set the kind
    // back itself.
    QVERIFY(control<QRadioButton>(af, "None")->isChecked());
    QVERIFY(messageText->text().isEmpty());
    QTest::keyClicks(messageText, QStringLiteral("new"));
    // Return in the text field does the same as the OK button.
    QTest::keyClick(messageText, Qt::Key_Return);
    checkClosed(fx);
    // With the kind "None" the calendar's date, today, goes into the rule: "N10/04/2027".
    QCOMPARE(fx.file(MessFileName), bytes + rec("N10/04/2027", "new"));
}

void TestMessageCommands::nothingSelectedDoesNothing()
{
    AppFixture fx;
    const QByteArray bytes = rec("D", "a");
    fx.putFile(MessFileName, bytes);
    MainWindow &mf = fx.start();
    showAddRem(mf);
    // A reload empties the selection; the buttons stay on until the next tick.
    clickRow(mf, 0);
    // Setting the date to the one already shown still fills the list again, and that drops the
    // selection.
    fx.session().setDate(fx.session().date());
    QVERIFY(!control<QListView>(mf, "AMList")->selectionModel()->hasSelection());
    // The buttons must still be enabled here, or the clicks below would be swallowed and the
    // handlers' own check for an empty selection would not be reached.
    QVERIFY(control<QPushButton>(mf, "ChangeM")->isEnabled());
    QVERIFY(control<QPushButton>(mf, "RemoveM")->isEnabled());
    // A yes is ready, so a Remove that wrongly went ahead would really delete the message and show
    // in the file, as well as in the prompter.
    fx.prompter.answerAsk(true);
    click(control<QPushButton>(mf, "ChangeM"));
    click(control<QPushButton>(mf, "RemoveM"));
    control<QAction>(mf, "MChMess")->trigger();
    control<QAction>(mf, "MRemMess")->trigger();
    QVERIFY(fx.prompter.shown.empty());
    QVERIFY(fx.dialog()->isHidden());
    QVERIFY(mf.isVisible());
    QCOMPARE(fx.file(MessFileName), bytes);
    QCOMPARE(fx.session().messages().count(), 1);
}

void TestMessageCommands::removeAnswer_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("No") << false << false;
    QTest::newRow("Yes") << true << false;
    QTest::newRow("Yes, from the menu") << true << true;
}

void TestMessageCommands::removeAnswer()
{
    QFETCH(bool, yes);
    QFETCH(bool, viaMenu);
    AppFixture fx;
    const QByteArray bytes = rec("Z", "hidden") + rec("D", "a") + rec("D", "<b>x</b>") + rec("D", "c");
    fx.putFile(MessFileName, bytes);
    MainWindow &mf = fx.start();
    const QStringList before = listed(mf);
    showAddRem(mf);
    clickRow(mf, 1);
    QCOMPARE(selectedRawLine(mf), 2);
    // The answer must be there before the click, because the question is asked and answered within
    // it.
    fx.prompter.answerAsk(yes);
    if (viaMenu)
        control<QAction>(mf, "MRemMess")->trigger();
    else
        click(control<QPushButton>(mf, "RemoveM"));

    QCOMPARE(fx.prompter.shown.size(), size_t(1));
    QCOMPARE(fx.prompter.shown[0].kind, ScriptedPrompter::Shown::AskYesNo);
    // The text stands as typed: the box shows it as plain text.
    QCOMPARE(fx.prompter.shown[0].text, QStringLiteral("Really delete message \"<b>x</b>\" ?"));
    QVERIFY(fx.dialog()->isHidden());
    if (yes) {
        QCOMPARE(fx.file(MessFileName), rec("Z", "hidden") + rec("D", "a") + rec("D", "c"));
        QCOMPARE(fx.session().messages().count(), 3);
        QCOMPARE(listed(mf), (QStringList{QStringLiteral("[D]  > a"), QStringLiteral("[D]  > c")}));
        QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("3 messages"));
        // The total counts raw lines and the other label only what is due: the "Z" line is one of
        // the 3 messages but not one of the 2 for today.
        QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("2 for today"));
        QVERIFY(!control<QListView>(mf, "AMList")->selectionModel()->hasSelection());
    } else {
        QCOMPARE(fx.file(MessFileName), bytes);
        QCOMPARE(fx.session().messages().count(), 4);
        // After a "No" the list must be the same as before the question, hidden line included in
        // the total.
        QCOMPARE(listed(mf), before);
        QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("4 messages"));
    }
}

void TestMessageCommands::removeLastMessage()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "only"));
    MainWindow &mf = fx.start();
    showAddRem(mf);
    clickRow(mf, 0);
    fx.prompter.answerAsk(true);
    click(control<QPushButton>(mf, "RemoveM"));
    QVERIFY(fx.prompter.errors().isEmpty());
    QVERIFY(fx.exists(MessFileName));
    // The file stays, with no bytes in it. It is neither deleted nor filled with a default line.
    QCOMPARE(fx.file(MessFileName), QByteArray());
    QCOMPARE(fx.session().messages().count(), 0);
    QCOMPARE(control<QListView>(mf, "AMList")->model()->rowCount(), 0);
    QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("0 messages"));
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("0 for today"));
}

void TestMessageCommands::failedRemoveKeepsMessage()
{
    AppFixture fx;
    const QByteArray bytes = rec("D", "a") + rec("D", "b") + rec("D", "c");
    fx.putFile(MessFileName, bytes);
    MainWindow &mf = fx.start();
    const QStringList raw = fx.session().messages().lines().toStringList();
    const QStringList before = listed(mf);
    showAddRem(mf);
    clickRow(mf, 1);
    fx.prompter.answerAsk(true);
    {
        // Saving fails for as long as this object lives. The braces end it right after the click,
        // so the checks and the second Remove run with room on the disk.
        FullDisk full;
        click(control<QPushButton>(mf, "RemoveM"));
    }
    QCOMPARE(fx.prompter.errors().size(), 1);
    QVERIFY(fx.prompter.errors().first().startsWith(QStringLiteral("Could not save")));
    QCOMPARE(fx.file(MessFileName), bytes);
    // The line must be back in the session's list as well as in the file, or the next successful
    // save would quietly delete it.
    QCOMPARE(fx.session().messages().lines().toStringList(), raw);
    QCOMPARE(fx.session().messages().count(), 3);
    QCOMPARE(listed(mf), before);
    // The selection stays too, so the user can simply press Remove again; the second click below
    // relies on it.
    QCOMPARE(selectedRawLine(mf), 1);

    // Room again: the same Remove deletes that one message.
    fx.prompter.clear();
    fx.prompter.answerAsk(true);
    click(control<QPushButton>(mf, "RemoveM"));
    QVERIFY(fx.prompter.errors().isEmpty());
    QCOMPARE(fx.file(MessFileName), rec("D", "a") + rec("D", "c"));
    // Writes the list from memory once more. The same bytes show that the list and the file agree
    // after the failure and the second try.
    fx.session().messages().write();
    QCOMPARE(fx.file(MessFileName), rec("D", "a") + rec("D", "c"));
}

QD_TEST_MAIN(QApplication, TestMessageCommands)
#include "tst_messagecommands.moc"
