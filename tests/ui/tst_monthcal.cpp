// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar's rules for setting day, month, year and whole dates,
// and the real widget under mouse and keys.
#include "Error.h"
#include "MonthCal.h"
#include "TestMain.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QtTest>

using namespace qd;

namespace {

// setElement compares the caught error's text with this word for word, so a change of wording in
// the setters fails the refused rows. setDate checks the exception's type alone.
const QString EncodeError = QStringLiteral("Invalid argument to date encode");

// The view's cell of a day of the month shown. The grid starts on Sunday
// with a header row; Qt puts a whole week of the previous month first when
// the 1st is a Sunday.
QModelIndex cellOf(QAbstractItemView *view, QDate date)
{
    const QDate first(date.year(), date.month(), 1);
    // dayOfWeek() counts Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the
    // other days as their column.
    const int offset = first.dayOfWeek() % 7; // Sunday 0
    // Counts cells from 0 at the first cell under the header. For 20 March 2024 the offset is 5
    // (Friday), so pos is 5 + 19 = 24, which gives row 1 + 24 / 7 = 4 and column 24 % 7 = 3, a
    // Wednesday.
    const int pos = offset + date.day() - 1;
    return view->model()->index(1 + pos / 7, pos % 7);
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, whose rows the test then fetches one at a time. Each test builds its own MonthCal, so no
// date or signal count carries over between rows. Value tests call the setters directly; click,
// key and wheel tests show the widget and send events to its inner item view.
class TestMonthCal : public QObject {
    Q_OBJECT
private slots:
    void setElement_data();
    void setElement();
    void setDate_data();
    void setDate();
    void click_data();
    void click();
    void arrowKeys_data();
    void arrowKeys();
    void wheelKeepsTheMonth();
    void gridLayout_data();
    void gridLayout();
};

// The rows draw the line between ignored and refused. A value equal to the present one, below 1,
// past month 12 or past the end of the month held is ignored silently. A month or year that would
// leave the day without a valid date, or a year above 9999, is refused with an exception. The date
// stays as it was in both cases.
void TestMonthCal::setElement_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("outcome"); // changed, ignored or refused
    QTest::addColumn<QDate>("expected");

    const QDate mar15(2024, 3, 15);
    QTest::newRow("day to another day") << mar15 << "day" << 31 << "changed" << QDate(2024, 3, 31);
    QTest::newRow("day to 1") << mar15 << "day" << 1 << "changed" << QDate(2024, 3, 1);
    QTest::newRow("day 0") << mar15 << "day" << 0 << "ignored" << mar15;
    QTest::newRow("day negative") << mar15 << "day" << -3 << "ignored" << mar15;
    QTest::newRow("day equal") << mar15 << "day" << 15 << "ignored" << mar15;
    QTest::newRow("day 32") << mar15 << "day" << 32 << "ignored" << mar15;
    // The upper limit for a day follows the month held: 31 passes in March but not in April, and
    // 29 in February depends on the year.
    QTest::newRow("day 31 in April") << QDate(2024, 4, 15) << "day" << 31 << "ignored" << QDate(2024, 4, 15);
    QTest::newRow("day 30 in April") << QDate(2024, 4, 15) << "day" << 30 << "changed" << QDate(2024, 4, 30);
    QTest::newRow("day 29 in Feb leap year") << QDate(2024, 2, 1) << "day" << 29 << "changed" << QDate(2024, 2, 29);
    QTest::newRow("day 29 in Feb common year") << QDate(2023, 2, 1) << "day" << 29 << "ignored" << QDate(2023, 2, 1);

    QTest::newRow("month next") << mar15 << "month" << 4 << "changed" << QDate(2024, 4, 15);
    QTest::newRow("month 12") << mar15 << "month" << 12 << "changed" << QDate(2024, 12, 15);
    // Starting in January shows that month 0 does not roll back to December of the year before;
    // the row for month 13 does the same at the other end.
    QTest::newRow("month 0 from January") << QDate(2024, 1, 10) << "month" << 0 << "ignored" << QDate(2024, 1, 10);
    QTest::newRow("month negative") << mar15 << "month" << -1 << "ignored" << mar15;
    QTest::newRow("month 13 from December") << QDate(2024, 12, 10) << "month" << 13 << "ignored" << QDate(2024, 12, 10);
    QTest::newRow("month equal") << mar15 << "month" << 3 << "ignored" << mar15;
    // The day is not cut down to fit: 31 January does not become 29 February, the call fails and
    // January stays.
    QTest::newRow("31 Jan to Feb") << QDate(2024, 1, 31) << "month" << 2 << "refused" << QDate(2024, 1, 31);
    QTest::newRow("31 Jan to Mar") << QDate(2024, 1, 31) << "month" << 3 << "changed" << QDate(2024, 3, 31);
    QTest::newRow("31 Mar to Apr") << QDate(2024, 3, 31) << "month" << 4 << "refused" << QDate(2024, 3, 31);
    QTest::newRow("30 Jan to Feb") << QDate(2024, 1, 30) << "month" << 2 << "refused" << QDate(2024, 1, 30);
    QTest::newRow("29 Jan to Feb leap year") << QDate(2024, 1, 29) << "month" << 2 << "changed" << QDate(2024, 2, 29);
    QTest::newRow("29 Jan to Feb common year") << QDate(2023, 1, 29) << "month" << 2 << "refused" << QDate(2023, 1, 29);

    QTest::newRow("year next") << mar15 << "year" << 2025 << "changed" << QDate(2025, 3, 15);
    QTest::newRow("year equal") << mar15 << "year" << 2024 << "ignored" << mar15;
    QTest::newRow("29 Feb 2024 to 2025") << QDate(2024, 2, 29) << "year" << 2025 << "refused" << QDate(2024, 2, 29);
    QTest::newRow("29 Feb 2024 to 2023") << QDate(2024, 2, 29) << "year" << 2023 << "refused" << QDate(2024, 2, 29);
    QTest::newRow("29 Feb 2024 to 2028") << QDate(2024, 2, 29) << "year" << 2028 << "changed" << QDate(2028, 2, 29);
    // 2000 is a leap year because it divides by 400; 1900 divides by 100 but not by 400, so it has
    // no 29 February.
    QTest::newRow("29 Feb 2000 to 1900") << QDate(2000, 2, 29) << "year" << 1900 << "refused" << QDate(2000, 2, 29);
    QTest::newRow("year 9999 to 10000") << QDate(9999, 6, 1) << "year" << 10000 << "refused" << QDate(9999, 6, 1);
    QTest::newRow("year far above") << mar15 << "year" << 123456 << "refused" << mar15;
    QTest::newRow("year to 9999") << mar15 << "year" << 9999 << "changed" << QDate(9999, 3, 15);
    QTest::newRow("year to 1") << mar15 << "year" << 1 << "changed" << QDate(1, 3, 15);
    // The two ends of the year range differ: 0 is ignored without an error, while 10000 is
    // refused.
    QTest::newRow("year 1 to 0") << QDate(1, 1, 1) << "year" << 0 << "ignored" << QDate(1, 1, 1);
    QTest::newRow("year negative") << mar15 << "year" << -1 << "ignored" << mar15;
}

void TestMonthCal::setElement()
{
    QFETCH(QDate, start);
    QFETCH(QString, element);
    QFETCH(int, value);
    QFETCH(QString, outcome);
    QFETCH(QDate, expected);

    MonthCal cal(start, nullptr);
    QCOMPARE(cal.date(), start);
    // The spy is made after the constructor has run, so it counts only what the setter emits.
    QSignalSpy changed(&cal, &MonthCal::changed);
    QString error;
    // Catching the error here lets the checks below run for refused rows too, which proves that a
    // failed call changed neither the date nor the grid. The text stays empty when nothing is
    // thrown.
    try {
        if (element == "day")
            cal.setDay(value);
        else if (element == "month")
            cal.setMonth(value);
        else
            cal.setYear(value);
    } catch (const QuilldayError &e) {
        error = e.text();
    }
    QCOMPARE(error, outcome == "refused" ? EncodeError : QString());
    // An ignored row and a changed row both expect an empty error, so this count and the date are
    // what tell them apart.
    QCOMPARE(changed.count(), outcome == "changed" ? 1 : 0);
    QCOMPARE(cal.date(), expected);
    QCOMPARE(QDate(cal.year(), cal.month(), cal.day()), expected);
    // The grid shows the date held.
    QCOMPARE(cal.selectedDate(), expected);
    // A Qt calendar can show a page other than that of its selected date, so the page needs its
    // own check.
    QCOMPARE(cal.yearShown(), expected.year());
    QCOMPARE(cal.monthShown(), expected.month());
}

void TestMonthCal::setDate_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("target");
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("refused");

