// SPDX-License-Identifier: GPL-3.0-or-later
// What the layout shows at the program's font: every label's and button's
// text inside what its parents show of it, with 65,535 messages, the key to
// the dates in two columns, the stored font sizes at 120 pixels per inch, the
// list keeping the user's place after an edit, boxes that fit the screen,
// and the locale's names on screen.
#include "Constants.h"
#include "DialogDriver.h"
#include "KeyDriver.h"
#include "MessageListModel.h"
#include "PlainWidgets.h"
#include "QtSeams.h"
#include "ScrollText.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextLayout>

using namespace qd;
using namespace qd::keys;
using testing::linesOf;

namespace {

// The part of w that its parents show, in w's coordinates.
QRect shownPart(const QWidget *w)
{
    QRect shown = w->rect();
    for (const QWidget *c = w; !c->isWindow(); c = c->parentWidget()) {
        const QWidget *p = c->parentWidget();
        shown &= QRect(w->mapFrom(p, p->contentsRect().topLeft()), p->contentsRect().size());
    }
    return shown;
}

// Where a label draws its one line of text, in its own coordinates.
QRect textRect(const QLabel *label)
{
    const QFontMetrics metrics(label->font());
    const QRect inside = label->contentsRect();
    const int width = metrics.horizontalAdvance(label->text());
    const int left = label->alignment() & Qt::AlignHCenter ? inside.left() + (inside.width() - width) / 2
                                                          : inside.left();
    return QRect(left, inside.top(), width, metrics.height());
}

// Labels and buttons of a window whose text does not show whole; across
// only, for labels meant to move out of sight up and down (the scroller's).
QStringList clipped(const QWidget *window, bool acrossOnly = false)
{
    QStringList out;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        QRect text = textRect(label);
        QRect shown = shownPart(label);
        if (acrossOnly) {
            text.setTop(shown.top());
            text.setBottom(shown.bottom());
        }
        if (!label->rect().contains(text) || !shown.contains(text))
            out << QStringLiteral("%1 \"%2\": text %3 wide in %4 shown of %5").arg(label->objectName(), label->text())
                       .arg(text.width()).arg(shownPart(label).width()).arg(label->width());
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty() || button->objectName().isEmpty())
            continue;
        // What the style needs for the caption, its frame or box included.
        const int needs = button->sizeHint().width();
        const int caption = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
        const int wanted = qobject_cast<const QCheckBox *>(button) ? needs : caption + 6;
        if (wanted > button->width() || shownPart(button) != button->rect())
            out << QStringLiteral("%1 \"%2\": needs %3 of %4").arg(button->objectName(), button->text()).arg(wanted)
                       .arg(button->width());
    }
    return out;
}

bool laidOutInView(const QListView *list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    return r.isValid() && list->viewport()->rect().contains(r.center());
}

// The rows in sight, the first and the last, as the list's own hit test
// and row places give them: "4081-4092".
QString rowsInSight(const QListView *list)
{
    const QRect view = list->viewport()->rect();
    const QModelIndex first = list->indexAt(view.topLeft() + QPoint(2, 2));
    if (!first.isValid())
        return QStringLiteral("none");
    int last = first.row();
    while (last + 1 < list->model()->rowCount()
           && view.intersects(list->visualRect(list->model()->index(last + 1, 0))))
        ++last;
    return QStringLiteral("%1-%2").arg(first.row()).arg(last);
}

// Whether the row shows whole in the list, found there by its hit test.
bool rowInSight(const QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    const QRect r = list->visualRect(index);
    return r.isValid() && list->viewport()->rect().contains(r) && list->indexAt(r.center()) == index;
}

// Every row laid out: the scroll bar reaches the column of the last one.
bool wholeListLaidOut(QListView *list)
{
    const int last = list->model()->rowCount() - 1;
    if (last < 0)
        return true;
    const QRect r = list->visualRect(list->model()->index(last, 0));
    if (!r.isValid())
        return false;
    const QScrollBar *bar = list->horizontalScrollBar();
    // The last row's left edge, from the left of the whole list.
    const int reach = bar->maximum() - bar->value();
    const int lastColumn = r.left() / qMax(1, list->viewport()->width());
    return reach >= lastColumn;
}

