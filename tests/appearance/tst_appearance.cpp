// SPDX-License-Identifier: GPL-3.0-or-later
// Font and colours on the Preferences page, "&Reset" and UDAll, driven
// through the buttons with scripted chooser answers, and the real font
// chooser answered at once.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
#include "PlainWidgets.h"
#include "QtSeams.h"
#include "TestMain.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace qd;

namespace {

// Checks that a font or colour chosen on the Preferences page lands in the session's appearance
// and on the right widgets at the right moment. A scripted answer is queued in fx.prompter before
// the click that asks for it; then the stored values and the widgets' palettes and fonts are
// compared. A single choice shows at once on its own holder, while the lists and memos take it
// when the page turns or on a reset. Looks are recorded before and after, so that a test can also
// show what did not change.
struct Look {
    QColor base, text, window;
    QFont font;
    bool operator==(const Look &o) const
    {
        return base == o.base && text == o.text && window == o.window && font == o.font;
    }
};

// The palette answers for the widget's current state (active, inactive or disabled), so two looks
// compare fairly only while that state is the same.
Look lookOf(const QWidget *w)
{
    return {w->palette().color(QPalette::Base), w->palette().color(QPalette::Text),
            w->palette().color(QPalette::Window), w->font()};
}

// The window is put in by hand because findChildren() gives its descendants, at any depth, but not
// the window itself. The keys are bare pointers: a snapshot is of use only while its widgets live.
QMap<const QWidget *, Look> snapshot(const MainWindow &mf)
{
    QMap<const QWidget *, Look> out;
    out.insert(&mf, lookOf(&mf));
    for (const QWidget *w : mf.findChildren<QWidget *>())
        out.insert(w, lookOf(w));
    return out;
}

// isAncestorOf() is false for the widget itself, hence the separate comparison. Inner parts, such
// as a list's viewport, count through the root that holds them.
bool within(const QWidget *w, const QList<QWidget *> &roots)
{
    for (const QWidget *r : roots)
        if (w == r || r->isAncestorOf(w))
            return true;
    return false;
}

// Null when the window has no button of that name, so the caller checks before clicking.
QPushButton *button(MainWindow &mf, const QString &name) { return mf.findChild<QPushButton *>(name); }

} // namespace

// Qt Test runs the private slots in the order they are declared, and takes colourButtons_data() as
// the table of rows for colourButtons() by its name.
class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    void systemColoursShowAsThePalette();
    void colourButtons_data();
    void colourButtons();
    void colourChooserOpensAtLastChoice();
    void fontChooser();
    void fontNamesTheFilesCannotHold();
    void realFontChooserKeepsTheFace();
    void resetRestoresAndSpreads();
    void udallReachesItsTableOnly();
    void pageChangeRunsUDAll();
};

// On a fresh start the appearance holds system colour values, not plain ones. Each has to show as
// its palette role: the font colour as WindowText, the page colour as Base and the form colour as
// Button.
void TestAppearance::systemColoursShowAsThePalette()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    const QPalette sys = QApplication::palette();
    QCOMPARE(fx.session().appearance().fontColour, SysWindowText);
    QCOMPARE(fx.session().appearance().pageColour, SysWindow);
    QCOMPARE(fx.session().appearance().formColour, SysButtonFace);
    QCOMPARE(control<QLineEdit>(mf, "ExBox")->palette().color(QPalette::Text), sys.color(QPalette::WindowText));
    QCOMPARE(control<QLineEdit>(mf, "ExBox")->palette().color(QPalette::Base), sys.color(QPalette::Base));
    QCOMPARE(mf.palette().color(QPalette::Window), sys.color(QPalette::Button));
    QVERIFY(mf.autoFillBackground());
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->palette().color(QPalette::Base), sys.color(QPalette::Base));
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->palette().color(QPalette::Text), sys.color(QPalette::WindowText));
    QCOMPARE(control<MonthCal>(mf, "Cal")->color(), sys.color(QPalette::Base));
}

// The number in each row indexes the stored values and the shown[] array in colourButtons(). Both
// keep the order given here, so a new row needs a new entry in each of them.
void TestAppearance::colourButtons_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("which"); // 0 font, 1 page, 2 form, 3 jotter colour
    QTest::newRow("F&ont") << "FontCol" << 0;
    QTest::newRow("Page") << "ChPageCol" << 1;
    QTest::newRow("&Form") << "FormCol" << 2;
    QTest::newRow("Jo&tter") << "JotCol" << 3;
}

