// SPDX-License-Identifier: GPL-3.0-or-later
// The printout as the user starts it from the Today page, drawn on a
// recording 300-dpi page instead of paper.
#include "DataFiles.h"
#include "AppFixture.h"
#include "Constants.h"
#include "PageRecorder.h"
#include "QtSeams.h"
#include "TestMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace qd;

namespace {

// Each test builds a main window on a data folder of its own, puts a recording page in the
// printer's place, clicks the window's print button, and then compares what was drawn with a
// layout worked out here. The question before printing is answered by a scripted prompter, except
// in one test that clicks the real message box. Expected places come from a flow given with the
// test data, which one helper turns into texts with page and position and another compares item by
// item. The order matters in every test: printer and message file first, then the window, then the
// answer, then the click, because the question is asked during the click.
QByteArray rec(const QString &rule, const QString &text) { return testing::rec(rule.toLatin1(), text.toLatin1()); }

// One text as it should have been drawn. The page counts from 1, and a single flag stands for
// bold, italic and underline together, since the heading has all three and the other texts have
// none.
struct Expected {
    QString text;
    QString family;
    int points;
    bool decorated;
    QPointF topLeft;
    int page;
};

// Where the rows go: how many stand on each page (the first page's from
// y 300, a further page's from y 10, 90 apart), and where the total stands.
struct Flow {
    // One entry for each page that holds rows. The entries must add up to the number of texts: a
    // larger sum would index past the end of the texts, a smaller one leaves rows out and fails
    // the first comparison in checkPage.
    QList<int> rowsPerPage;
    int totalPage;
    // Counted from the top of totalPage, not of the first page. The rule under the total is
    // expected 90 below it.
    int totalY;
};

// Builds the list in drawing order, heading, date line, rows, total, because checkPage pairs
// expected and drawn texts by index alone.
QList<Expected> expectedTexts(const QString &today, const QStringList &texts, const Flow &flow)
{
    QList<Expected> out;
    out.append({QStringLiteral("Quillday v3.20"), QStringLiteral("Times New Roman"), 25, true, {150, 10}, 1});
    out.append({QStringLiteral("Your messages for today (%1) are as follows:").arg(today), QStringLiteral("Arial"), 14,
                false, {150, 170}, 1});
    // The row number runs on over page breaks while i starts again on each page. With {33, 7} the
    // second page opens with row 34 at y 10 and ends with row 40 at y 550.
    int k = 1;
    for (int page = 1; page <= flow.rowsPerPage.size(); ++page)
        for (int i = 0; i < flow.rowsPerPage[page - 1]; ++i, ++k)
            out.append({QStringLiteral("%1) [ ] %2").arg(k).arg(texts[k - 1]), QStringLiteral("Arial"), 14, false,
                        {250, (page == 1 ? 300.0 : 10.0) + 90.0 * i}, page});
    out.append({QStringLiteral("A total of %1 message(s)").arg(texts.size()), QStringLiteral("Arial"), 14, false,
                {150, double(flow.totalY)}, flow.totalPage});
    return out;
}

// The document as drawn: every text with its font, page and place, then the
// rule, and nothing reaching below the page.
void checkPage(const PageRecorder &page, const QString &today, const QStringList &texts, const Flow &flow)
{
    const QList<Expected> want = expectedTexts(today, texts, flow);
    QCOMPARE(int(want.size()), int(texts.size()) + 3); // the flow places every row
    std::vector<DrawnItem> drawnTexts, rules;
    // Anything that is not a text lands among the rules and is sorted by pen width further down.
    for (const DrawnItem &item : page.items)
        (item.kind == DrawnItem::Text ? drawnTexts : rules).push_back(item);

    QCOMPARE(page.pages, flow.totalPage);
    // Must hold before the loop below, which indexes both lists with the same i. A failed
    // comparison leaves only checkPage, not the test that called it, so the callers make it their
    // last statement.
    QCOMPARE(int(drawnTexts.size()), int(want.size()));
    for (int i = 0; i < want.size(); ++i) {
        const DrawnItem &got = drawnTexts[i];
        const Expected &w = want[i];
        QCOMPARE(got.text, w.text);
        QCOMPARE(got.font.family(), w.family);
        QCOMPARE(got.font.pointSize(), w.points);
        QCOMPARE(got.font.bold(), w.decorated);
        QCOMPARE(got.font.italic(), w.decorated);
        QCOMPARE(got.font.underline(), w.decorated);
        // The places are floating-point numbers, so they may differ by less than a hundredth of a
        // unit; the page must match exactly.
        QVERIFY2(got.page == w.page && qAbs(got.topLeft.x() - w.topLeft.x()) < 0.01 &&
                     qAbs(got.topLeft.y() - w.topLeft.y()) < 0.01,
                 qPrintable(QStringLiteral("%1 on page %2 at %3,%4")
                                .arg(w.text)
                                .arg(got.page)
                                .arg(got.topLeft.x())
                                .arg(got.topLeft.y())));
        // Uses the height the recorder measured, so a row whose top is on the page but whose foot
        // is not fails here.
        QVERIFY2(got.topLeft.y() + got.height <= PageRecorder::Height, qPrintable(w.text));
    }

    // The underline of the heading may come as a thin rectangle of its own;
    // the rule is the one drawn with the 3-unit pen.
    std::vector<DrawnItem> outlined;
    for (const DrawnItem &r : rules)
        if (r.penWidth == 3)
            outlined.push_back(r);
    QCOMPARE(int(outlined.size()), 1);
    QCOMPARE(outlined[0].page, flow.totalPage);
    // For a single message the total stands at y 480 and the rule at y 570, over the whole width
    // of the page and on the same page as the total.
    QCOMPARE(outlined[0].rect, QRectF(0, flow.totalY + 90, PageRecorder::Width, 2));
    // Half of the 3-unit pen, 1.5, is drawn outside the rectangle's edge and has to fit on the
    // page as well.
    QVERIFY(outlined[0].rect.bottom() + 1.5 <= PageRecorder::Height);
    QCOMPARE(outlined[0].brush.color(), QColor(Qt::white));
    QCOMPARE(outlined[0].brush.style(), Qt::SolidPattern);
}

// Numbered from 1 like the printed rows, so row 34 reads "34) [ ] item 34" and a shifted or
// missing row shows at once.
QStringList items(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("item %1").arg(i);
    return out;
}

} // namespace