// Remove answered Yes, or Add or Change of the selected line with the text
// "edited" and OK.
void editSelected(AppFixture &fx, MainWindow &mf, const QString &edit)
{
    if (edit == "remove") {
        fx.prompter.answerAsk(true);
        click(control<QPushButton>(mf, "RemoveM"));
        return;
    }
    click(edit == "add" ? control<QPushButton>(mf, "AddM") : control<QPushButton>(mf, "ChangeM"));
    checkOpen(fx, edit == "add" ? QStringLiteral("Add a message") : QStringLiteral("Change a message"));
    control<QLineEdit>(fx.dialog(), "MessIn")->setText(QStringLiteral("edited"));
    click(control<QPushButton>(fx.dialog(), "OKBut"));
    checkClosed(fx);
}

// The window with the real boxes on a message of the given text and one
// "short" after it, the Add/Remove page shown and the message selected.
MainWindow &startOnMessage(AppFixture &fx, QtPrompter &real, const QByteArray &text)
{
    fx.putFile(MessFileName, testing::rec("D", text) + testing::rec("D", "short"));
    fx.prompterOverride = &real;
    MainWindow &mf = fx.start();
    showAddRem(mf);
    if (QTest::qWaitForWindowActive(&mf))
        clickRow(mf, 0);
    return mf;
}

// n daily messages "q00001" to "q<n>", numbered from 1 as the user counts lines.
QByteArray numberedMessages(int n)
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += testing::rec("D", "q" + QByteArray::number(i).rightJustified(5, '0'));
    return out;
}

} // namespace

#define QD_ALL_SHOWN(list)                                                   \
    do {                                                                     \
        const QStringList qd_clipped_ = (list);                              \
        QVERIFY2(qd_clipped_.isEmpty(), qPrintable(qd_clipped_.join("; "))); \
    } while (false)

class TestLayoutFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedSizesAt120PixelsPerInch_data();
    void storedSizesAt120PixelsPerInch();
    void textsFitWith65535Messages();
    void keyFormsTwoColumns();
    void checkBoxesAtTheirPlaces();
    void exampleBoxShowsItsSampleWhole_data();
    void exampleBoxShowsItsSampleWhole();
    void listKeepsThePlace_data();
    void listKeepsThePlace();
    void editedLineInSight_data();
    void editedLineInSight();
    void longQuestionFitsTheScreen();
    void longWordInTheQuestionIsElided();
    void namesOnScreenAreTheLocales_data();
    void namesOnScreenAreTheLocales();
};

// The window font stands in as Liberation Sans (fonts-liberation), the face
// whose widths the layout was drawn for.
void TestLayoutFit::initTestCase()
{
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QD_CANNOT_RUN("Liberation Sans is not installed (scripts/setup.sh installs fonts-liberation)");
    QCOMPARE(QFontInfo(windowFont()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(windowFont()).pixelSize(), 13);
}

void TestLayoutFit::storedSizesAt120PixelsPerInch_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("8 points, the window font's 13 pixels") << 8 << 13;
    QTest::newRow("12 points") << 12 << 20;
    QTest::newRow("72 points, an inch") << 72 << 120;
}

// The day's messages, the list and the example box are drawn at the stored
// size as the layout measures it, the window font's 13 pixels for 8 points.
void TestLayoutFit::storedSizesAt120PixelsPerInch()
{
    QFETCH(int, points);
    QFETCH(int, pixels);
    AppFixture fx;
    fx.putFile(PrefFileName, linesOf({"Jotter", "FontSize", QByteArray::number(points), "RunTimes", "0"}));
    MainWindow &mf = fx.start();
    for (QWidget *w : QList<QWidget *>{control<QPlainTextEdit>(mf, "TMMem"), control<QListView>(mf, "AMList"),
                                       control<QLineEdit>(mf, "ExBox")}) {
        QCOMPARE(w->font().family(), WindowFontName);
        QCOMPARE(QFontInfo(w->font()).pixelSize(), pixels);
    }
    QCOMPARE(QFontInfo(control<QPlainTextEdit>(mf, "Jot")->font()).pixelSize(), 13);
    QCOMPARE(QFontInfo(control<QPlainTextEdit>(mf, "TMMem")->font()).family(),
             QFontInfo(control<QPlainTextEdit>(mf, "Jot")->font()).family());
}

