// SPDX-License-Identifier: GPL-3.0-or-later
// The message dialog's options as a user meets them, by keys alone: More
// opens them below the dialog and Less closes them, Tab goes on into them and
// round again, each rule is set with the keys and OK writes its record, whose
// bytes are checked; Change keeps every field it does not edit, byte for
// byte, and options that cannot be stored are refused where they were set.
#include "DialogDriver.h"
#include "KeyDriver.h"
#include "Patience.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>

using namespace qd;
using namespace std::chrono_literals;
using testing::patience;
using testing::sepBytes;

namespace {

// A Tuesday: the dialog opens on it.
const QDate Today(2027, 1, 12);

// Presses Alt with the letter where the focus is. A button takes its access
// key a moment later (its click is animated): with a button named, the step
// waits for its click.
void pressAccessKey(QWidget *window, QChar letter, const QString &button = QString())
{
    const auto key = Qt::Key(Qt::Key_A + (letter.toUpper().unicode() - 'A'));
    if (button.isEmpty()) {
        keys::press(key, Qt::AltModifier);
        return;
    }
    QSignalSpy clicked(control<QAbstractButton>(window, qPrintable(button)), &QAbstractButton::clicked);
    keys::press(key, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, patience(10s));
}

// Plays keys where the focus is: "Alt+P RepeatOn" (an access key, and the
// button it clicks), "type 10", "Tab", "Up", "Down", "End".
void play(QWidget *window, const QStringList &steps)
{
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("Alt+"))) {
            pressAccessKey(window, step.at(4), step.section(QLatin1Char(' '), 1));
        } else if (step.startsWith(QLatin1String("type "))) {
            QTest::keyClicks(QApplication::focusWidget(), step.mid(5));
        } else {
            static const QHash<QString, Qt::Key> named = {
                {QStringLiteral("Tab"), Qt::Key_Tab}, {QStringLiteral("Up"), Qt::Key_Up},
                {QStringLiteral("Down"), Qt::Key_Down}, {QStringLiteral("End"), Qt::Key_End}};
            QVERIFY2(named.contains(step), qPrintable(step));
            keys::press(named.value(step));
        }
        if (QTest::currentTestFailed())
            return;
    }
}

// Starts on the file and opens the dialog by Add's access key.
MainWindow &startAndAdd(AppFixture &fx, const QByteArray &file)
{
    fx.clock.set(QDateTime(Today, QTime(9, 0)));
    fx.putFile(MessFileName, file);
    MainWindow &mf = fx.start();
    showAddRem(mf);
    [&] { QVERIFY(keys::showActive(&mf)); }();
    keys::press(Qt::Key_A, Qt::AltModifier);
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(fx.dialog()->isVisible(), patience(10s));
        QVERIFY(keys::becomesActive(fx.dialog()));
    }();
    return mf;
}

// Opens the dialog on the first line of the Add/Remove page by Change.
void startAndChange(AppFixture &fx, const QByteArray &file)
{
    fx.clock.set(QDateTime(Today, QTime(9, 0)));
    fx.putFile(MessFileName, file);
    MainWindow &mf = fx.start();
    showAddRem(mf);
    clickRow(mf, 0);
    click(control<QPushButton>(mf, "ChangeM"));
    checkOpen(fx, QStringLiteral("Change a message"));
    QVERIFY(keys::becomesActive(fx.dialog()));
}

// Types "Team" in the text box, checks the kind's recurrence button by its
// access key and opens the options.
void typeTeamAndOpenOptions(AppFixture &fx, const QString &kind)
{
    static const QHash<QString, QString> buttons = {{"N", "None"}, {"D", "Daily"}, {"W", "Weekly"},
                                                    {"M", "Monthly"}, {"Y", "Yearly"}};
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Team"));
    if (kind != "N")
        pressAccessKey(fx.dialog(), kind.at(0), buttons.value(kind));
    pressAccessKey(fx.dialog(), QLatin1Char('E'), QStringLiteral("MoreBut"));
}

