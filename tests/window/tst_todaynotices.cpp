// SPDX-License-Identifier: GPL-3.0-or-later
// The richer rules in the main window: the Today page lists the day's notices
// below its own messages, marked with the days left, while the count, the
// Print button and the printout keep the day's own messages; the Add/Remove
// page shows each message's options briefly after its rule.
#include "DialogDriver.h"
#include "PageRecorder.h"
#include "TestMain.h"

#include <QPlainTextEdit>

using namespace qd;
using testing::sepBytes;

namespace {

// A Tuesday.
const QDate Today(2027, 1, 12);

// Ends every record with CRLF, the last one included, so the result can be compared byte for byte
// with the stored file; an empty list gives an empty array.
QByteArray records(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += sepBytes(line) + "\r\n";
    return out;
}

} // namespace

// Each test builds its own AppFixture and sets its clock to 09:00 on Today before start(), so the
// expected day counts don't depend on the real date.
class TestTodayNotices : public QObject {
    Q_OBJECT
private slots:
    void todayPage_data();
    void todayPage();
    void printoutKeepsTheDaysMessages();
    void addRemoveLines();
};

// Qt Test runs this before todayPage(), which then runs once per row. Column names and types must
// match the QFETCH lines there.
void TestTodayNotices::todayPage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QDate>("date"); // the calendar's
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("dueCount");
    QTest::addColumn<bool>("print");
    // Dentist stands before Call in the file, so the expected text shows sorting by days left, not
    // file order. On the 12th, Far off is 8 days away, beyond its notice of 6, and stays out; the
    // birthday gives 2027 - 1987 = 40.
    const QByteArray file = records({"D|bins", "N14/01/2027|Dentist|notice=3", "N13/01/2027|Call|notice=1",
                                     "Y12/01/1987|Anna's birthday|since=1987", "N20/01/2027|Far off|notice=6"});
    QTest::newRow("below the day's own, the nearest first")
        << file << Today << "bins\nAnna's birthday (40)\ntomorrow: Call\nin 2 days: Dentist" << "2 for today" << true;
    // On its own date a message shows as itself, with no notice.
    QTest::newRow("the calendar on a notice's date")
        << file << QDate(2027, 1, 14) << "bins\nDentist\nin 6 days: Far off" << "2 for today" << true;
    // Tomorrow, the 13th, is a Wednesday, so a weekly rule gives notice too. With nothing due on
    // the day itself the count is 0 and the Print button is hidden.
    QTest::newRow("notices alone") << records({"N15/01/2027|Dentist|notice=3", "WWed|Gym|notice=1"}) << Today
                                   << "tomorrow: Gym\nin 3 days: Dentist" << "0 for today" << false;
}

void TestTodayNotices::todayPage()
{
    QFETCH(QByteArray, file);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QFETCH(QString, dueCount);
    QFETCH(bool, print);
    AppFixture fx;
    fx.clock.set(QDateTime(Today, QTime(9, 0)));
    fx.putFile(MessFileName, file);
    MainWindow &mf = fx.start();
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    // Only the day number is clicked, so a row's date must lie in the month the calendar opens on;
    // the next check catches a click that landed elsewhere.
    clickDay(control<MonthCal>(mf, "Cal"), date.day());
    QCOMPARE(control<MonthCal>(mf, "Cal")->date(), date);

    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->toPlainText(), shown);
    QCOMPARE(control<QLabel>(mf, "TodMessTotDisp")->text(), dueCount);
    QCOMPARE(control<QPushButton>(mf, "PrintBut")->isVisible(), print);
    QVERIFY(fx.prompter.shown.empty());
    // Viewing notices must neither prompt nor rewrite the message file.
    QCOMPARE(fx.file(MessFileName), file);
}

void TestTodayNotices::printoutKeepsTheDaysMessages()
{
    AppFixture fx;
    PageRecorder page;
    fx.printer = &page;
    fx.clock.set(QDateTime(Today, QTime(9, 0)));
    fx.putFile(MessFileName, records({"D|bins", "N13/01/2027|Call|notice=1"}));
    MainWindow &mf = fx.start();
    mf.show();
    QCOMPARE(control<QPlainTextEdit>(mf, "TMMem")->toPlainText(), QStringLiteral("bins\ntomorrow: Call"));
    // The answer is set up first because mouseClick() delivers the click before it returns.
    fx.prompter.answerAsk(true);
    QTest::mouseClick(control<QPushButton>(mf, "PrintBut"), Qt::LeftButton);
    QCOMPARE(page.documents, 1);
    QStringList drawn;
    for (const DrawnItem &item : page.items) {
        if (item.kind == DrawnItem::Text)
            drawn << item.text;
    }
    QVERIFY2(drawn.contains(QStringLiteral("1) [ ] bins")), qPrintable(drawn.join(u'|')));
    QVERIFY2(drawn.contains(QStringLiteral("A total of 1 message(s)")), qPrintable(drawn.join(u'|')));
    // The list checks above need a whole drawn text to match; joining first finds "Call" inside a
    // longer text as well, such as "tomorrow: Call".
    QVERIFY2(!drawn.join(u'|').contains(QStringLiteral("Call")), qPrintable(drawn.join(u'|')));
}

void TestTodayNotices::addRemoveLines()
{
    AppFixture fx;
    fx.clock.set(QDateTime(Today, QTime(9, 0)));
    fx.putFile(MessFileName, records({"WTue|Team|nth=2", "D|Plants|every=10d|from=2026-12-25|colour=green",
                                      "N14/01/2027|Dentist|notice=3", "Y14/05/1986|Anna's birthday|since=1986",
                                      "D|gym|nth=5", "D|plain"}));
    MainWindow &mf = fx.start();
    showAddRem(mf);
    // Spacing is compared exactly. The unknown colour option is left out of the line, while nth=5
    // on a daily rule appears as written, not as "5th".
    QCOMPARE(listed(mf), (QStringList{"[W] (Tue) 2nd > Team", "[D]  every 10 days from 25/12/2026 > Plants",
                                      "[N] 14/01/2027 notice 3 days > Dentist",
                                      "[Y] (14/05/1986) since 1986 >Anna's birthday", "[D]  nth=5 > gym",
                                      "[D]  > plain"}));
}

QD_TEST_MAIN(QApplication, TestTodayNotices)
#include "tst_todaynotices.moc"