// Lets a Flow be a column of test data, which QTest stores through the meta-type system. The macro
// has to stand outside every namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(Flow)

class TestPrintout : public QObject {
    Q_OBJECT
private slots:
    void pageLayout_data();
    void pageLayout();
    void refusedPrintBeginsNoDocument();
    void realBoxAnswers_data();
    void realBoxAnswers();
    void headingNamesToday_data();
    void headingNamesToday();
    void unusablePrinter_data();
    void unusablePrinter();
    void longMessageWraps_data();
    void longMessageWraps();
};

// The recorder's page is 3300 units high: the first page holds the rows
// at y 300 to 3180, a further page those at y 10 to 3160 (36 rows); a row at
// 3270 or 3250 would reach below the page.
void TestPrintout::pageLayout_data()
{
    // The column names have to match the variable names in the QFETCH lines of the test, which
    // looks the values up by name.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<Flow>("flow");
    // The row stands at 300, the next free place is 390, and one step is left empty before the
    // total: 480.
    QTest::newRow("one message") << QStringList{QStringLiteral("Call the bank")} << Flow{{1}, 1, 480};
    // The texts carry markup, a percent sign and an ampersand, which must be drawn as they are and
    // not be interpreted.
    QTest::newRow("three messages") << QStringList{QStringLiteral("Call the bank"), QStringLiteral("<b>not bold</b>"),
                                                   QStringLiteral("Pay 50% & tip")}
                                    << Flow{{3}, 1, 660};
    // Row 33 stands at 300 + 32 * 90 = 3180. The total would come at 3360, below the page, so it
    // opens the second one at y 10.
    QTest::newRow("33 messages, the first page full") << items(33) << Flow{{33}, 2, 10};
    // The seven rows end at y 550; 640 stays empty and the total stands at 730.
    QTest::newRow("40 messages, seven on a second page") << items(40) << Flow{{33, 7}, 2, 730};
    // The second page takes 36 rows down to y 3160. The total would stand at 3340 and moves to a
    // third page that has no rows.
    QTest::newRow("69 messages, the total on a page of its own") << items(69) << Flow{{33, 36}, 3, 10};
    // The third page's 31 rows end at y 2710, which puts the total at 2710 + 180 = 2890.
    QTest::newRow("100 messages, three pages") << items(100) << Flow{{33, 36, 31}, 3, 2890};
}