// Plays the keys, then presses OK by its access key.
void playThenOk(AppFixture &fx, const QStringList &steps)
{
    play(fx.dialog(), steps);
    if (!QTest::currentTestFailed())
        pressAccessKey(fx.dialog(), QLatin1Char('O'), QStringLiteral("OKBut"));
}

} // namespace

class TestRuleOptions : public QObject {
    Q_OBJECT
private slots:
    void moreOpensAndClosesByKeys();
    void eachRuleByKeys_data();
    void eachRuleByKeys();
    void changeKeepsFields_data();
    void changeKeepsFields();
    void refusedOptions_data();
    void refusedOptions();
};

// The dialog opens as it always did; More (Alt+E) opens the options below
// it, Tab goes on into them past what the rule's kind does not take and
// round to the calendar, and Less closes them again.
void TestRuleOptions::moreOpensAndClosesByKeys()
{
    AppFixture fx;
    startAndAdd(fx, rec("D", "first"));
    MessageDialog *af = fx.dialog();
    auto *more = control<QPushButton>(af, "MoreBut");
    QWidget *options = control(af, "RuleOptions");
    const QSize closed = af->size();
    QCOMPARE(control<QWidget>(af, "Client")->size(), QSize(406, 293));
    QVERIFY(options->isHidden());
    QCOMPARE(more->text(), QStringLiteral("Mor&e \u00bb"));
    QCOMPARE(keys::focusName(), QStringLiteral("MessIn"));
    QCOMPARE(keys::tabs(7), (QStringList{"OKBut", "CancelBut", "None", "MoreBut", "ACal", "DecMonth", "IncMonth"}));

    pressAccessKey(af, QLatin1Char('W'), QStringLiteral("Weekly"));
    pressAccessKey(af, QLatin1Char('E'), QStringLiteral("MoreBut"));
    QVERIFY(options->isVisible());
    QCOMPARE(more->text(), QStringLiteral("L&ess \u00ab"));
    QCOMPARE(af->width(), closed.width());
    QVERIFY(af->height() >= closed.height() + options->height());
    QCOMPARE(af->minimumSize(), af->maximumSize());
    QVERIFY(af->rect().contains(options->geometry()));
    // The focus stays where it was, as with every button's access key.
    QCOMPARE(keys::focusName(), QStringLiteral("Weekly"));
    // A weekly rule takes a week of the month, a repeat, dates and notice;
    // the controls of a repeat not checked, and the count of years, wait.
    const QStringList intoOptions = {"MoreBut", "WeekOfMonth", "RepeatOn", "FromOn", "UntilOn", "NoticeDays", "ACal"};
    QCOMPARE(keys::tabs(7), intoOptions);
    QCOMPARE(keys::tabs(2, true), (QStringList{"NoticeDays", "UntilOn"}));

    // Less, with the focus inside the options: the focus stays on the button.
    pressAccessKey(af, QLatin1Char('E'), QStringLiteral("MoreBut"));
    QVERIFY(options->isHidden());
    QCOMPARE(af->size(), closed);
    QCOMPARE(more->text(), QStringLiteral("Mor&e \u00bb"));
    QCOMPARE(keys::focusName(), QStringLiteral("MoreBut"));
    QCOMPARE(keys::tabs(1), QStringList{"ACal"});
    // Escape still cancels, and nothing was written.
    pressAccessKey(af, QLatin1Char('E'), QStringLiteral("MoreBut"));
    keys::press(Qt::Key_Escape);
    checkClosed(fx);
    QCOMPARE(fx.file(MessFileName), rec("D", "first"));
}