// The longest texts the panels show: 65,535 messages all for today, a
// Wednesday in September, the run counter at its top, the key shown; each
// label's and button's text lies inside what its parents show of it.
void TestLayoutFit::textsFitWith65535Messages()
{
    AppFixture fx;
    fx.clock.set(QDateTime(QDate(2027, 9, 29), QTime(23, 59, 59)));
    fx.putFile(MessFileName, testing::dailyRecords(MaxMessages));
    fx.putFile(PrefFileName, linesOf({"Jotter", "RunTimes", "65534", "LastLoaded", "23:59:59 on 29/09/2027"}));
    MainWindow &mf = fx.start();
    QTabWidget *pages = control<QTabWidget>(mf, "Page");
    QVERIFY(showActive(&mf));
    QCOMPARE(control<QLabel>(mf, "TotMessDisp")->text(), QStringLiteral("65535 messages"));
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), QStringLiteral("65535 for today"));
    QCOMPARE(control<QLabel>(mf, "DayDisp")->text(), QStringLiteral("Wednesday"));
    QD_ALL_SHOWN(clipped(control<QWidget>(mf, "Today")));

    click(control<QPushButton>(mf, "ShowCal"));
    QCOMPARE(control<QLabel>(mf, "MonthNameDisp")->text(), QStringLiteral("September"));
    QCOMPARE(control<QPushButton>(mf, "IncYear")->text(), QStringLiteral("2028"));
    QD_ALL_SHOWN(clipped(control<QWidget>(mf, "Today")));

    pages->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    click(control<QPushButton>(mf, "ToggleKey"));
    QD_ALL_SHOWN(clipped(control<QWidget>(mf, "AddRemTab")));
    pages->setCurrentWidget(control<QWidget>(mf, "PrefsTab"));
    QCOMPARE(control<QLabel>(mf, "RunDisp")->text(), QStringLiteral("You have loaded Quillday 65535 times."));
    QD_ALL_SHOWN(clipped(control<QWidget>(mf, "PrefsTab")));
    // Every line of the scroll text, in the scroll panel.
    pages->setCurrentWidget(control<QWidget>(mf, "InfoTab"));
    for (const QString &line : scrollText()) {
        setLabelText(control<QLabel>(mf, "Line1"), line);
        QD_ALL_SHOWN(clipped(control<QFrame>(mf, "ScrPan"), true));
    }
    setLabelText(control<QLabel>(mf, "Line1"), QString());
    QD_ALL_SHOWN(clipped(control<QWidget>(mf, "InfoTab")));

    pages->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    click(control<QPushButton>(mf, "AddM"));
    QVERIFY(fx.dialog()->isVisible());
    QD_ALL_SHOWN(clipped(fx.dialog()));
    // With its options open, on the kind that takes the most of them.
    click(control<QPushButton>(fx.dialog(), "MoreBut"));
    QD_ALL_SHOWN(clipped(fx.dialog()));
    click(control<QRadioButton>(fx.dialog(), "Yearly"));
    QD_ALL_SHOWN(clipped(fx.dialog()));
}