void TestPrintout::pageLayout()
{
    QFETCH(QStringList, texts);
    QFETCH(Flow, flow);
    AppFixture fx;
    PageRecorder page;
    fx.printer = &page;
    QByteArray file;
    for (const QString &t : texts)
        file += rec(QStringLiteral("D"), t);
    // A message for the day after the printed one. If it were printed, the number of drawn texts
    // would not match.
    file += rec(QStringLiteral("N21/12/2026"), QStringLiteral("not today"));
    fx.putFile(MessFileName, file);
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(control<QPushButton>(mf, "PrintBut")->isVisible());

    // The answer has to be ready before the click, because the question comes up while the click
    // is being handled.
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);

    // Exactly one box: the question, with no error or notice after it.
    QCOMPARE(int(fx.prompter.shown.size()), 1);
    QCOMPARE(fx.prompter.shown[0].kind, ScriptedPrompter::Shown::AskOkCancel);
    QCOMPARE(fx.prompter.shown[0].text, QStringLiteral("Really print?"));
    QCOMPARE(page.documents, 1);
    checkPage(page, QStringLiteral("20/12/2026"), texts, flow);
}

void TestPrintout::refusedPrintBeginsNoDocument()
{
    AppFixture fx;
    PageRecorder page;
    fx.printer = &page;
    MainWindow &mf = fx.start();
    mf.show();
    fx.prompter.answerAsk(false);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    // The question was asked, so the missing document comes from the answer and not from a click
    // that did nothing.
    QCOMPARE(int(fx.prompter.shown.size()), 1);
    QCOMPARE(page.documents, 0);
    QVERIFY(page.items.empty());
}

// The real confirmation box: OK is the default, Cancel and Escape print nothing.
void TestPrintout::realBoxAnswers_data()
{
    // The words are keys for the branches in realBoxAnswers: two are sent as key presses, the
    // other two pick a button by its label.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("documents");
    QTest::newRow("Cancel clicked") << "cancel" << 0;
    QTest::newRow("Escape") << "escape" << 0;
    QTest::newRow("Enter takes the default") << "enter" << 1;
    QTest::newRow("OK clicked") << "ok" << 1;
}

// Puts the window together by hand instead of through the fixture, because the point here is the
// prompter that shows a real QMessageBox. A timer answers the box while the click is still waiting
// for it.
void TestPrintout::realBoxAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, documents);
    QTemporaryDir dir;
    // Clock, prompter and page are passed to the services by address. Declared before the window,
    // they are destroyed after it.
    FakeClock clock;
    QtPrompter prompter;
    PageRecorder page;
    MainWindowServices services;
    services.clock = &clock;
    services.prompter = &prompter;
    services.printer = &page;
    // The date forms are fixed to British English, so the test does not depend on the locale of
    // the machine it runs on. The folder is empty, yet an accepted print still counts as one
    // document.
    Session session(DataPaths{dir.path()}, DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    MainWindow mf(session, services);
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));

    // Copied out of the box while it is open and compared after the click has returned, when the
    // box can no longer be asked.
    QString title, text;
    bool questionIcon = false;
    bool answered = false;
    // A std::function and not an auto lambda, because the body hands itself to the timer again and
    // so needs a name it can capture.
    std::function<void()> answerBox = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The timer may fire before the box is up; it then tries again every 10 ms.
        if (!box) {
            QTimer::singleShot(10, answerBox);
            return;
        }
        title = box->windowTitle();
        text = box->text();
        questionIcon = box->icon() == QMessageBox::Question;
        answered = true;
        if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            for (QAbstractButton *b : box->buttons())
                if (b->text() == (answer == QLatin1String("ok") ? QStringLiteral("OK") : QStringLiteral("Cancel")))
                    QTest::mouseClick(b, Qt::LeftButton);
    };
    // Armed before the click, since a modal box holds the click until something answers it and no
    // later line of the test would run.
    QTimer::singleShot(0, answerBox);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);

    // Without this the two rows that expect 0 documents would also pass if no box had come up at
    // all.
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(text, QStringLiteral("Really print?"));
    QVERIFY(questionIcon);
    QCOMPARE(page.documents, documents);
}

