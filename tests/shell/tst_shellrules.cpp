// SPDX-License-Identifier: GPL-3.0-or-later
// The richer rules in the shell's commands, on the real program: --list and
// --upcoming show a day's notices of later dates after its own texts, a
// record whose fields do not read is listed as its kind and parameter alone
// and reported with its line, and the export writes each rule as its RRULE,
// alarm and properties of Quillday's own.
#include "IcsLines.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd::testing;

// Runs the real program on a message file written for each case and checks its error text, exit
// code and output against fixed expectations. Before each row init() readies the case; a test then
// writes its records with writeMessages(), calls shell() with the arguments and reads the
// ShellResult. The two listing tests share the records in Reminders, the other two write their
// own. Dates are given on the command line, so the expected texts do not depend on the day the
// tests run.
class TestShellRules : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void init();
    void listShowsNoticesAfterTheDaysTexts_data();
    void listShowsNoticesAfterTheDaysTexts();
    void upcomingShowsNoticesOnTheirDays();
    void aFieldThatDoesNotReadIsReportedAndListed();
    void exportWritesEachRichRule_data();
    void exportWritesEachRichRule();

private:
};

namespace {

// Both listing tests expect exact texts from these records, so a change here moves the
// expectations of both. A notice reaches back as many days as its number: 'far', due on 30 January
// 2027 with notice=31, shows from 30 December 2026. Plants has no notice and falls on 25 December,
// 4 January, 14 January and so on.
const QList<QByteArray> Reminders = {
    sepBytes("N05/01/2027|Dentist|notice=3"),
    sepBytes("WTue|Team|nth=2|notice=1"),
    sepBytes("Y14/05/1986|Anna's birthday|since=1986|notice=2"),
    sepBytes("D|Plants|every=10d|from=2026-12-25"),
    sepBytes("N30/01/2027|far|notice=31"),
};

} // namespace

void TestShellRules::init()
{
    QVERIFY(startCase());
}

void TestShellRules::listShowsNoticesAfterTheDaysTexts_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("notices, the nearest first") << "2027-01-02" << QByteArray("in 3 days: Dentist\nin 28 days: far\n");
    QTest::newRow("the day's own text first") << "2027-01-04" << QByteArray("Plants\ntomorrow: Dentist\nin 26 days: far\n");
    QTest::newRow("due on the day: no notice of it") << "2027-01-05" << QByteArray("Dentist\nin 25 days: far\n");
    // 12 January 2027 is the second Tuesday, the 5th being the first, so its one day of notice
    // lands on the 11th. Plants is next due on the 14th but has no notice to show.
    QTest::newRow("the 2nd Tuesday tomorrow") << "2027-01-11" << QByteArray("tomorrow: Team\nin 19 days: far\n");
    // The count is the year of the day announced less the since= year: 2026 - 1986 = 40. The
    // notice and the day itself give the same count.
    QTest::newRow("a counted anniversary, on a 2nd Tuesday") << "2026-05-12" << QByteArray("Team\nin 2 days: Anna's birthday (40)\n");
    QTest::newRow("its day") << "2026-05-14" << QByteArray("Anna's birthday (40)\n");
    QTest::newRow("nothing") << "2026-06-01" << QByteArray();
}

void TestShellRules::listShowsNoticesAfterTheDaysTexts()
{
    QFETCH(QString, date);
    QFETCH(QByteArray, out);
    writeMessages(dataDir(), Reminders);
    const ShellResult r = shell()({"--list", date});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, out);
}