void TestRuleOptions::eachRuleByKeys_data()
{
    QTest::addColumn<QString>("kind"); // the recurrence button, by its access key
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("record");
    // The dialog's date is Tuesday 12 January 2027.
    QTest::newRow("2nd Tuesday") << "W" << QStringList{"Alt+K", "Down", "Down"} << sepBytes("WTue|Team|nth=2");
    QTest::newRow("last Tuesday") << "W" << QStringList{"Alt+K", "End"} << sepBytes("WTue|Team|nth=last");
    QTest::newRow("every 10 days from 5 January")
        << "D" << QStringList{"Alt+P RepeatOn", "Tab", "type 10", "Tab", "Tab", "Tab", "type 05012027"}
        << sepBytes("D|Team|every=10d|from=2027-01-05");
    QTest::newRow("every other week") << "W" << QStringList{"Alt+P RepeatOn", "Tab", "type 2"}
                                      << sepBytes("WTue|Team|every=2w|from=2027-01-12");
    QTest::newRow("every 3 months on the day") << "D" << QStringList{"Alt+P RepeatOn", "Tab", "type 3", "Tab", "type m"}
                                               << sepBytes("D|Team|every=3m|from=2027-01-12");
    // The first date counted is the rule's first: 12 January is the second
    // Tuesday of its month.
    QTest::newRow("2nd Tuesday of every 2 months")
        << "W" << QStringList{"Alt+K", "Down", "Down", "Alt+P RepeatOn", "Tab", "type 2"}
        << sepBytes("WTue|Team|every=2m|from=2027-01-12|nth=2");
    QTest::newRow("every 2 years") << "Y" << QStringList{"Alt+P RepeatOn", "Tab", "type 2"}
                                   << sepBytes("Y12/01/2027|Team|every=2y|from=2027-01-12");
    QTest::newRow("until 30 June") << "D" << QStringList{"Alt+U UntilOn", "Tab", "type 30062027"}
                                   << sepBytes("D|Team|until=2027-06-30");
    QTest::newRow("notice 3 days") << "N" << QStringList{"Alt+H", "Up", "Up", "Up"}
                                   << sepBytes("N12/01/2027|Team|notice=3");
    QTest::newRow("counted since 1987") << "Y" << QStringList{"Alt+S SinceOn", "Tab", "type 1987"}
                                        << sepBytes("Y12/01/2027|Team|since=1987");
    // Every day of January from the 20th.
    QTest::newRow("from 20 January") << "M" << QStringList{"Alt+F FromOn", "Tab", "type 20012027"}
                                     << sepBytes("M1|Team|from=2027-01-20");
    // The first date counted is the first the rule gives: a January.
    QTest::newRow("from 1 March, the next January") << "M" << QStringList{"Alt+F FromOn", "Tab", "type 01032027"}
                                                    << sepBytes("M1|Team|from=2028-01-01");
    QTest::newRow("all at once")
        << "D" << QStringList{"Alt+P RepeatOn", "Tab", "type 10", "Alt+U UntilOn", "Tab", "type 31122027", "Alt+H", "Up"}
        << sepBytes("D|Team|every=10d|from=2027-01-12|until=2027-12-31|notice=1");
}

void TestRuleOptions::eachRuleByKeys()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, record);
    AppFixture fx;
    MainWindow &mf = startAndAdd(fx, rec("D", "first"));
    typeTeamAndOpenOptions(fx, kind);
    playThenOk(fx, steps);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(fx.prompter.shown.size(), size_t(0));
    checkClosed(fx);
    QCOMPARE(fx.file(MessFileName), rec("D", "first") + record + "\r\n");
    QCOMPARE(fx.session().messages().count(), 2);
    QCOMPARE(listed(mf).size(), 2);
}