    QTest::newRow("same date") << QDate(2024, 3, 15) << QDate(2024, 3, 15) << 0 << false;
    // This row and the next rule out setting the parts one by one in a fixed order. Day first
    // would fail here, as April has no 31st; month first would fail on the next, as February has
    // no 31st.
    QTest::newRow("10th of a 30-day month to the 31st of the next")
        << QDate(2024, 4, 10) << QDate(2024, 5, 31) << 1 << false;
    QTest::newRow("31 Jan to 29 Feb") << QDate(2024, 1, 31) << QDate(2024, 2, 29) << 1 << false;
    QTest::newRow("other year and month") << QDate(2024, 3, 15) << QDate(1999, 12, 31) << 1 << false;
    QTest::newRow("first date") << QDate(2024, 3, 15) << QDate(1, 1, 1) << 1 << false;
    QTest::newRow("last date") << QDate(2024, 3, 15) << QDate(9999, 12, 31) << 1 << false;
    QTest::newRow("no date") << QDate(2024, 3, 15) << QDate() << 0 << true;
    // QDate itself accepts the year 10000 and years before 1, so these two rows test the
    // calendar's own range of 1 to 9999.
    QTest::newRow("year 10000") << QDate(2024, 3, 15) << QDate(10000, 1, 1) << 0 << true;
    QTest::newRow("year 0 and before") << QDate(2024, 3, 15) << QDate(-5, 1, 1) << 0 << true;
}