// Runs once for each row, with a fresh fixture: first a Cancel, which must leave all four stored
// colours alone, then a real choice, which must change exactly one of them.
void TestAppearance::colourButtons()
{
    QFETCH(QString, buttonName);
    QFETCH(int, which);

    AppFixture fx;
    MainWindow &mf = fx.start();
    QPushButton *b = button(mf, buttonName);
    QVERIFY(b);
    const QList<qint32> before = {fx.session().appearance().fontColour, fx.session().appearance().pageColour,
                                  fx.session().appearance().formColour, fx.session().appearance().jotColour};
    // Taken before any click, as the state the lists must still show after the choice.
    const auto lists = snapshot(mf);

    fx.prompter.answerColour(std::nullopt); // Cancel changes nothing
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE((QList<qint32>{fx.session().appearance().fontColour, fx.session().appearance().pageColour,
                            fx.session().appearance().formColour, fx.session().appearance().jotColour}),
             before);

    const QColor chosen(10, 20, 30);
    fx.prompter.answerColour(chosen);
    QTest::mouseClick(b, Qt::LeftButton);
    QList<qint32> after = before;
    // Shifts bind tighter than the bitwise or, so this is 10 + 5120 + 1966080 = 1971210, red in
    // the lowest byte as colourValue() packs it. The other three entries stay as they were.
    after[which] = 10 | 20 << 8 | 30 << 16;
    QCOMPARE((QList<qint32>{fx.session().appearance().fontColour, fx.session().appearance().pageColour,
                            fx.session().appearance().formColour, fx.session().appearance().jotColour}),
             after);

    // Shown at once on its holder only; the lists wait for the next UDAll.
    const QColor shown[]
        = {control<QLineEdit>(mf, "ExBox")->palette().color(QPalette::Text),
           control<QLineEdit>(mf, "ExBox")->palette().color(QPalette::Base), mf.palette().color(QPalette::Window),
           control<QPlainTextEdit>(mf, "Jot")->palette().color(QPalette::Base)};
    QCOMPARE(shown[which], chosen);
    for (QWidget *w : QList<QWidget *>{control<QListView>(mf, "AMList"), control<QPlainTextEdit>(mf, "TMMem"),
                                       control<QListWidget>(mf, "SList"), control<QPlainTextEdit>(mf, "KeyMem"),
                                       control<QPlainTextEdit>(mf, "BetaMem")})
        QCOMPARE(lookOf(w).base, lists.value(w).base);
    // InfMem takes the form colour as its background when the appearance spreads, so this check
    // matters most in the "&Form" row.
    QCOMPARE(control<QPlainTextEdit>(mf, "InfMem")->palette().color(QPalette::Base),
             lists.value(control<QPlainTextEdit>(mf, "InfMem")).base);
    QVERIFY(fx.prompter.errors().isEmpty());
}

// The colour a chooser opens at is shared between the buttons: it is the last one accepted,
// whichever button asked for it, and not the button's own stored colour.
void TestAppearance::colourChooserOpensAtLastChoice()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    fx.prompter.answerColour(QColor(200, 0, 0));
    QTest::mouseClick(control<QPushButton>(mf, "ChPageCol"), Qt::LeftButton);
    QCOMPARE(fx.prompter.lastColourInitial, QColor(0, 0, 0)); // black the first time
    fx.prompter.answerColour(std::nullopt);
    QTest::mouseClick(control<QPushButton>(mf, "JotCol"), Qt::LeftButton);
    QCOMPARE(fx.prompter.lastColourInitial, QColor(200, 0, 0)); // not the jotter's own colour
    // Opening at the shared colour must not store it: the jotter was cancelled and keeps its
    // system colour.
    QCOMPARE(fx.session().appearance().jotColour, SysWindow);
    fx.prompter.answerColour(std::nullopt);
    QTest::mouseClick(control<QPushButton>(mf, "FontCol"), Qt::LeftButton);
    QCOMPARE(fx.prompter.lastColourInitial, QColor(200, 0, 0)); // a Cancel keeps it
}

// Three answers in a row on one window: a Cancel, a font with extra styles, and a face name too
// long to store. Each click starts from what the one before it left.
void TestAppearance::fontChooser()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QLineEdit *example = control<QLineEdit>(mf, "ExBox");
    fx.prompter.answerFont(std::nullopt);
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    QCOMPARE(fx.prompter.lastFontInitial.family(), QString("MS Sans Serif"));
    QCOMPARE(fx.session().appearance().fontName, QString("MS Sans Serif"));
    QCOMPARE(fx.session().appearance().fontSize, 8);

    // The styles are set on purpose: only face and size are taken over, and the checks on bold and
    // underline below would fail if the whole font were copied to the example.
    QFont fancy(QStringLiteral("DejaVu Serif"), 12, QFont::Bold, true);
    fancy.setUnderline(true);
    fx.prompter.answerFont(fancy);
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    QCOMPARE(fx.session().appearance().fontName, QString("DejaVu Serif"));
    QCOMPARE(fx.session().appearance().fontSize, 12);
    QCOMPARE(fx.session().appearance().fontColour, SysWindowText);
    QCOMPARE(example->font().family(), QString("DejaVu Serif"));
    // 12 points at the layout's 120 pixels per inch.
    QCOMPARE(example->font().pixelSize(), 20);
    QVERIFY(!example->font().bold());
    QVERIFY(!example->font().underline());
    QVERIFY(control<QPlainTextEdit>(mf, "TMMem")->font().family() != QString("DejaVu Serif")); // until UDAll

    // A name of 40 characters is stored as its first 31, while the size is taken as given.
    fx.prompter.answerFont(QFont(QString(40, QChar(u'F')), 9));
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    // The chooser opened at the face accepted before, not at the one the program started with.
    QCOMPARE(fx.prompter.lastFontInitial.family(), QString("DejaVu Serif"));
    QCOMPARE(fx.session().appearance().fontName, QString(31, QChar(u'F')));
    QCOMPARE(fx.session().appearance().fontSize, 9);
}