void TestRuleOptions::changeKeepsFields_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("optionsShown"); // the options open with the record
    QTest::addColumn<QString>("kept");      // the note of fields kept as they stand
    QTest::addColumn<QStringList>("steps"); // after " too" is typed at the end of the text
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a field of another program") << sepBytes("D|old|x-colour=red") << false << "" << QStringList{}
                                                << sepBytes("D|old too|x-colour=red");
    QTest::newRow("bytes with no letter of their own")
        << sepBytes("D|old|\x81\x8d\x8f\x90\x9d|") << false << "" << QStringList{}
        << sepBytes("D|old too|\x81\x8d\x8f\x90\x9d|");
    QTest::newRow("an empty field after the text") << sepBytes("D|old|") << false << "" << QStringList{}
                                                   << sepBytes("D|old too|");
    QTest::newRow("options as stored, in their own case and order")
        << sepBytes("WTue|Team|NOTICE=1|nth=2|x") << true << "" << QStringList{}
        << sepBytes("WTue|Team too|NOTICE=1|nth=2|x");
    QTest::newRow("an option changed, another program's field after them")
        << sepBytes("N20/01/2027|Dentist|x=1|notice=2") << true << "" << QStringList{"Alt+H", "Up"}
        << sepBytes("N20/01/2027|Dentist too|notice=3|x=1");
    QTest::newRow("a repeat taken away, its first date kept")
        << sepBytes("D|gym|every=2d|from=2027-01-04|y") << true << "" << QStringList{"Alt+P RepeatOn"}
        << sepBytes("D|gym too|from=2027-01-04|y");
    // Fields that do not read are kept as they stand, whatever the rule.
    QTest::newRow("fields that do not read") << sepBytes("D|gym|nth=5|z") << true << "Kept as stored: nth=5"
                                             << QStringList{"Alt+W Weekly"} << sepBytes("WTue|gym too|nth=5|z");
}

void TestRuleOptions::changeKeepsFields()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, optionsShown);
    QFETCH(QString, kept);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, after);
    AppFixture fx;
    const QByteArray other = rec("D", "other");
    startAndChange(fx, before + "\r\n" + other);
    if (QTest::currentTestFailed())
        return;
    MessageDialog *af = fx.dialog();
    QCOMPARE(control(af, "RuleOptions")->isVisible(), optionsShown);
    QLabel *note = control<QLabel>(af, "KeptNote");
    QCOMPARE(note->isVisible(), !kept.isEmpty());
    if (!kept.isEmpty()) {
        QCOMPARE(note->text(), kept);
        QVERIFY(note->width() >= note->sizeHint().width());
        for (const char *name : {"WeekOfMonth", "RepeatOn", "FromOn", "UntilOn", "NoticeDays"})
            QVERIFY2(!control(af, name)->isEnabled(), name);
    }
    auto *text = control<QLineEdit>(af, "MessIn");
    QTest::mouseClick(text, Qt::LeftButton);
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClicks(text, QStringLiteral(" too"));
    playThenOk(fx, steps);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(fx.prompter.shown.size(), size_t(0));
    checkClosed(fx);
    QCOMPARE(fx.file(MessFileName), after + "\r\n" + other);
}

void TestRuleOptions::refusedOptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("notice");
    QTest::newRow("a repeat without its first date")
        << "D" << QStringList{"Alt+P RepeatOn", "Alt+F FromOn"}
        << "A repeat counts from a first date: please check From and choose it";
    QTest::newRow("an end before the only date")
        << "N" << QStringList{"Alt+U UntilOn", "Tab", "type 01012027"}
        << "With these options the message falls on no date: please check the dates";
    QTest::newRow("an end before the first date counted")
        << "D" << QStringList{"Alt+F FromOn", "Tab", "type 01022027", "Alt+U UntilOn", "Tab", "type 31012027"}
        << "With these options the message falls on no date: please check the dates";
}

void TestRuleOptions::refusedOptions()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, steps);
    QFETCH(QString, notice);
    AppFixture fx;
    startAndAdd(fx, rec("D", "first"));
    MessageDialog *af = fx.dialog();
    typeTeamAndOpenOptions(fx, kind);
    playThenOk(fx, steps);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(fx.prompter.notices(), QStringList{notice});
    QVERIFY(af->isVisible());
    QVERIFY(control(af, "RuleOptions")->isVisible());
    QVERIFY(fx.session().editing());
    QCOMPARE(fx.file(MessFileName), rec("D", "first"));
}

QD_TEST_MAIN(QApplication, TestRuleOptions)
#include "tst_ruleoptions.moc"
