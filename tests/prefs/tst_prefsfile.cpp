// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences and scheme file formats, without a window.
#include "Constants.h"
#include "DataFiles.h"
#include "Error.h"
#include "PrefsFile.h"
#include "SchemeFile.h"
#include "TestMain.h"
#include "TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

// What a load changed, compared with a window as created; "" when nothing.
QString changes(const PrefsState &s)
{
    // A fresh state is the baseline, so the default values need not be repeated here. The pieces
    // come out in the order of the tests below, and the expected strings in read_data() must list
    // them in that same order.
    const PrefsState d;
    QStringList out;
    // The switches are off in a fresh state, so being on is itself the change.
    if (s.clock)
        out << "clock";
    if (s.jotter)
        out << "jotter";
    if (s.calOn)
        out << "cal";
    if (s.look.fontName != d.look.fontName)
        out << "font=" + s.look.fontName;
    if (s.look.fontSize != d.look.fontSize)
        out << QString("size=%1").arg(s.look.fontSize);
    if (s.look.fontColour != d.look.fontColour)
        out << QString("fontcol=%1").arg(s.look.fontColour);
    if (s.look.pageColour != d.look.pageColour)
        out << QString("page=%1").arg(s.look.pageColour);
    if (s.look.formColour != d.look.formColour)
        out << QString("form=%1").arg(s.look.formColour);
    if (s.look.jotColour != d.look.jotColour)
        out << QString("jot=%1").arg(s.look.jotColour);
    if (s.runTimes != d.runTimes)
        out << QString("run=%1").arg(s.runTimes);
    // Tested for being set, not for a difference: a counter that ends at 0 gives no "run=" piece
    // but still shows through its text.
    if (s.runDisp)
        out << "rundisp=" + *s.runDisp;
    if (s.lastLoadDisp)
        out << "last=" + *s.lastLoadDisp;
    if (s.passiveDate != d.passiveDate)
        out << "passive=" + s.passiveDate;
    // Window adds no piece, so a file without the login key and one that says Window give the same
    // result here.
    if (s.loginShows == LoginShows::Notification)
        out << "at login: notification";
    if (s.loginShows == LoginShows::Both)
        out << "at login: both";
    return out.join(" | ");
}

