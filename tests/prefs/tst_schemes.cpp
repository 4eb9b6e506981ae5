// SPDX-License-Identifier: GPL-3.0-or-later
// Colour schemes on the Preferences page: add, apply and remove.
#include "DataFiles.h"
#include "AppFixture.h"
#include "Constants.h"
#include "FullDisk.h"
#include "TestMain.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace qd;

namespace {

// The name is joined on by itself and does not pass through sepBytes(), which puts the field
// separator where the text has "|".
QByteArray line(const QByteArray &name, const char *rest) { return name + testing::Sep + testing::sepBytes(rest) + "\r\n"; }

// Read from the list widget and not from the session, so the tests see what the user sees.
QStringList names(const MainWindow &mf)
{
    QStringList out;
    for (int i = 0; i < control<QListWidget>(mf, "SList")->count(); ++i)
        out << control<QListWidget>(mf, "SList")->item(i)->text();
    return out;
}

// Clicks the middle of the row as a user would. The click goes to the viewport, since that is the
// widget that receives the mouse in a scrolling list, and visualItemRect() is in its coordinates.
// The row must exist, as the item is used without a check. A failed QVERIFY marks the test as
// failed but returns from this helper only.
void select(MainWindow &mf, int row)
{
    QListWidgetItem *item = control<QListWidget>(mf, "SList")->item(row);
    QTest::mouseClick(control<QListWidget>(mf, "SList")->viewport(), Qt::LeftButton, {},
                      control<QListWidget>(mf, "SList")->visualItemRect(item).center());
    QVERIFY(item->isSelected());
}

// The colours of "One" are pure red, green and blue and black, so a colour that lands in the wrong
// place is seen at once.
const QByteArray Two = line("One", "Arial|10|255|65280|16711680|0") + line("Two", "Courier|12|1|2|3|4");

} // namespace

// The tests press the buttons of the page after the scripted prompter has been given its answer,
// then compare three places that must agree: the list in the window, the schemes in the session
// and the bytes of the file. Adding and removing save at once, so the file is checked before any
// quit. Most tests start from the two schemes in Two; the others use the default file, an empty
// one or a short line.
class TestSchemes : public QObject {
    Q_OBJECT
private slots:
    void firstRunLists();
    void add_data();
    void add();
    void refusedNames_data();
    void refusedNames();
    void applySetsAllSixAndSpreads();
    void applyShortLineStops();
    void nothingSelected();
    void remove();
    void removeAllLeavesEmptyFile();
    void failedSaveChangesNothing();
};

void TestSchemes::firstRunLists()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QCOMPARE(names(mf), QStringList({"Pastal", "Autumn", "Summer days"}));
    QCOMPARE(fx.session().schemes().count(), 3);
}

void TestSchemes::add_data()
{
    // An optional tells a cancelled dialog, which has no value, from an empty name that was
    // confirmed. Neither adds a scheme.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("added");

    QTest::newRow("name") << std::optional<QString>("Evening") << true;
    // Blanks count as a name, and a name may be used twice; just the empty one is turned down.
    QTest::newRow("blanks only") << std::optional<QString>("   ") << true;
    QTest::newRow("same name as another") << std::optional<QString>("Two") << true;
    QTest::newRow("empty") << std::optional<QString>("") << false;
    QTest::newRow("cancel") << std::optional<QString>() << false;
}

void TestSchemes::add()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, added);

    AppFixture fx;
    fx.putFile(SchFileName, Two);
    MainWindow &mf = fx.start();
    // The fields are font name, size, then font, page, form and jotter colour. SysWindow must be
    // saved as its number, -2147483643, and not as the colour it has on this screen.
    fx.session().setAppearance(Appearance{"Times", 14, 5, SysWindow, 6, 7});
    fx.prompter.answerInput(answer);
    QTest::mouseClick(control<QPushButton>(mf, "AddSch"), Qt::LeftButton);
    QCOMPARE(fx.prompter.lastInputCaption, QString("Add scheme"));
    QCOMPARE(fx.prompter.lastInputPrompt, QString("Please enter a name for your scheme..."));
    QVERIFY(fx.prompter.errors().isEmpty());
    if (!added) {
        QCOMPARE(fx.file(SchFileName), Two);
        QCOMPARE(names(mf), QStringList({"One", "Two"}));
        return;
    }
    const QByteArray expected = Two + line(answer->toLatin1(), "Times|14|5|-2147483643|6|7");
    QCOMPARE(fx.file(SchFileName), expected);
    QCOMPARE(names(mf), QStringList({"One", "Two", *answer}));
    QCOMPARE(fx.session().schemes().count(), 3);
    // The new row is not selected, so a scheme has to be picked before Apply or Remove will act.
    QVERIFY(control<QListWidget>(mf, "SList")->selectedItems().isEmpty());
    quitByMenu(mf);
    // The Add had already saved the scheme; the quit must not write it a second time or change its
    // bytes.
    QCOMPARE(fx.file(SchFileName), expected);
}