// A face name goes into the preferences and scheme files; one they cannot
// hold would make every later save fail, so it is refused.
void TestAppearance::fontNamesTheFilesCannotHold()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    // Each refused name brings one notice, hence two in all. The size offered with it is refused
    // too: 20 must not be stored beside the old face.
    fx.prompter.answerFont(QFont(QString("Odd") + QChar(FieldSep) + "Face", 20));
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    fx.prompter.answerFont(QFont(QString::fromUtf8("文泉驿"), 20));
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    QCOMPARE(fx.prompter.notices().size(), 2);
    QCOMPARE(fx.session().appearance().fontName, QString("MS Sans Serif"));
    QCOMPARE(fx.session().appearance().fontSize, 8);
    // The quit saves the preferences, so a bad name that had slipped in would show here as an
    // error box.
    quitByMenu(mf);
    QVERIFY(fx.prompter.errors().isEmpty());
}

// Preferences, Font, OK at once in the real chooser: the face stays the
// window's own, though the chooser showed the face that stands in for it,
// and the quit stores it so.
void TestAppearance::realFontChooserKeepsTheFace()
{
    // Declared before the fixture, so it is destroyed after it: the fixture holds a pointer to it.
    QtPrompter real;
    AppFixture fx;
    fx.prompterOverride = &real;
    MainWindow &mf = fx.start();
    mf.show();
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "PrefsTab"));
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    QString shown;
    // The click below does not return until the chooser closes, because chooseFont() runs exec()
    // inside it. This timer fires from the dialog's own event loop and gives the answer; it has to
    // be started before the click.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *chooser = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        // No chooser yet, or one not shown yet: try again at the next tick.
        if (!chooser || !chooser->isVisible())
            return;
        // Stopped before the key is sent, so that no later tick sends a second Return.
        poll.stop();
        shown = chooser->currentFont().family();
        QTest::keyClick(chooser, Qt::Key_Return);
    });
    poll.start(5);
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    // The name the chooser showed is that of the face Qt really uses for the window's font;
    // chooseFont() swaps the original name back in when the user keeps that face.
    QCOMPARE(shown, QFontInfo(windowFont()).family());
    QCOMPARE(fx.session().appearance().fontName, QStringLiteral("MS Sans Serif"));
    QCOMPARE(fx.session().appearance().fontSize, 8);
    quitByMenu(mf);
    QVERIFY(fx.file(PrefFileName).startsWith(testing::linesOf({"Jotter", "Font", "MS Sans Serif", "FontSize", "8"})));
}