// The heading names today from the clock; the rows are the calendar date's.
void TestPrintout::headingNamesToday_data()
{
    QTest::addColumn<bool>("moveCalendar");
    QTest::addColumn<QDateTime>("clockAtPrint");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("row");
    // The calendar is moved to the 21st while the clock stays on the 20th: the row is the 21st's
    // message, the heading still says 20/12/2026.
    QTest::newRow("calendar on tomorrow") << true << QDateTime(QDate(2026, 12, 20), QTime(9, 45)) << "20/12/2026"
                                          << "dentist";
    // The other way round: the clock passes midnight, the list on screen stays the 20th's, and the
    // heading follows the clock to 21/12/2026.
    QTest::newRow("midnight passed since the list was made")
        << false << QDateTime(QDate(2026, 12, 21), QTime(0, 0, 5)) << "21/12/2026" << "bins";
}

void TestPrintout::headingNamesToday()
{
    QFETCH(bool, moveCalendar);
    QFETCH(QDateTime, clockAtPrint);
    QFETCH(QString, today);
    QFETCH(QString, row);
    AppFixture fx;
    PageRecorder page;
    fx.printer = &page;
    fx.putFile(MessFileName, rec(QStringLiteral("N21/12/2026"), QStringLiteral("dentist")) +
                                 rec(QStringLiteral("N20/12/2026"), QStringLiteral("bins")));
    MainWindow &mf = fx.start();
    mf.show();
    if (moveCalendar)
        control<MonthCal>(mf, "Cal")->setDate(QDate(2026, 12, 21));
    // Makes sure the window lists the expected message before the clock is moved, so a wrong row
    // later comes from printing and not from the list.
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->toPlainText(), row);
    // Set only after the window has started, so that the list was made under the earlier time.
    fx.clock.set(clockAtPrint);

    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(page.documents, 1);
    checkPage(page, today, {row}, Flow{{1}, 1, 480});
}

void TestPrintout::unusablePrinter_data()
{
    QTest::addColumn<bool>("noSeam");
    QTest::newRow("no printer at all") << true;
    QTest::newRow("printer refuses the document") << false;
}

// A printer that cannot be used: one error box after the question, and
// nothing drawn.
void TestPrintout::unusablePrinter()
{
    QFETCH(bool, noSeam);
    AppFixture fx;
    PageRecorder page;
    page.unusable = QStringLiteral("The printer \"office\" cannot be used");
    // Both ways of having no usable printer: none given, or one that refuses with its own message.
    // The recorder is checked in both cases and must stay empty.
    fx.printer = noSeam ? nullptr : &page;
    MainWindow &mf = fx.start();
    mf.show();
    // The bytes of the message file before the attempt; a failed print must leave them as they
    // are.
    const QByteArray before = fx.file(MessFileName);

    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(int(fx.prompter.shown.size()), 2);
    QCOMPARE(fx.prompter.shown[0].kind, ScriptedPrompter::Shown::AskOkCancel);
    QCOMPARE(fx.prompter.errors(),
             QStringList{noSeam ? QStringLiteral("There is no default printer to print on") : page.unusable});
    QCOMPARE(page.documents, 0);
    QVERIFY(page.items.empty());
    QCOMPARE(fx.file(MessFileName), before);
}

void TestPrintout::longMessageWraps_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("wrapped"); // the row that takes more than one line, from 1
    // Whether the lines break at blanks, which then vanish from the drawn lines, or inside a word,
    // where nothing is dropped. It decides how the lines are joined again for the comparison.
    QTest::addColumn<bool>("atBlanks");
    QTest::addColumn<int>("page");    // where the wrapped row stands
    QTest::addColumn<qreal>("top");   // the wrapped row's first line

    const QString words = QStringLiteral("Ring the garage about the brakes, then collect the parcel from the post "
                                         "office before five, and remember that the library books are due back");
    // The wrapped row is the second, so it starts one step below the first: 300 + 90 = 390.
    QTest::newRow("words, between two short rows")
        << QStringList{QStringLiteral("Call the bank"), words, QStringLiteral("Pay 50% & tip")} << 2 << true << 1
        << 390.0;
    // 400 letters without a blank leave no place to break at, so the word itself has to be cut.
    QTest::newRow("one word wider than the page")
        << QStringList{QString(400, QLatin1Char('x')), QStringLiteral("short")} << 1 << false << 1 << 300.0;
    // Row 33 would fit at y 3180 as one line, not as three: the whole row
    // goes on the second page.
    QTest::newRow("at the foot of the page") << items(32) + QStringList{words + QLatin1Char(' ') + words} << 33
                                             << true << 2 << 10.0;
}