// The last line gets a line end too. Rows that need a file without one build the bytes by hand, as
// the row with Font on the last line does.
QByteArray linesOf(std::initializer_list<const char *> lines)
{
    QByteArray out;
    for (const char *l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds a slot from its _data() namesake.
// The reading tests take bytes through splitTextLines() and readPrefsLines() into a PrefsState,
// the writing ones go back through writePrefsLines() and joinTextLines(), and the scheme tests do
// the like with one line and an Appearance. Each test builds its own state or temporary folder, so
// none depends on another having run.
class TestPrefsFile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void writeLayout();
    void writeThenReadGivesSameSettings();
    void loginChoiceGoesAfterTheOtherKeys_data();
    void loginChoiceGoesAfterTheOtherKeys();
    void defaultFileIsCreatedOnlyWhenMissing();

    void defaultSchemes();
    void applyScheme_data();
    void applyScheme();
    void schemeLineKeepsSystemColours();
};

// A row with an error also says what had changed by then, because the lines before the bad one
// stay applied.
void TestPrefsFile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected"); // what changed, see changes()
    QTest::addColumn<QString>("error");    // empty: the load succeeds

    const QString run1 = "run=1 | rundisp=You have loaded Quillday 1 times.";
    // Loading counts the present start: the file holds 0, and the state and the text say 1.
    QTest::newRow("default file") << linesOf({"Jotter", "RunTimes", "0"}) << "jotter | " + run1 << "";
    QTest::newRow("empty file") << QByteArray() << "" << "";
    QTest::newRow("keys in any case") << linesOf({"clock", "JoTtEr", "CALON"}) << "clock | jotter | cal" << "";
    QTest::newRow("value keys in any case") << linesOf({"fontsize", "12", "PASSIVEdate", "01/02/2003"})
                                            << "size=12 | passive=01/02/2003" << "";
    // " RunTimes" is no key, so the "5" below it is not taken as a value either; it is one more
    // line that matches nothing.
    QTest::newRow("blanks around a key match nothing")
        << linesOf({" Clock", "Jotter ", " RunTimes", "5", "", "something else"}) << "" << "";
    // The count comes from the last value alone: 41 + 1 = 42, with nothing carried over from the
    // 5.
    QTest::newRow("duplicate keys act twice, the later wins")
        << linesOf({"RunTimes", "5", "Font", "Arial", "RunTimes", "41", "Font", "Courier"})
        << "font=Courier | run=42 | rundisp=You have loaded Quillday 42 times." << "";
    // Without the key the counter is not raised and no run text is made.
    QTest::newRow("missing RunTimes") << linesOf({"Clock", "LastLoaded", "yesterday"})
                                      << "clock | last=Last quit: yesterday" << "";
    // The counter has 16 bits: 65535 + 1 = 65536, which leaves 0. That equals the fresh value, so
    // only the text shows up.
    QTest::newRow("counter 65535 wraps to 0") << linesOf({"RunTimes", "65535"})
                                              << "rundisp=You have loaded Quillday 0 times." << "";
    // In 16 bits -1 becomes 65535, and adding one wraps to 0.
    QTest::newRow("counter -1 gives 0") << linesOf({"RunTimes", "-1"})
                                        << "rundisp=You have loaded Quillday 0 times." << "";
    // 65536 - 5 = 65531, and adding one gives 65532.
    QTest::newRow("counter -5 gives 65532") << linesOf({"RunTimes", "-5"})
                                            << "run=65532 | rundisp=You have loaded Quillday 65532 times." << "";
    // A leading "$" means base sixteen: $10 is 16, plus one is 17.
    QTest::newRow("counter in hex") << linesOf({"RunTimes", "$10"})
                                    << "run=17 | rundisp=You have loaded Quillday 17 times." << "";
    // The negative number must come through with its sign. FormCol 0 is reported because the fresh
    // form colour is not 0.
    QTest::newRow("colours, system ones kept as numbers")
        << linesOf({"FontCol", "255", "PageCol", "-2147483640", "FormCol", "0", "JotCol", "16777215"})
        << "fontcol=255 | page=-2147483640 | form=0 | jot=16777215" << "";
    // 36 characters go in; the 26 letters and the first 5 digits are kept.
    QTest::newRow("font name cut to 31 characters")
        << linesOf({"Font", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}) << "font=ABCDEFGHIJKLMNOPQRSTUVWXYZ01234" << "";
    // The empty line is still used up as the value of Font, and reading goes on with Clock as a
    // key.
    QTest::newRow("empty font name changes nothing") << linesOf({"Font", "", "Clock"}) << "clock" << "";
    QTest::newRow("value kept as read, no case change or trimming")
        << linesOf({"LastLoaded", " 14:05:31 on 15/12/1998 ", "PassiveDate", "x"})
        << "last=Last quit:  14:05:31 on 15/12/1998  | passive=x" << "";
    // Clock and FontCol stand before the bad size and are kept. Jotter and RunTimes come after it
    // and are not reached, so there is no run text.
    QTest::newRow("bad integer stops the load")
        << linesOf({"Clock", "FontCol", "255", "FontSize", "8x", "Jotter", "RunTimes", "3"})
        << "clock | fontcol=255" << "'8x' is not a valid integer value";
    QTest::newRow("blank after a number is bad") << linesOf({"RunTimes", "4 "}) << ""
                                                 << "'4 ' is not a valid integer value";
    // The missing value counts as empty, and an empty name keeps the font.
    QTest::newRow("Font on the last line changes nothing") << QByteArray("Clock\r\nFont") << "clock" << "";
    QTest::newRow("LastLoaded on the last line") << linesOf({"LastLoaded"}) << "last=Last quit: " << "";
    // The second key has no value line and stores an empty date over 01/01/2000, which is the
    // fresh value again.
    QTest::newRow("PassiveDate on the last line empties it") << linesOf({"PassiveDate", "01/01/2000", "PassiveDate"})
                                                             << "" << "";
    // An absent value reads as empty here as well, but an empty text is no integer, so this key
    // raises an error where Font and PassiveDate do not.
    QTest::newRow("RunTimes on the last line") << linesOf({"Jotter", "RunTimes"}) << "jotter"
                                               << "'' is not a valid integer value";
    // After Font has taken "RUNTIMES" as its value, that same line still goes through the
    // comparisons that come after Font. It matches RunTimes there, which takes the 6 and makes it
    // 7.
    QTest::newRow("a value line is compared with the keys below its own")
        << linesOf({"Font", "RUNTIMES", "6"})
        << "font=RUNTIMES | run=7 | rundisp=You have loaded Quillday 7 times." << "";
    QTest::newRow("a value line is not compared with keys above it")
        << linesOf({"PageCol", "0", "JotCol", "CLOCK"}) << "page=0" << "'CLOCK' is not a valid integer value";
    QTest::newRow("last line without a line end") << QByteArray("RunTimes\r\n9") << "run=10 | rundisp=You have loaded Quillday 10 times." << "";
    // What the login start shows: the window unless the file says otherwise.
    QTest::newRow("at login: a file without the key opens the window")
        << linesOf({"Clock", "RunTimes", "4", "PassiveDate", "01/02/2003"})
        << "clock | run=5 | rundisp=You have loaded Quillday 5 times. | passive=01/02/2003" << "";
    QTest::newRow("at login: notification, after the other keys")
        << linesOf({"Clock", "RunTimes", "4", "PassiveDate", "01/02/2003", "AtLogin", "Notification"})
        << "clock | run=5 | rundisp=You have loaded Quillday 5 times. | passive=01/02/2003 | at login: notification"
        << "";
    // The login key does not depend on its place in the file: Jotter after it is still read.
    QTest::newRow("at login: both, key and value in any case, anywhere")
        << linesOf({"atlogin", "BOTH", "Jotter"}) << "jotter | at login: both" << "";
    QTest::newRow("at login: window written out") << linesOf({"AtLogin", "Window"}) << "" << "";
    // The second value is the one that counts. Not being known, it sets Window again instead of
    // leaving Notification in place.
    QTest::newRow("at login: a value not known opens the window")
        << linesOf({"AtLogin", "Notification", "AtLogin", "Popup"}) << "" << "";
    QTest::newRow("at login: the key alone on the last line") << linesOf({"Clock", "AtLogin"}) << "clock" << "";
    // Its value is read as a value, never as a key of its own.
    QTest::newRow("at login: a value that is a key") << linesOf({"AtLogin", "Clock"}) << "" << "";
    // "AtLogin" is the date's value here, so it does not act as a key and "Both" is not read as a
    // choice. Compare the Font row above, where a value line does act as a later key.
    QTest::newRow("at login: no earlier value line is taken for it")
        << linesOf({"PassiveDate", "AtLogin", "Both"}) << "passive=AtLogin" << "";
}

void TestPrefsFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    // Declared outside the try block, so that what was applied before an exception can still be
    // compared.
    PrefsState s;
    QString raised;
    try {
        readPrefsLines(splitTextLines(file), s);
    } catch (const QuilldayError &e) {
        raised = e.text();
    }
    // A failed QCOMPARE leaves the test, so a wrong message is reported before any difference in
    // the settings.
    QCOMPARE(raised, error);
    QCOMPARE(changes(s), expected);
}

void TestPrefsFile::writeLayout()
{
    PrefsState s;
    s.clock = true;
    s.jotter = true;
    // The reset look has plain numbers for font, page and jotter colours, while the form keeps its
    // negative system value. The second half of this test covers the look of a fresh state, where
    // the four colours are all negative.
    s.look = resetAppearance();
    // Written as it stands, 12 and not 13: the one is added by reading, not by writing.
    s.runTimes = 12;
    const QByteArray expected = linesOf({"Clock", "Jotter", "Font", "MS Sans Serif", "FontSize", "8", "FontCol", "0",
                                         "PageCol", "16777215", "FormCol", "-2147483633", "JotCol", "16777215",
                                         "RunTimes", "12", "LastLoaded", "14:05:31 on 15/12/1998", "PassiveDate",
                                         "15/12/1998"});
    QCOMPARE(joinTextLines(writePrefsLines(s, "14:05:31 on 15/12/1998", "15/12/1998")), expected);

    // Only the switches that are on are written; the calendar comes third.
    PrefsState t;
    t.calOn = true;
    const QStringList lines = writePrefsLines(t, "a", "b");
    // With one switch on, the list begins CalOn, Font, its name, FontSize, its number, FontCol.
    // Index 6 is therefore the value of FontCol, and eight entries from there end with the key
    // RunTimes.
    QCOMPARE(lines.mid(0, 3), QStringList({"CalOn", "Font", "MS Sans Serif"}));
    QCOMPARE(lines.mid(6, 8), QStringList({"-2147483640", "PageCol", "-2147483643", "FormCol", "-2147483633",
                                           "JotCol", "-2147483643", "RunTimes"}));
}