// The font and the form colour are changed first, so that the reset has something to undo.
void TestAppearance::resetRestoresAndSpreads()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    fx.prompter.answerFont(QFont("DejaVu Serif", 14));
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    fx.prompter.answerColour(QColor(1, 2, 3));
    QTest::mouseClick(control<QPushButton>(mf, "FormCol"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(mf, "ResetCols"), Qt::LeftButton);
    QCOMPARE(fx.session().appearance().fontName, QString("MS Sans Serif"));
    QCOMPARE(fx.session().appearance().fontSize, 8);
    // A reset is not the same as a fresh start: font, page and jotter colours become plain values,
    // 0 for black and 16777215 (0xFFFFFF) for white. Only the form colour goes back to a system
    // colour.
    QCOMPARE(fx.session().appearance().fontColour, 0);
    QCOMPARE(fx.session().appearance().pageColour, 16777215);
    QCOMPARE(fx.session().appearance().formColour, SysButtonFace);
    QCOMPARE(fx.session().appearance().jotColour, 16777215);
    QCOMPARE(mf.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    QCOMPARE(control<QPlainTextEdit>(mf, "Jot")->palette().color(QPalette::Base), QColor(Qt::white));
    // Unlike a single choice, the reset reaches the lists and memos without a page turn.
    QCOMPARE(control<QListView>(mf, "AMList")->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(control<QListView>(mf, "AMList")->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->font().family(), QString("MS Sans Serif"));
    QCOMPARE(control<MonthCal>(mf, "Cal")->color(), QColor(Qt::white));
}

void TestAppearance::udallReachesItsTableOnly()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    // Three different colours, so that a widget which took the wrong one is found out.
    const QColor page(12, 34, 56), form(90, 80, 70), text(200, 100, 0);
    fx.prompter.answerColour(page);
    QTest::mouseClick(control<QPushButton>(mf, "ChPageCol"), Qt::LeftButton);
    fx.prompter.answerColour(form);
    QTest::mouseClick(control<QPushButton>(mf, "FormCol"), Qt::LeftButton);
    fx.prompter.answerColour(text);
    QTest::mouseClick(control<QPushButton>(mf, "FontCol"), Qt::LeftButton);
    fx.prompter.answerFont(QFont("DejaVu Serif", 13));
    QTest::mouseClick(control<QPushButton>(mf, "ChFont"), Qt::LeftButton);
    // Taken after the choices but before the page turns, so that what the buttons show at once is
    // not counted as a change made by UDAll.
    const auto before = snapshot(mf);

    // Turning the page spreads the appearance, and turning back once more.
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control(mf, "PrefsTab"));
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control(mf, "Today"));

    for (QWidget *w : QList<QWidget *>{control<QListView>(mf, "AMList"), control<QPlainTextEdit>(mf, "TMMem")}) {
        QCOMPARE(w->palette().color(QPalette::Base), page);
        QCOMPARE(w->palette().color(QPalette::Text), text);
        QCOMPARE(w->font().family(), QString("DejaVu Serif"));
        // 13 * 120 / 72 is 21.67, rounded to 22.
        QCOMPARE(w->font().pixelSize(), 22); // 13 points at 120 pixels per inch
    }
    // These three take the page colour alone and keep their own font and text colour.
    for (QWidget *w : QList<QWidget *>{control<QListWidget>(mf, "SList"), control<QPlainTextEdit>(mf, "KeyMem"),
                                       control<QPlainTextEdit>(mf, "BetaMem")}) {
        QCOMPARE(w->palette().color(QPalette::Base), page);
        QCOMPARE(lookOf(w).font, before.value(w).font);
        QCOMPARE(lookOf(w).text, before.value(w).text);
    }
    QCOMPARE(control<MonthCal>(mf, "Cal")->color(), page);
    // InfMem is the exception: its background follows the form colour, not the page colour.
    QCOMPARE(control<QPlainTextEdit>(mf, "InfMem")->palette().color(QPalette::Base), form);
    QCOMPARE(lookOf(control<QPlainTextEdit>(mf, "InfMem")).text,
             before.value(control<QPlainTextEdit>(mf, "InfMem")).text);

    // The widgets that may change. All others, except those inside these, must look as they did
    // before the page turns.
    const QList<QWidget *> reached = {control<QListView>(mf, "AMList"),      control<QPlainTextEdit>(mf, "TMMem"),
                                      control<QListWidget>(mf, "SList"),     control<MonthCal>(mf, "Cal"),
                                      control<QPlainTextEdit>(mf, "InfMem"), control<QPlainTextEdit>(mf, "KeyMem"),
                                      control<QPlainTextEdit>(mf, "BetaMem")};
    const auto after = snapshot(mf);
    // A widget created during the page turns has no entry in the earlier snapshot. value() then
    // gives an empty Look with invalid colours, which matches no real widget, so it is reported as
    // well.
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (within(it.key(), reached))
            continue;
        if (!(it.value() == before.value(it.key())))
            QFAIL(qPrintable("UDAll changed " + it.key()->objectName() + " (" + it.key()->metaObject()->className() + ")"));
    }
}

// The Preferences page is opened before the colour is chosen, so that the one page turn left, back
// to Today, is what has to spread it.
void TestAppearance::pageChangeRunsUDAll()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "PrefsTab"));
    fx.prompter.answerColour(QColor(1, 200, 3));
    QTest::mouseClick(control<QPushButton>(mf, "ChPageCol"), Qt::LeftButton);
    // Still the old colour: the choice alone does not reach the memo.
    QVERIFY(control<QPlainTextEdit>(mf, "TMMem")->palette().color(QPalette::Base) != QColor(1, 200, 3));
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "Today"));
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->palette().color(QPalette::Base), QColor(1, 200, 3));
    QCOMPARE(control<QListWidget>(mf, "SList")->palette().color(QPalette::Base), QColor(1, 200, 3));
}

QD_TEST_MAIN(QApplication, TestAppearance)
#include "tst_appearance.moc"