void TestShellRules::upcomingShowsNoticesOnTheirDays()
{
    writeMessages(dataDir(), Reminders);
    const ShellResult r = shell()({"--upcoming", "7", "--from", "2027-01-01"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // The seven days include the first, so they run from 1 to 7 January. Team is absent on Tuesday
    // the 5th, the first Tuesday of the month; its notice for the 12th begins only on the 11th.
    QCOMPARE(r.out, QByteArray("2027-01-01 Friday\n  in 29 days: far\n"
                               "2027-01-02 Saturday\n  in 3 days: Dentist\n  in 28 days: far\n"
                               "2027-01-03 Sunday\n  in 2 days: Dentist\n  in 27 days: far\n"
                               "2027-01-04 Monday\n  Plants\n  tomorrow: Dentist\n  in 26 days: far\n"
                               "2027-01-05 Tuesday\n  Dentist\n  in 25 days: far\n"
                               "2027-01-06 Wednesday\n  in 24 days: far\n"
                               "2027-01-07 Thursday\n  in 23 days: far\n"));
}

// Listed on the dates of its kind and parameter, reported with its line, and
// every record after it still listed; the command ends with 1.
void TestShellRules::aFieldThatDoesNotReadIsReportedAndListed()
{
    // The second record pairs its bad nth=5 with a notice=3 that reads well, which lets the checks
    // below tell whether one bad field drops the others too.
    writeMessages(dataDir(), {sepBytes("D|before"), sepBytes("WWed|bad|nth=5|notice=3"), sepBytes("N06/01/2027|after"),
                              sepBytes("D|again|every=0d|from=2027-01-01")});
    const QByteArray reports = "quillday: " + messageFile().toUtf8() +
                               ":2: 'nth=5' is not a valid week of the month: nth= takes 1 to 4 or last\n"
                               "quillday: " + messageFile().toUtf8() +
                               ":4: 'every=0d' is not a valid interval: every= takes 1 to 9999 and d, w, m or y, for "
                               "instance every=2w\n";
    const ShellResult list = shell()({"--list", "2027-01-06"});
    QCOMPARE(list.out, QByteArray("before\nbad\nafter\nagain\n"));
    QCOMPARE(list.err, reports);
    QCOMPARE(list.code, 1);

    const ShellResult upcoming = shell()({"--upcoming", "2", "--from", "2027-01-12"});
    // There is no 'tomorrow: bad' on Tuesday the 12th, so notice=3 went with the unread nth=5 and
    // the record is due each Wednesday. Without its interval, 'again' is due daily.
    QCOMPARE(upcoming.out, QByteArray("2027-01-12 Tuesday\n  before\n  again\n2027-01-13 Wednesday\n  before\n  bad\n  again\n"));
    QCOMPARE(upcoming.err, reports);
    QCOMPARE(upcoming.code, 1);

    // The export writes it as its kind and parameter alone.
    const ShellResult ics = shell()({"--export-ics", "-", "--from", "2027-01-01"});
    // Unlike the two listings, the export prints no report for the same file and ends with 0.
    QCOMPARE(ics.err, QByteArray());
    QCOMPARE(ics.code, 0);
    const QList<Event> events = eventsOf(ics.out);
    QCOMPARE(events.size(), 4);
    QCOMPARE(events[1].rrule, QByteArray("FREQ=WEEKLY;BYDAY=WE"));
    QVERIFY(!contentLines(ics.out).contains("BEGIN:VALARM"));
}

void TestShellRules::exportWritesEachRichRule_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("properties"); // from DTSTART to END:VEVENT, DTSTAMP left out

    auto props = [](std::initializer_list<const char *> lines) {
        QByteArrayList out;
        for (const char *l : lines)
            out << l;
        return out;
    };
    // The export begins at 1 January 2027, and a repeating record with no from= takes its first
    // due date from then on as DTSTART, here 12 January. X-QUILLDAY-OPEN-START marks such a start;
    // the rows with from= do not have it.
    QTest::newRow("2nd Tuesday") << sepBytes("WTue|Team|nth=2")
                                 << props({"DTSTART;VALUE=DATE:20270112", "RRULE:FREQ=MONTHLY;BYDAY=2TU", "SUMMARY:Team",
                                           "TRANSP:TRANSPARENT", "X-QUILLDAY-OPEN-START:TRUE"});
    QTest::newRow("last Friday") << sepBytes("WFri|x|nth=last")
                                 << props({"DTSTART;VALUE=DATE:20270129", "RRULE:FREQ=MONTHLY;BYDAY=-1FR", "SUMMARY:x",
                                           "TRANSP:TRANSPARENT", "X-QUILLDAY-OPEN-START:TRUE"});
    QTest::newRow("every other Monday, weeks from its weekday")
        << sepBytes("WMon|x|every=2w|from=2027-01-11")
        << props({"DTSTART;VALUE=DATE:20270111", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO;WKST=MO", "SUMMARY:x",
                  "TRANSP:TRANSPARENT"});
    // DTSTART stays at 25 December because INTERVAL counts from it, giving 4, 14 and 24 January.
    // Moved to the export's 1 January it would give 1, 11 and 21 January instead.
    QTest::newRow("every ten days from its own start, before the export's")
        << sepBytes("D|x|every=10d|from=2026-12-25")
        << props({"DTSTART;VALUE=DATE:20261225", "RRULE:FREQ=DAILY;INTERVAL=10", "SUMMARY:x", "TRANSP:TRANSPARENT"});
    QTest::newRow("monthly on the 31st") << sepBytes("D|x|every=1m|from=2027-01-31")
                                         << props({"DTSTART;VALUE=DATE:20270131", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31",
                                                   "SUMMARY:x", "TRANSP:TRANSPARENT"});
    QTest::newRow("2nd Tuesday every other month")
        << sepBytes("WTue|x|every=2m|from=2027-03-09|nth=2")
        << props({"DTSTART;VALUE=DATE:20270309", "RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU", "SUMMARY:x", "TRANSP:TRANSPARENT"});
    // UNTIL is inclusive: the rule is due in 2026, 2028 and 2030, the last exactly on the limit.
    QTest::newRow("every other year until its last day")
        << sepBytes("Y31/12/2026|x|every=2y|from=2026-12-31|until=2030-12-31")
        << props({"DTSTART;VALUE=DATE:20261231", "RRULE:FREQ=YEARLY;INTERVAL=2;BYMONTH=12;BYMONTHDAY=31;UNTIL=20301231",
                  "SUMMARY:x", "TRANSP:TRANSPARENT", "X-QUILLDAY-DATE;VALUE=DATE:20261231"});
    // DTSTART is the first 14 May after the export begins, so the record's own 1986 date is kept
    // in X-QUILLDAY-DATE. One SUMMARY serves every occurrence, while the count differs each year.
    QTest::newRow("a counted anniversary with notice: no count in the text")
        << sepBytes("Y14/05/1986|Anna's birthday|since=1986|notice=3")
        << props({"DTSTART;VALUE=DATE:20270514", "RRULE:FREQ=YEARLY;BYMONTH=5;BYMONTHDAY=14", "SUMMARY:Anna's birthday",
                  "TRANSP:TRANSPARENT", "X-QUILLDAY-OPEN-START:TRUE", "X-QUILLDAY-DATE;VALUE=DATE:19860514",
                  "X-QUILLDAY-SINCE:1986", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Anna's birthday",
                  "TRIGGER:-P3D", "END:VALARM"});
    QTest::newRow("a counted anniversary starts in its year") << sepBytes("Y14/05/1986|x|since=2030")
                                                              << props({"DTSTART;VALUE=DATE:20300514",
                                                                        "RRULE:FREQ=YEARLY;BYMONTH=5;BYMONTHDAY=14",
                                                                        "SUMMARY:x", "TRANSP:TRANSPARENT",
                                                                        "X-QUILLDAY-OPEN-START:TRUE",
                                                                        "X-QUILLDAY-DATE;VALUE=DATE:19860514",
                                                                        "X-QUILLDAY-SINCE:2030"});
    // A single date has neither RRULE nor open start. The alarm is written even though 31 days
    // before 5 January 2027 is 5 December 2026, before the export begins.
    QTest::newRow("one date with notice") << sepBytes("N05/01/2027|Dentist|notice=31")
                                          << props({"DTSTART;VALUE=DATE:20270105", "SUMMARY:Dentist", "TRANSP:TRANSPARENT",
                                                    "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Dentist",
                                                    "TRIGGER:-P31D", "END:VALARM"});
    // A month is written as a daily rule limited to that month, so UNTIL can cut it short: all of
    // February 2027, then 1 to 10 February 2028.
    QTest::newRow("a month until a day of it") << sepBytes("M2|x|until=2028-02-10")
                                               << props({"DTSTART;VALUE=DATE:20270201", "RRULE:FREQ=DAILY;BYMONTH=2;UNTIL=20280210",
                                                         "SUMMARY:x", "TRANSP:TRANSPARENT", "X-QUILLDAY-OPEN-START:TRUE"});
    QTest::newRow("from and until") << sepBytes("D|x|from=2027-07-01|until=2027-07-14")
                                    << props({"DTSTART;VALUE=DATE:20270701", "RRULE:FREQ=DAILY;UNTIL=20270714", "SUMMARY:x",
                                              "TRANSP:TRANSPARENT"});
}

void TestShellRules::exportWritesEachRichRule()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, properties);
    writeMessages(dataDir(), {line});
    const ShellResult r = shell()({"--export-ics", "-", "--from", "2027-01-01"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    const QList<QByteArray> content = contentLines(r.out);
    const qsizetype start = content.indexOf(properties.first());
    QVERIFY2(start > 0, r.out.constData());
    // The whole run of lines is compared, so an extra, missing or moved property fails just as a
    // wrong value does.
    QCOMPARE(content.mid(start, content.indexOf("END:VEVENT") - start), properties);
}

QD_TEST_MAIN(QCoreApplication, TestShellRules)
#include "tst_shellrules.moc"