void TestMonthCal::setDate()
{
    QFETCH(QDate, start);
    QFETCH(QDate, target);
    QFETCH(int, changes);
    QFETCH(bool, refused);

    MonthCal cal(start, nullptr);
    QSignalSpy changed(&cal, &MonthCal::changed);
    QDate seenInSignal;
    // The slot reads the date while the signal is being emitted, so a signal sent between the
    // parts of a change would record a half-set date.
    connect(&cal, &MonthCal::changed, &cal, [&] { seenInSignal = cal.date(); });
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(QuilldayError, cal.setDate(target));
        QCOMPARE(cal.date(), start);
    } else {
        cal.setDate(target);
        QCOMPARE(cal.date(), target);
        QCOMPARE(cal.selectedDate(), target);
    }
    QCOMPARE(changed.count(), changes);
    // Without a change the slot never runs and seenInSignal stays a null date, so there is nothing
    // to compare.
    if (changes)
        QCOMPARE(seenInSignal, target); // the whole date is in place when the notification comes
}

void TestMonthCal::click_data()
{
    // A row of -1 means that the column value is a day of March 2024, which click() turns into a
    // cell through cellOf. Other rows give the cell itself, with the header as row 0.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QDate>("expected"); // the date after the click
    QTest::addColumn<int>("changes");

    // March 2024: the 1st is a Friday, the 31st a Sunday.
    QTest::newRow("a day") << -1 << 20 << QDate(2024, 3, 20) << 1;
    QTest::newRow("the selected day") << -1 << 15 << QDate(2024, 3, 15) << 0;
    QTest::newRow("the last day") << -1 << 31 << QDate(2024, 3, 31) << 1;
    QTest::newRow("empty cell before the 1st") << 1 << 0 << QDate(2024, 3, 15) << 0;
    // The 1st stands in column 5 of row 1, so column 4 is the last empty cell before it.
    QTest::newRow("empty cell just before the 1st") << 1 << 4 << QDate(2024, 3, 15) << 0;
    // The 31st is at position 5 + 30 = 35, which is row 6, column 0; the rest of that row is
    // empty.
    QTest::newRow("empty cell after the 31st") << 6 << 1 << QDate(2024, 3, 15) << 0;
    QTest::newRow("last cell") << 6 << 6 << QDate(2024, 3, 15) << 0;
    QTest::newRow("header") << 0 << 3 << QDate(2024, 3, 15) << 0;
}