// The key to the dates: its six lines meet in one second column, whatever
// number of tabs each has, and all of it shows without scrolling.
void TestLayoutFit::keyFormsTwoColumns()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
    click(control<QPushButton>(mf, "ToggleKey"));
    QTRY_VERIFY(control<QPlainTextEdit>(mf, "KeyMem")->isVisible());
    QTextDocument *doc = control<QPlainTextEdit>(mf, "KeyMem")->document();
    QCOMPARE(doc->blockCount(), 6);
    QList<qreal> second;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        const int after = int(text.lastIndexOf(QLatin1Char('\t'))) + 1;
        QVERIFY(after > 0);
        QTextLayout *layout = b.layout();
        QVERIFY(layout && layout->lineCount() == 1);
        second << layout->lineAt(0).cursorToX(after);
        // The first column ends before the second begins.
        QVERIFY(layout->lineAt(0).cursorToX(after - 1) < second.last());
    }
    for (qreal x : second)
        QVERIFY2(qAbs(x - second.first()) < 0.5, qPrintable(QStringLiteral("second column at %1 and %2")
                                                                .arg(second.first()).arg(x)));
    // The box settles its scroll bars once it is laid out at its size.
    QTRY_VERIFY(!control<QPlainTextEdit>(mf, "KeyMem")->horizontalScrollBar()->isVisible());
    QVERIFY(!control<QPlainTextEdit>(mf, "KeyMem")->verticalScrollBar()->isVisible());
    QCOMPARE(control<QPlainTextEdit>(mf, "KeyMem")->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(control<QPlainTextEdit>(mf, "KeyMem")->verticalScrollBar()->maximum(), 0);
    // The last line shows whole.
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    QVERIFY(control<QPlainTextEdit>(mf, "KeyMem")->cursorRect(end).bottom()
            < control<QPlainTextEdit>(mf, "KeyMem")->viewport()->height());
}

void TestLayoutFit::checkBoxesAtTheirPlaces()
{
    AppFixture fx;
    MainWindow &mf = fx.start();
    QVERIFY(showActive(&mf));
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "PrefsTab"));
    QCOMPARE(control<QCheckBox>(mf, "Jotter")->geometry(), QRect(32, 8, 73, 25));
    QCOMPARE(control<QCheckBox>(mf, "Clock")->geometry(), QRect(128, 8, 65, 25));
    QCOMPARE(control<QCheckBox>(mf, "Jotter")->parentWidget()->objectName(), QStringLiteral("Panel12"));
}

void TestLayoutFit::exampleBoxShowsItsSampleWhole_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("asChosen"); // drawn at the chosen size: it fits the box
    QTest::newRow("8 points") << 8 << true;
    QTest::newRow("12 points") << 12 << true;
    QTest::newRow("16 points") << 16 << true;
    QTest::newRow("20 points") << 20 << true;
    QTest::newRow("24 points") << 24 << false;
    QTest::newRow("36 points") << 36 << false;
    QTest::newRow("72 points") << 72 << false;
}

// The example box keeps its size whatever the font: the sample's letters
// show whole, from top to bottom, at the chosen size while that fits the
// box and at the largest size that does beyond it. The box's font stays the
// chosen one, which the lists and the day's messages take.
void TestLayoutFit::exampleBoxShowsItsSampleWhole()
{
    QFETCH(int, points);
    QFETCH(bool, asChosen);
    AppFixture fx;
    MainWindow &mf = fx.start();
    QLineEdit *example = control<QLineEdit>(mf, "ExBox");
    QVERIFY(showActive(&mf));
    control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "PrefsTab"));
    Appearance look = fx.session().appearance();
    look.fontSize = points;
    look.fontColour = 0;
    look.pageColour = 0xffffff;
    fx.session().setAppearance(look);
    QCOMPARE(example->size(), QSize(273, 41));
    QCOMPARE(QFontInfo(example->font()).pixelSize(), layoutPixels(points));

    QStyleOptionFrame panel;
    panel.initFrom(example);
    panel.lineWidth = example
                          ->style()
                          ->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, example);
    const QRect inside = example
                             ->style()
                             ->subElementRect(QStyle::SE_LineEditContents, &panel, example);
    const QImage shot = example->grab().toImage();
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 96)
                ink |= QRect(x, y, 1, 1);
    QVERIFY2(!ink.isEmpty(), "no sample drawn");
    // A letter cut by the box's edge runs up to it.
    QVERIFY2(ink.top() > inside.top() && ink.bottom() < inside.bottom(),
             qPrintable(QStringLiteral("the sample's ink from %1 to %2 in a box showing %3 to %4")
                            .arg(ink.top()).arg(ink.bottom()).arg(inside.top()).arg(inside.bottom())));
    QVERIFY(ink.left() < inside.left() + 8);
    const int letters
        = QFontMetrics(example->font()).tightBoundingRect(QStringLiteral("Quillday")).height();
    if (asChosen)
        QVERIFY2(qAbs(ink.height() - letters) <= 2, qPrintable(QStringLiteral("%1 high, %2 at the chosen size")
                                                                  .arg(ink.height()).arg(letters)));
    else
        QVERIFY(ink.height() > inside.height() / 2);
}