void TestPrefsFile::writeThenReadGivesSameSettings()
{
    PrefsState s;
    s.clock = true;
    s.calOn = true;
    // 28 characters, which is below the 31 at which a name is cut, so it must come back whole
    // although no such font need be installed.
    s.look.fontName = "Unknown Face That No One Has";
    s.look.fontSize = 11;
    s.look.fontColour = 123456;
    s.look.pageColour = SysWindowText;
    s.runTimes = 7;
    PrefsState back;
    readPrefsLines(writePrefsLines(s, "t", "d"), back);
    QCOMPARE(back.clock, true);
    QCOMPARE(back.jotter, false);
    QCOMPARE(back.calOn, true);
    QVERIFY(back.look == s.look);
    // The one setting that does not come back equal: 7 was written, and reading counts one more
    // start.
    QCOMPARE(back.runTimes, quint16(8));
    QCOMPARE(back.passiveDate, QString("d"));
    QCOMPARE(*back.lastLoadDisp, QString("Last quit: t"));
}

void TestPrefsFile::loginChoiceGoesAfterTheOtherKeys_data()
{
    // The choice travels as an int and is cast back to LoginShows in the test.
    QTest::addColumn<int>("choice"); // LoginShows
    QTest::addColumn<QByteArray>("after"); // what follows the other keys' lines
    // Window is written by leaving the key out, so such a file holds the same bytes as one without
    // any login choice.
    QTest::newRow("window: the file as always") << int(LoginShows::Window) << QByteArray();
    QTest::newRow("notification") << int(LoginShows::Notification) << linesOf({"AtLogin", "Notification"});
    QTest::newRow("both") << int(LoginShows::Both) << linesOf({"AtLogin", "Both"});
}

void TestPrefsFile::loginChoiceGoesAfterTheOtherKeys()
{
    QFETCH(int, choice);
    QFETCH(QByteArray, after);
    PrefsState s;
    s.clock = true;
    s.jotter = true;
    s.look = resetAppearance();
    s.runTimes = 12;
    s.loginShows = LoginShows(choice);
    const QByteArray others = linesOf({"Clock", "Jotter", "Font", "MS Sans Serif", "FontSize", "8", "FontCol", "0",
                                       "PageCol", "16777215", "FormCol", "-2147483633", "JotCol", "16777215",
                                       "RunTimes", "12", "LastLoaded", "14:05:31 on 15/12/1998", "PassiveDate",
                                       "15/12/1998"});
    const QByteArray written = joinTextLines(writePrefsLines(s, "14:05:31 on 15/12/1998", "15/12/1998"));
    // Comparing the whole file shows both that the choice comes last and that the lines before it
    // are untouched.
    QCOMPARE(written, others + after);

    // Read back: the choice, and every other setting as before.
    PrefsState back;
    readPrefsLines(splitTextLines(written), back);
    QCOMPARE(int(back.loginShows), choice);
    PrefsState withoutTheChoice;
    readPrefsLines(splitTextLines(others), withoutTheChoice);
    // The choice has been checked by itself. Setting it to Window removes its piece from
    // changes(), so that the two loads differ only if another setting does.
    back.loginShows = LoginShows::Window;
    QCOMPARE(changes(back), changes(withoutTheChoice));
}