void TestMonthCal::click()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QDate, expected);
    QFETCH(int, changes);

    MonthCal cal(QDate(2024, 3, 15), nullptr);
    cal.resize(265, 137);
    cal.setVisible(true);
    // The click is aimed by the cell's place on the screen, so the window has to be up and laid
    // out first.
    QVERIFY(QTest::qWaitForWindowExposed(&cal));
    auto *view = cal.findChild<QAbstractItemView *>();
    QVERIFY(view);
    const QModelIndex index = row < 0 ? cellOf(view, QDate(2024, 3, column)) : view->model()->index(row, column);
    QVERIFY(index.isValid());
    QSignalSpy changed(&cal, &MonthCal::changed);
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QCOMPARE(changed.count(), changes);
    QCOMPARE(cal.date(), expected);
    QCOMPARE(cal.selectedDate(), expected);
    QCOMPARE(cal.monthShown(), 3);
}

void TestMonthCal::arrowKeys_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("expected");

    // March 2024 again: 1st Friday, 31st Sunday.
    QTest::newRow("right inside the month") << QDate(2024, 3, 10) << int(Qt::Key_Right) << QDate(2024, 3, 11);
    QTest::newRow("left inside the month") << QDate(2024, 3, 10) << int(Qt::Key_Left) << QDate(2024, 3, 9);
    QTest::newRow("down inside the month") << QDate(2024, 3, 10) << int(Qt::Key_Down) << QDate(2024, 3, 17);
    QTest::newRow("up inside the month") << QDate(2024, 3, 10) << int(Qt::Key_Up) << QDate(2024, 3, 3);
    QTest::newRow("left from the 1st") << QDate(2024, 3, 1) << int(Qt::Key_Left) << QDate(2024, 3, 1);
    QTest::newRow("up from the 1st") << QDate(2024, 3, 1) << int(Qt::Key_Up) << QDate(2024, 3, 1);
    // A week before 3 March is 25 February. The move is dropped whole: the selection neither
    // leaves the month nor stops at the 1st.
    QTest::newRow("up from the 3rd") << QDate(2024, 3, 3) << int(Qt::Key_Up) << QDate(2024, 3, 3);
    QTest::newRow("right from the 31st") << QDate(2024, 3, 31) << int(Qt::Key_Right) << QDate(2024, 3, 31);
    QTest::newRow("down from the 31st") << QDate(2024, 3, 31) << int(Qt::Key_Down) << QDate(2024, 3, 31);
    // 28 + 7 passes the 31st, so the key does nothing, although three later days remain in the
    // month.
    QTest::newRow("down from the 28th") << QDate(2024, 3, 28) << int(Qt::Key_Down) << QDate(2024, 3, 28);
    QTest::newRow("right from 29 Feb") << QDate(2024, 2, 29) << int(Qt::Key_Right) << QDate(2024, 2, 29);
    QTest::newRow("left from 1 Jan") << QDate(2024, 1, 1) << int(Qt::Key_Left) << QDate(2024, 1, 1);
    QTest::newRow("right from 31 Dec") << QDate(2024, 12, 31) << int(Qt::Key_Right) << QDate(2024, 12, 31);
    QTest::newRow("page up") << QDate(2024, 3, 15) << int(Qt::Key_PageUp) << QDate(2024, 3, 15);
    QTest::newRow("page down") << QDate(2024, 3, 15) << int(Qt::Key_PageDown) << QDate(2024, 3, 15);
    QTest::newRow("home: the 1st") << QDate(2024, 3, 15) << int(Qt::Key_Home) << QDate(2024, 3, 1);
    QTest::newRow("end: the last day") << QDate(2024, 3, 15) << int(Qt::Key_End) << QDate(2024, 3, 31);
}