void TestSchemes::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("separator") << QString("A") + QChar(FieldSep) + "B";
    // The literal is in two parts because B is a hex digit and would otherwise be read as part of
    // the escape.
    QTest::newRow("Ctrl-Z") << QString("A\x1a" "B");
    QTest::newRow("outside the character set") << QString::fromUtf8("Вечер");
}

// The file could not hold the name as typed: the scheme's fields would read
// one place late, or the file would end early.
void TestSchemes::refusedNames()
{
    QFETCH(QString, name);
    AppFixture fx;
    fx.putFile(SchFileName, Two);
    MainWindow &mf = fx.start();
    fx.prompter.answerInput(name);
    QTest::mouseClick(control<QPushButton>(mf, "AddSch"), Qt::LeftButton);
    // A refusal is a notice to the user, not an error, and it comes once.
    QCOMPARE(fx.prompter.notices().size(), 1);
    QVERIFY(fx.prompter.errors().isEmpty());
    QCOMPARE(names(mf), QStringList({"One", "Two"}));
    // The session is checked as well as the list: a line left there would get into the file with
    // the next save.
    QCOMPARE(fx.session().schemes().lines().size(), 2);
    QCOMPARE(fx.file(SchFileName), Two);
}

void TestSchemes::applySetsAllSixAndSpreads()
{
    AppFixture fx;
    fx.putFile(SchFileName, Two);
    MainWindow &mf = fx.start();
    select(mf, 0);
    QTest::mouseClick(control<QPushButton>(mf, "AppSch"), Qt::LeftButton);
    QVERIFY(fx.prompter.shown.empty());
    QCOMPARE(fx.session().appearance().fontName, QString("Arial"));
    QCOMPARE(fx.session().appearance().fontSize, 10);
    QCOMPARE(fx.session().appearance().fontColour, 255);
    QCOMPARE(fx.session().appearance().pageColour, 65280);
    QCOMPARE(fx.session().appearance().formColour, 16711680);
    QCOMPARE(fx.session().appearance().jotColour, 0);
    QCOMPARE(control<QLineEdit>(mf, "ExBox")->font().family(), QString("Arial"));
    // The numbers hold red in the lowest byte, then green, then blue. 16711680 is 255 * 65536, so
    // the form turns blue; 65280 is 255 * 256, so the pages turn green.
    QCOMPARE(mf.palette().color(QPalette::Window), QColor(0, 0, 255));
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->palette().color(QPalette::Base), QColor(0, 0, 0));
    // UDAll ran: the lists follow.
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->palette().color(QPalette::Base), QColor(0, 255, 0));
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->palette().color(QPalette::Text), QColor(255, 0, 0));
    // This one takes the form colour as its background, where TMMem takes the page colour.
    QCOMPARE(control<QPlainTextEdit>(mf, "InfMem")->palette().color(QPalette::Base), QColor(0, 0, 255));
    QCOMPARE(fx.file(SchFileName), Two); // applying writes nothing
}