void TestPrefsFile::defaultFileIsCreatedOnlyWhenMissing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(PrefFileName);
    // The folder is still empty, so this call both creates the file and returns its lines. The
    // count is 0, as the lines are not yet read into a state.
    QCOMPARE(loadPrefsFile(path, 0), QStringList({"Jotter", "RunTimes", "0"}));
    QCOMPARE(readFile(path), firstRunPrefsFile());
    writeFile(path, QByteArray());
    QCOMPARE(loadPrefsFile(path, 0), QStringList()); // an empty file stays empty
}

void TestPrefsFile::defaultSchemes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SchFileName);
    // Called for its effect: the file is missing and gets created. The call further down then
    // reads the file that exists.
    loadSchemeFileBytes(path);
    QCOMPARE(readFile(path), defaultSchemeFile());
    QCOMPARE(schemeName(splitTextLines(loadSchemeFileBytes(path)).at(2)), QString("Summer days"));
}

void TestPrefsFile::applyScheme_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QList<int>>("numbers"); // size and the four colours after applying
    QTest::addColumn<QString>("error");

    // The values of a fresh Appearance, in the order of the numbers column: size, font, page, form
    // and jotter colour.
    const QList<int> initial = {8, SysWindowText, SysWindow, SysButtonFace, SysWindow};
    QTest::newRow("whole line") << "Mine" + Sep + "Arial" + Sep + "10" + Sep + "1" + Sep + "2" + Sep + "3" + Sep + "4"
                                << "Arial" << QList<int>{10, 1, 2, 3, 4} << "";
    // Size 10 and font colour 1 are applied before the page colour is found missing; the last
    // three keep their fresh values.
    QTest::newRow("missing fields stop at the first missing number")
        << "Short" + Sep + "Arial" + Sep + "10" + Sep + "1" << "Arial"
        << QList<int>{10, 1, SysWindow, SysButtonFace, SysWindow} << "'' is not a valid integer value";
    // Name and font both read as empty. The font is kept, and the size is the first field to fail.
    QTest::newRow("empty line") << QByteArray() << "MS Sans Serif" << initial << "'' is not a valid integer value";
    QTest::newRow("empty font name keeps the font")
        << "N" + Sep + Sep + "9" + Sep + "1" + Sep + "2" + Sep + "3" + Sep + "4" << "MS Sans Serif"
        << QList<int>{9, 1, 2, 3, 4} << "";
    // The name ends at the first separator, so "B" lands in the font and "Arial" in the size. The
    // font is already changed when the size fails.
    QTest::newRow("separator in the name shifts the fields")
        << "A" + Sep + "B" + Sep + "Arial" + Sep + "10" + Sep + "1" + Sep + "2" + Sep + "3" + Sep + "4" << "B"
        << initial << "'Arial' is not a valid integer value";
}

void TestPrefsFile::applyScheme()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, font);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, error);

    Appearance a;
    QString raised;
    try {
        // Going through splitTextLines() turns the bytes into text the way a scheme file is read.
        // value(0) gives an empty string if there is no line at all.
        applySchemeLine(splitTextLines(line + "\r\n").value(0), a);
    } catch (const QuilldayError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, error);
    QCOMPARE(a.fontName, font);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE((QList<int>{a.fontSize, a.fontColour, a.pageColour, a.formColour, a.jotColour}), numbers);
}

void TestPrefsFile::schemeLineKeepsSystemColours()
{
    const QString line = schemeLine("  ", Appearance{});
    QCOMPARE(joinTextLines({line}), "  " + Sep + "MS Sans Serif" + Sep + "8" + Sep + "-2147483640" + Sep
                                        + "-2147483643" + Sep + "-2147483633" + Sep + "-2147483643\r\n");
    // Starts from a look that differs in three colours, so the comparison below holds only if the
    // line really sets them.
    Appearance a = resetAppearance();
    applySchemeLine(line, a);
    QVERIFY(a == Appearance{}); // as a window is created
    // A name of two blanks comes back untrimmed.
    QCOMPARE(schemeName(line), QString("  "));
}

// No widget is made here, so a QCoreApplication is enough.
QD_TEST_MAIN(QCoreApplication, TestPrefsFile)
#include "tst_prefsfile.moc"