void TestMonthCal::arrowKeys()
{
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(QDate, expected);

    MonthCal cal(start, nullptr);
    cal.resize(265, 137);
    cal.setVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(&cal));
    auto *view = cal.findChild<QAbstractItemView *>();
    QVERIFY(view);
    view->setFocus();
    QSignalSpy changed(&cal, &MonthCal::changed);
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(cal.date(), expected);
    QCOMPARE(cal.selectedDate(), expected);
    // A key that cannot move must stay silent too, so the count follows from whether the row
    // expects another date.
    QCOMPARE(changed.count(), expected == start ? 0 : 1);
    QCOMPARE(cal.monthShown(), start.month());
}

// The grid turns pages on the mouse wheel; the month shown must stay the
// month of the date held.
void TestMonthCal::wheelKeepsTheMonth()
{
    MonthCal cal(QDate(2024, 3, 15), nullptr);
    cal.resize(265, 137);
    cal.setVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(&cal));
    auto *view = cal.findChild<QAbstractItemView *>();
    QVERIFY(view);
    QSignalSpy changed(&cal, &MonthCal::changed);
    // 120 is one notch of a common wheel. The first two turns would cancel each other out, so the
    // checks stand inside the loop, after each turn; -360 is three notches at once.
    for (int delta : {120, -120, -360}) {
        const QPoint pos = view->viewport()->rect().center();
        QWheelEvent wheel(pos, view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() returns after the event has been handled, so the result can be checked at
        // once.
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(cal.monthShown(), 3);
        QCOMPARE(cal.yearShown(), 2024);
        QCOMPARE(cal.date(), QDate(2024, 3, 15));
    }
    QCOMPARE(changed.count(), 0);
}

void TestMonthCal::gridLayout_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("firstColumn"); // of the 1st, in the first week row
    QTest::addColumn<int>("lastRow");     // of the last day
    // 28 days from column 0 fill exactly four rows: the last cell is 27, and 27 / 7 + 1 = 4.
    QTest::newRow("starts on a Sunday") << QDate(2026, 2, 1) << 0 << 4;
    QTest::newRow("starts on a Friday") << QDate(2024, 3, 1) << 5 << 6;
    // 31 days from column 6 end at cell 36, which is row 6, column 1: the latest a month can end
    // in this grid.
    QTest::newRow("starts on a Saturday, six weeks") << QDate(2026, 8, 1) << 6 << 6;
}

// Reads the view's model directly, so the widget need not be shown.
void TestMonthCal::gridLayout()
{
    QFETCH(QDate, month);
    QFETCH(int, firstColumn);
    QFETCH(int, lastRow);
    MonthCal cal(month, nullptr);
    auto *view = cal.findChild<QAbstractItemView *>();
    QVERIFY(view);
    QAbstractItemModel *model = view->model();
    // One header row and six week rows, whatever the month's length.
    QCOMPARE(model->rowCount(), 7);
    QCOMPARE(model->columnCount(), 7);
    // QLocale numbers the days from Monday 1, so 7 is Sunday, the first column.
    QCOMPARE(model->index(0, 0).data().toString(), QLocale().dayName(7, QLocale::ShortFormat));
    QCOMPARE(model->index(1, firstColumn).data().toInt(), 1);
    const int last = month.daysInMonth();
    const int cell = firstColumn + last - 1;
    // Checks the table's own figure against the arithmetic before it is used to look up the last
    // day.
    QCOMPARE(cell / 7 + 1, lastRow);
    QCOMPARE(model->index(lastRow, cell % 7).data().toInt(), last);
    // Every other cell of the week rows is empty and cannot be selected.
    int days = 0;
    for (int r = 1; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const QModelIndex idx = model->index(r, c);
            // An empty cell gives an invalid QVariant rather than an empty string, which is how
            // days are told from blanks.
            const bool isDay = idx.data().isValid();
            days += isDay;
            QCOMPARE(bool(idx.flags() & Qt::ItemIsSelectable), isDay);
        }
    }
    // With the 1st and the last day already found in place, an equal count shows that no days of
    // the neighbouring months are filled in.
    QCOMPARE(days, last);
}

// Widgets need a QApplication. The moc include below is needed because the Q_OBJECT class is
// defined in this source file and not in a header.
QD_TEST_MAIN(QApplication, TestMonthCal)
#include "tst_monthcal.moc"