void TestLayoutFit::listKeepsThePlace_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("shown"); // the row in view afterwards
    QTest::addColumn<int>("count");
    QTest::newRow("Change of entry 9000") << "change" << 9000 << 9000 << 10000;
    QTest::newRow("Add after entry 9000 was selected") << "add" << 9000 << 10000 << 10001;
    QTest::newRow("Remove of entry 9000") << "remove" << 9000 << 9000 << 9999;
    QTest::newRow("Remove of the last entry") << "remove" << 9999 << 9998 << 9999;
    QTest::newRow("Change within the first batch") << "change" << 1000 << 1000 << 10000;
}

// With more messages than one batch of the list's layout, an edit leaves the
// list where the user was: on the changed or added message, or on the
// column where the removed one stood.
void TestLayoutFit::listKeepsThePlace()
{
    QFETCH(QString, edit);
    QFETCH(int, row);
    QFETCH(int, shown);
    QFETCH(int, count);
    AppFixture fx;
    fx.putFile(MessFileName, testing::dailyRecords(10000));
    MainWindow &mf = fx.start();
    QListView *messageList = control<QListView>(mf, "AMList");
    showAddRem(mf);
    QVERIFY(QTest::qWaitForWindowActive(&mf));
    QTRY_VERIFY(messageList
                    ->visualRect(messageList->model()->index(9999, 0))
                    .isValid());
    messageList->scrollTo(messageList->model()->index(row, 0));
    clickRow(mf, row);

    editSelected(fx, mf, edit);
    QCOMPARE(messageList->model()->rowCount(), count);
    QTRY_VERIFY2(laidOutInView(messageList, shown), "the list left the user's place");
    QVERIFY(!messageList->selectionModel()->hasSelection());
    if (edit != "remove")
        QVERIFY(messageList
                    ->model()
                    ->index(shown, 0)
                    .data()
                    .toString()
                    .endsWith(QStringLiteral(" > edited")));
    // And it stays there once the whole list is laid out.
    QTRY_VERIFY_WITH_TIMEOUT(wholeListLaidOut(messageList),
                             testing::patience(std::chrono::seconds(20)));
    QVERIFY(laidOutInView(messageList, shown));
}

void TestLayoutFit::editedLineInSight_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("line");  // the line selected, counted from 1
    QTest::addColumn<int>("shown"); // the line in sight afterwards
    QTest::newRow("10,000: Remove of line 8,000") << 10000 << "remove" << 8000 << 8000;
    QTest::newRow("10,000: Change of line 8,000") << 10000 << "change" << 8000 << 8000;
    QTest::newRow("10,000: Add with line 3 selected") << 10000 << "add" << 3 << 10001;
    QTest::newRow("10,000: Remove of line 4,097") << 10000 << "remove" << 4097 << 4097;
    QTest::newRow("65,535: Change of line 4,096") << 65535 << "change" << 4096 << 4096;
    QTest::newRow("65,535: Change of line 65,535") << 65535 << "change" << 65535 << 65535;
    QTest::newRow("65,535: Remove of line 40,000") << 65535 << "remove" << 40000 << 40000;
    QTest::newRow("65,534: Add with line 20,000 selected") << 65534 << "add" << 20000 << 65535;
    QTest::newRow("65,535: Remove of the last line") << 65535 << "remove" << 65535 << 65534;
}