void TestSchemes::applyShortLineStops()
{
    AppFixture fx;
    // The extra line end makes a second, empty line, which is listed as a scheme with an empty
    // name.
    fx.putFile(SchFileName, line("Short", "Courier|12|255") + "\r\n");
    MainWindow &mf = fx.start();
    QPlainTextEdit *dayMessages = control<QPlainTextEdit>(mf, "TMMem");
    QCOMPARE(names(mf), QStringList({"Short", ""}));
    // Taken before applying, to show later that this widget was left as it was.
    const QColor pageBefore = dayMessages->palette().color(QPalette::Base);
    select(mf, 0);
    QTest::mouseClick(control<QPushButton>(mf, "AppSch"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{"'' is not a valid integer value"});
    QCOMPARE(fx.session().appearance().fontName, QString("Courier"));
    QCOMPARE(fx.session().appearance().fontSize, 12);
    QCOMPARE(fx.session().appearance().fontColour, 255);
    // The first missing field. The font, size and font colour before it are already set and stay
    // so; the page colour keeps its fresh value.
    QCOMPARE(fx.session().appearance().pageColour, SysWindow);
    QCOMPARE(control<QLineEdit>(mf, "ExBox")->palette().color(QPalette::Text), QColor(255, 0, 0));
    // UDAll did not run.
    QCOMPARE(dayMessages->palette().color(QPalette::Base), pageBefore);
    QVERIFY(dayMessages->palette().color(QPalette::Text) != QColor(255, 0, 0));

    fx.prompter.clear();
    select(mf, 1); // the empty line keeps the font and fails at once
    QTest::mouseClick(control<QPushButton>(mf, "AppSch"), Qt::LeftButton);
    QCOMPARE(fx.prompter.errors(), QStringList{"'' is not a valid integer value"});
    QCOMPARE(fx.session().appearance().fontName, QString("Courier"));
}

void TestSchemes::nothingSelected()
{
    AppFixture fx;
    // An empty file means no schemes, while a missing one would be filled with the defaults.
    fx.putFile(SchFileName, QByteArray());
    MainWindow &mf = fx.start();
    QCOMPARE(control<QListWidget>(mf, "SList")->count(), 0);
    QTest::mouseClick(control<QPushButton>(mf, "AppSch"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(mf, "RemSch"), Qt::LeftButton);
    QCOMPARE(fx.prompter.notices(), QStringList({"Please choose a scheme", "Please choose a scheme"}));
    // Remove must see that nothing is selected before it asks for confirmation.
    QCOMPARE(fx.prompter.unscripted, 0); // no question was asked
    QCOMPARE(fx.file(SchFileName), QByteArray());
}

void TestSchemes::remove()
{
    AppFixture fx;
    fx.putFile(SchFileName, Two);
    MainWindow &mf = fx.start();
    select(mf, 0);
    fx.prompter.answerAsk(false);
    QTest::mouseClick(control<QPushButton>(mf, "RemSch"), Qt::LeftButton);
    QCOMPARE(fx.prompter.shown.back().kind, ScriptedPrompter::Shown::AskYesNo);
    QCOMPARE(fx.prompter.shown.back().text, QString("Really delete this scheme?"));
    QCOMPARE(names(mf), QStringList({"One", "Two"}));
    QCOMPARE(fx.file(SchFileName), Two);

    // Answering no left the row selected, so the button can be pressed again without another
    // select().
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "RemSch"), Qt::LeftButton);
    QCOMPARE(names(mf), QStringList({"Two"}));
    QCOMPARE(fx.session().schemes().count(), 1);
    QVERIFY(control<QListWidget>(mf, "SList")->selectedItems().isEmpty());
    QCOMPARE(fx.file(SchFileName), line("Two", "Courier|12|1|2|3|4"));
}

void TestSchemes::removeAllLeavesEmptyFile()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    for (int i = 0; i < 3; ++i) {
        // A removal clears the selection, so a row is picked again in each round. The rows move
        // up, which makes row 0 the right one three times.
        select(mf, 0);
        fx.prompter.answerAsk(true);
        QTest::mouseClick(control<QPushButton>(mf, "RemSch"), Qt::LeftButton);
    }
    QCOMPARE(control<QListWidget>(mf, "SList")->count(), 0);
    QCOMPARE(fx.file(SchFileName), QByteArray());
    quitByMenu(mf);
    // The file exists with no bytes in it, so this start must not bring the three default schemes
    // back.
    MainWindow &next = fx.start();
    QCOMPARE(control<QListWidget>(next, "SList")->count(), 0);
    quitByMenu(next);
    QCOMPARE(fx.file(SchFileName), QByteArray());
}

void TestSchemes::failedSaveChangesNothing()
{
    AppFixture fx;
    fx.putFile(SchFileName, Two);
    MainWindow &mf = fx.start();
    {
        // The disk counts as full until the end of this block, which covers both the Add and the
        // Remove.
        FullDisk full;
        fx.prompter.answerInput(QStringLiteral("Evening"));
        QTest::mouseClick(control<QPushButton>(mf, "AddSch"), Qt::LeftButton);
        select(mf, 0);
        fx.prompter.answerAsk(true);
        QTest::mouseClick(control<QPushButton>(mf, "RemSch"), Qt::LeftButton);
    }
    // One error for the Add and one for the Remove.
    QCOMPARE(fx.prompter.errors().size(), 2);
    QCOMPARE(fx.file(SchFileName), Two);
    // Both the lines and the count are back at two: a change that could not be saved is not kept
    // in memory either.
    QCOMPARE(fx.session().schemes().lines().size(), 2);
    QCOMPARE(fx.session().schemes().count(), 2);
    // With room again, the next Add saves exactly one new scheme.
    fx.prompter.answerInput(QStringLiteral("Night"));
    QTest::mouseClick(control<QPushButton>(mf, "AddSch"), Qt::LeftButton);
    QCOMPARE(names(mf), QStringList({"One", "Two", "Night"}));
    quitByMenu(mf);
    QCOMPARE(fx.file(SchFileName).count("Night"), 1);
    // Had the failed Add left its line behind, this later save would have written it along with
    // "Night".
    QCOMPARE(fx.file(SchFileName).count("Evening"), 0);
}

QD_TEST_MAIN(QApplication, TestSchemes)
#include "tst_schemes.moc"