// A row wider than the page breaks into lines within the page's width: the
// number on the first, the others under the text after it, one row step
// apart, and the rows after it moved down as far as it needs.
void TestPrintout::longMessageWraps()
{
    QFETCH(QStringList, texts);
    QFETCH(int, wrapped);
    QFETCH(bool, atBlanks);
    QFETCH(int, page);
    QFETCH(qreal, top);
    AppFixture fx;
    PageRecorder recorder;
    fx.printer = &recorder;
    QByteArray file;
    for (const QString &t : texts)
        file += rec(QStringLiteral("D"), t);
    fx.putFile(MessFileName, file);
    MainWindow &mf = fx.start();
    mf.show();
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(recorder.documents, 1);

    std::vector<DrawnItem> drawn;
    for (const DrawnItem &item : recorder.items)
        if (item.kind == DrawnItem::Text)
            drawn.push_back(item);
    // Holds for every text of the page, the heading and the short rows included, not just for the
    // wrapped one.
    for (const DrawnItem &t : drawn)
        QVERIFY2(t.topLeft.x() + t.width <= PageRecorder::Width,
                 qPrintable(QStringLiteral("%1 reaches %2").arg(t.text).arg(t.topLeft.x() + t.width)));

    // Heading, date line, the rows before the wrapped one, then its lines.
    const qsizetype first = 2 + (wrapped - 1);
    // Only the first line carries the number and the box; the rest of it is the first piece of the
    // message.
    const QString number = QStringLiteral("%1) [ ] ").arg(wrapped);
    QVERIFY2(drawn[first].text.startsWith(number), qPrintable(drawn[first].text));
    QCOMPARE(drawn[first].page, page);
    QCOMPARE(drawn[first].topLeft, QPointF(250, top));
    // A one-dot image serves as the device for the font metrics. 300 dots per inch make 11811 dots
    // per metre, so the indent is measured at the resolution of the recorded page and not at the
    // screen's.
    QImage dots(1, 1, QImage::Format_RGB32);
    dots.setDotsPerMeterX(qRound(300 / 0.0254));
    dots.setDotsPerMeterY(qRound(300 / 0.0254));
    const qreal indent = QFontMetricsF(drawn[first].font, &dots).horizontalAdvance(number);
    QStringList lines{drawn[first].text.mid(number.size())};
    qsizetype next = first + 1;
    // Collects the lines that belong to the wrapped row. It stops at the next numbered row or at
    // the total, and next is then the index of whatever follows.
    for (; next < qsizetype(drawn.size()) && !drawn[next].text.contains(QLatin1String(") [ ] ")) &&
           !drawn[next].text.startsWith(QLatin1String("A total"));
         ++next) {
        const DrawnItem &line = drawn[next];
        QCOMPARE(line.page, page);
        QVERIFY2(qAbs(line.topLeft.x() - (250 + indent)) < 0.01 &&
                     qAbs(line.topLeft.y() - (top + 90 * (next - first))) < 0.01,
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(line.text).arg(line.topLeft.x()).arg(line.topLeft.y())));
        QVERIFY2(line.topLeft.y() + line.height <= PageRecorder::Height, qPrintable(line.text));
        lines << line.text;
    }
    // A row that was not wrapped would pass the checks in the loop, since the loop would have
    // nothing to look at.
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
    // Joined again, the lines must give the whole message: nothing lost, doubled or cut at a
    // break.
    QCOMPARE(lines.join(atBlanks ? QStringLiteral(" ") : QString()), texts[wrapped - 1]);

    // What follows stands as far below as the lines took.
    const qreal after = top + 90 * lines.size();
    // When the wrapped row is the last one, as at the foot of the page, there is no further row
    // and next already points at the total.
    if (wrapped < texts.size()) {
        QCOMPARE(drawn[next].text, QStringLiteral("%1) [ ] %2").arg(wrapped + 1).arg(texts[wrapped]));
        QCOMPARE(drawn[next].topLeft, QPointF(250, after));
    }
    const DrawnItem &total = drawn.back();
    QCOMPARE(total.text, QStringLiteral("A total of %1 message(s)").arg(texts.size()));
    QCOMPARE(total.page, page);
    // Every later row takes one step, then one step stays empty. If the row at 390 took two lines,
    // the next would stand at 570 and the total at 750.
    QCOMPARE(total.topLeft, QPointF(150, after + 90 * (texts.size() - wrapped) + 90));
}

// The tests open real widgets, which need a QApplication and not just a core application.
QD_TEST_MAIN(QApplication, TestPrintout)
#include "tst_printout.moc"