// After an edit in a long list the line the user worked on is in sight on
// the real list: the changed or added message, or the one that took the
// removed one's place; and it stays in sight once the whole list is laid out.
void TestLayoutFit::editedLineInSight()
{
    QFETCH(int, messages);
    QFETCH(QString, edit);
    QFETCH(int, line);
    QFETCH(int, shown);
    AppFixture fx;
    fx.putFile(MessFileName, numberedMessages(messages));
    MainWindow &mf = fx.start();
    QListView *messageList = control<QListView>(mf, "AMList");
    showAddRem(mf);
    QVERIFY(QTest::qWaitForWindowActive(&mf));
    QTRY_VERIFY_WITH_TIMEOUT(wholeListLaidOut(messageList),
                             testing::patience(std::chrono::seconds(20)));
    messageList->scrollTo(messageList->model()->index(line - 1, 0));
    QTRY_VERIFY(rowInSight(messageList, line - 1));
    clickRow(mf, line - 1);

    editSelected(fx, mf, edit);
    const int count = messages + (edit == "add" ? 1 : edit == "remove" ? -1 : 0);
    QCOMPARE(messageList->model()->rowCount(), count);
    // After a removal, the lines from the removed one's place on are those that followed it.
    const int fileLine = edit == "remove" && shown >= line ? shown + 1 : shown;
    const QString expected = edit == "remove" ? QStringLiteral("q%1").arg(fileLine, 5, 10, QLatin1Char('0'))
                                               : QStringLiteral("edited");
    QVERIFY2(messageList
                 ->model()
                 ->index(shown - 1, 0)
                 .data()
                 .toString()
                 .endsWith(QStringLiteral(" > ") + expected),
             qPrintable(messageList->model()->index(shown - 1, 0).data().toString()));
    QTRY_VERIFY2_WITH_TIMEOUT(rowInSight(messageList, shown - 1),
                              qPrintable(QStringLiteral("line %1 out of sight: rows %2 shown")
                                             .arg(shown)
                                             .arg(rowsInSight(messageList))),
                              testing::patience(std::chrono::seconds(20)));
    QTRY_VERIFY_WITH_TIMEOUT(wholeListLaidOut(messageList),
                             testing::patience(std::chrono::seconds(20)));
    QVERIFY2(rowInSight(messageList, shown - 1),
             qPrintable(QStringLiteral("line %1 out of sight: rows %2 shown")
                            .arg(shown)
                            .arg(rowsInSight(messageList))));
    QVERIFY(!messageList->selectionModel()->hasSelection());
}

// A question quoting a message of 3,000 words fits the screen with its
// buttons; the middle of the quote gives way to an ellipsis in the box, and
// Yes removes the whole message, and that one.
void TestLayoutFit::longQuestionFitsTheScreen()
{
    QByteArray words;
    for (int i = 0; i < 3000; ++i)
        words += (i ? " word" : "First") + QByteArray::number(i);
    words += " last";
    QtPrompter real;
    AppFixture fx;
    MainWindow &mf = startOnMessage(fx, real, words);
    QVERIFY(control<QListView>(mf, "AMList")->selectionModel()->isRowSelected(0, {}));

    QString shownText;
    QRect area, frame;
    QList<QRect> buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        shownText = box->text();
        area = box->screen()->availableGeometry();
        frame = box->frameGeometry();
        QAbstractButton *yes = nullptr;
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
            buttons << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (b->text() == QStringLiteral("&Yes"))
                yes = b;
        }
        QVERIFY(yes);
        QTest::mouseClick(yes, Qt::LeftButton);
    });
    click(control<QPushButton>(mf, "RemoveM"));

    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                                                  .arg(frame.width()).arg(frame.height())
                                                  .arg(area.width()).arg(area.height())));
    QCOMPARE(buttons.size(), 2);
    for (const QRect &b : buttons)
        QVERIFY(area.contains(b));
    QVERIFY(shownText.startsWith(QStringLiteral("Really delete message \"First0 word1 word2")));
    QVERIFY(shownText.endsWith(QStringLiteral(" word2999 last\" ?")));
    QVERIFY(shownText.contains(QChar(0x2026)));
    QVERIFY(shownText.size() < words.size() / 2);
    QCOMPARE(fx.file(MessFileName), testing::rec("D", "short"));
}

// A message of one word far wider than the box: the question shows the
// word's start and end with an ellipsis between them, then the closing
// quote and the question mark, all inside the box; Yes removes the message.
void TestLayoutFit::longWordInTheQuestionIsElided()
{
    QtPrompter real;
    AppFixture fx;
    MainWindow &mf = startOnMessage(fx, real, "Begin" + QByteArray(3000, 'x') + "End");
    QVERIFY(control<QListView>(mf, "AMList")->selectionModel()->isRowSelected(0, {}));

    QString shownText;
    QStringList cut;
    QRect frame, area;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        shownText = box->text();
        frame = box->frameGeometry();
        area = box->screen()->availableGeometry();
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() != shownText)
                continue;
            // Every word of the text shows whole on a line of the label, and
            // the label whole in the box.
            for (const QString &w : shownText.split(QLatin1Char(' ')))
                if (label->fontMetrics().horizontalAdvance(w) > label->contentsRect().width())
                    cut << w.left(20);
            if (!box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size())))
                cut << QStringLiteral("the label");
        }
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("&Yes"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    click(control<QPushButton>(mf, "RemoveM"));

    QVERIFY2(shownText.startsWith(QStringLiteral("Really delete message \"Beginxxx")), qPrintable(shownText.left(40)));
    QVERIFY2(shownText.endsWith(QStringLiteral("xxxEnd\" ?")), qPrintable(shownText.right(40)));
    QVERIFY(shownText.contains(QChar(0x2026)));
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut at the box's edge: ") + cut.join(QStringLiteral(", "))));
    QVERIFY(area.contains(frame));
    QCOMPARE(fx.file(MessFileName), testing::rec("D", "short"));
}

void TestLayoutFit::namesOnScreenAreTheLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("weekly"); // field 1 a Weekly message gets in the file
    QTest::newRow("ru_RU") << "ru_RU" << QByteArray("WSun");
    QTest::newRow("ja_JP") << "ja_JP" << QByteArray("WSun");
    QTest::newRow("ar_EG") << "ar_EG" << QByteArray("WSun");
    QTest::newRow("de_DE") << "de_DE" << QByteArray("WSo.");
    QTest::newRow("en_GB") << "en_GB" << QByteArray("WSun");
}

// The names shown on screen, in the dialog and on the Today page, are the
// locale's; the weekday written into a "W" record keeps to what the file can
// hold.
void TestLayoutFit::namesOnScreenAreTheLocales()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, weekly);
    const QLocale l(locale);
    AppFixture fx;
    fx.putFile(MessFileName, QByteArray());
    MainWindow &mf = fx.start({}, l);
    mf.show();
    // Sunday 20 December 2026.
    QCOMPARE(control<QLabel>(mf, "MonthNameDisp")->text(), l.standaloneMonthName(12));
    QCOMPARE(control<QLabel>(mf, "DayNameDisp")->text(), l.standaloneDayName(7));
    QCOMPARE(control<QLabel>(mf, "DayDisp")->text(), l.standaloneDayName(7));
    showAddRem(mf);
    click(control<QPushButton>(mf, "AddM"));
    checkOpen(fx, QStringLiteral("Add a message"));
    QCOMPARE(control<QLabel>(fx.dialog(), "MonthNameDisp")->text(), l.standaloneMonthName(12));
    click(control<QPushButton>(fx.dialog(), "DecMonth"));
    QCOMPARE(control<QLabel>(fx.dialog(), "MonthNameDisp")->text(), l.standaloneMonthName(11));
    click(control<QPushButton>(fx.dialog(), "IncMonth"));
    click(control<QRadioButton>(fx.dialog(), "Weekly"));
    control<QLineEdit>(fx.dialog(), "MessIn")->setText(QStringLiteral("w"));
    click(control<QPushButton>(fx.dialog(), "OKBut"));
    QCOMPARE(fx.file(MessFileName), testing::rec(weekly, "w"));
}

QD_TEST_MAIN(QApplication, TestLayoutFit)
#include "tst_layoutfit.moc"
