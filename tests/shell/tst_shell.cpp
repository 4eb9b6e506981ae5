// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's commands on the real program: what --list, --upcoming,
// --export-ics, --help and --version print for every kind of message, their
// usage and data errors with exit codes, that they create or change no file,
// and the entry point's own rules (which command lines are the window's,
// the --autostart hand-over).
#include "IcsLines.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "Shell.h"
#include "ShellRun.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QtTest>

using namespace qd::testing;

// Most tests write a message file, run the real program with a command line, and compare standard
// output, standard error and the exit code byte for byte. A few call the entry point directly with
// text streams instead, to see when it leaves a command line to the window and what it hands to
// the autostart command. The exit codes follow one scheme: 0 for success, 1 for data that cannot
// be read or written, 2 for a wrong command line. Shared tables of records cover the kinds of
// message and their edge cases. Exports are read back through the helpers for calendar lines
// before they are compared.
class TestShell : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void init();

    void listsTheMessagesOfADate_data();
    void listsTheMessagesOfADate();
    void upcomingDays_data();
    void upcomingDays();
    void exportsEachKindAsItsRule_data();
    void exportsEachKindAsItsRule();
    void repeatingEventsStartFromTheStartDate_data();
    void repeatingEventsStartFromTheStartDate();
    void exportStartsLastYearByDefault();
    void exportedCalendarIsWellFormed();
    void uidsStayAcrossExports();
    void exportWritesTheNamedFile();
    void nonAsciiTextArrivesAsUtf8();
    void todayIsTheDefaultDate();
    void printsTheVersion_data();
    void printsTheVersion();
    void printsTheHelp_data();
    void printsTheHelp();

    void usageErrors_data();
    void usageErrors();
    void dataErrors_data();
    void dataErrors();
    void aRecordInErrorStopsWhereTheWindowStops_data();
    void aRecordInErrorStopsWhereTheWindowStops();
    void unreadableMessageFile();

    void noCommandCreatesOrChangesAFile_data();
    void noCommandCreatesOrChangesAFile();
    void defaultFolderIsReadNotCreated();

    void commandLinesOfTheWindowAreLeftToIt_data();
    void commandLinesOfTheWindowAreLeftToIt();
    void autostartGetsTheRestOfTheCommandLine_data();
    void autostartGetsTheRestOfTheCommandLine();
    void autostartMissingFromTheBuildSaysSo();
    void autostartThroughTheProgram();

private:
};

namespace {

// Follows the cause when the shell rejects a command line with code 2. Errors about the data, with
// code 1, come without it, and the tests compare the whole of standard error, so the difference
// counts.
const QByteArray Hint = "Try 'quillday --help' for more information.\n";

// Every kind, including the edges: 29 February, the 31st, the first and the
// last year a date text can hold, and records the window lists but never
// finds due.
const QList<QByteArray> EveryKind = {
    record("D", "every day"),
    record("WMon", "on Mondays"),
    record("wfri", "on Fridays, small letters"),
    record("M2", "all of February"),
    record("M12", "all of December"),
    record("Y29/02/2024", "leap day"),
    record("Y31/12/9999", "new year's eve"),
    record("Y01/01/0001", "new year"),
    record("Y31/01/1990", "end of January"),
    record("N15/03/2025", "once in March 2025"),
    record("N01/01/0001", "the first day"),
    record("N31/12/9999", "the last day"),
    record("N1/3/2025", "never: another date form"),
    record("M05", "never: a leading zero"),
    record("M 5", "never: a blank"),
    record("M13", "never: no such month"),
    record("WMonday", "never: the full weekday name"),
    record("Xmas", "never: unknown kind"),
    QByteArray(),
};

// The expected output as bytes: UTF-8 with a line feed after every text, the last one included. An
// empty list gives no output at all, not an empty line.
QByteArray lines(const QStringList &texts)
{
    QByteArray out;
    for (const QString &t : texts)
        out += t.toUtf8() + '\n';
    return out;
}

// The entry point called directly, with text streams in place of the
// process's own.
struct DirectRun {
    // The strings have to be declared before the streams: members are initialised in the order of
    // declaration, and the streams are built on the strings' addresses.
    QString out, err;
    QTextStream outStream{&out}, errStream{&err};
    qd::ShellContext ctx;
    // Sets a fixed date for today and leaves the autostart function unset; tests that need one put
    // it into ctx before the call.
    explicit DirectRun(const QString &dataDir)
    {
        ctx.dataDir = dataDir;
        ctx.today = QDate(2025, 5, 5);
        ctx.out = &outStream;
        ctx.err = &errStream;
    }
    // No value means that the command line is the window's and nothing was done; a number is the
    // exit code.
    std::optional<int> operator()(const QStringList &arguments) { return qd::runShellCommand(arguments, ctx); }
};

} // namespace

// QTest calls this before each test function and again before each of its data rows, so no row
// sees the files of another.
void TestShell::init()
{
    QVERIFY(startCase());
}

void TestShell::listsTheMessagesOfADate_data()
{
    // The locale the program runs under. It decides how weekday names and date texts in the
    // records are read.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("expected");

    const QString c = "C.UTF-8";
    // 15 March 2025 is a Saturday, so neither weekday record is due. The lists come in the order
    // of the file, not sorted by kind.
    QTest::newRow("a one-off date") << c << EveryKind << "2025-03-15" << QStringList{"every day", "once in March 2025"};
    QTest::newRow("the window's date text") << c << EveryKind << "15/03/2025" << QStringList{"every day", "once in March 2025"};
    // The leading "=" tells the test to pass option and value as one argument, --list=2025-03-15.
    QTest::newRow("inline value") << c << EveryKind << "=2025-03-15" << QStringList{"every day", "once in March 2025"};
    // 29 February 2024 is a Thursday; the yearly record for that day is due together with the one
    // for the whole month.
    QTest::newRow("29 February") << c << EveryKind << "2024-02-29" << QStringList{"every day", "all of February", "leap day"};
    // On the 28th of a year without a leap day the record for 29 February stays silent: it is not
    // moved to the day before.
    QTest::newRow("a Friday in February") << c << EveryKind << "2025-02-28"
                                          << QStringList{"every day", "on Fridays, small letters", "all of February"};
    // The record says 1/3/2025, and the date is the same day. It is not listed, because a one-off
    // date must be written the way the locale writes it, 01/03/2025.
    QTest::newRow("N in another form never") << c << EveryKind << "2025-03-01" << QStringList{"every day"};
    // It is May, yet "M05" and "M 5" do not count as month 5, nor does the full name "WMonday"
    // count as the weekday.
    QTest::newRow("a Monday in May") << c << EveryKind << "2025-05-05" << QStringList{"every day", "on Mondays"};
    // The yearly record names the year 9999 and is due in 2025 all the same: only day and month
    // are compared.
    QTest::newRow("31 December") << c << EveryKind << "2025-12-31" << QStringList{"every day", "all of December", "new year's eve"};
    QTest::newRow("31 January") << c << EveryKind << "2025-01-31"
                                << QStringList{"every day", "on Fridays, small letters", "end of January"};
    // 1 January of the year 1 is a Monday in this calendar, so the weekday record is due as well.
    QTest::newRow("the first date") << c << EveryKind << "0001-01-01"
                                    << QStringList{"every day", "on Mondays", "new year", "the first day"};
    QTest::newRow("the last date") << c << EveryKind << "9999-12-31"
                                   << QStringList{"every day", "on Fridays, small letters", "all of December",
                                                  "new year's eve", "the last day"};
    // Nothing due is a success: no output, no message, code 0. The same goes for the empty file in
    // the next row.
    QTest::newRow("nothing due") << c << QList<QByteArray>{record("N15/03/2025", "once")} << "2025-03-16" << QStringList{};
    QTest::newRow("empty file") << c << QList<QByteArray>{} << "2025-03-16" << QStringList{};

    // The German short weekday name is "Mo." with its dot. The English "WMon" stays in the list to
    // show that it is not accepted there.
    const QList<QByteArray> german = {record("WMo.", "montags"), record("WMon", "never in German"),
                                      record("Y31.12.1999", "Silvester"), record("N05.05.2025", "einmal")};
    QTest::newRow("German Monday") << "de_DE.UTF-8" << german << "05.05.2025" << QStringList{"montags", "einmal"};
    // The form yyyy-MM-dd is understood under every locale tested, while the records themselves
    // keep the locale's form.
    QTest::newRow("German ISO date") << "de_DE.UTF-8" << german << "2025-12-31" << QStringList{"Silvester"};
}

void TestShell::listsTheMessagesOfADate()
{
    QFETCH(QString, locale);
    QFETCH(QList<QByteArray>, records);
    QFETCH(QString, date);
    QFETCH(QStringList, expected);
    writeMessages(dataDir(), records);
    // Two ways to pass the date, as one argument or as two; the results have to be the same.
    const ShellResult r = date.startsWith('=') ? shell(locale)({"--list" + date}) : shell(locale)({"--list", date});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, lines(expected));
}

// The output has a heading for each day, the ISO date and the weekday, and under it the messages
// indented by two blanks.
void TestShell::upcomingDays_data()
{
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("29 February") << EveryKind << QStringList{"--upcoming", "3", "--from", "2024-02-28"}
                                 << QStringList{"2024-02-28 Wednesday", "  every day", "  all of February",
                                                "2024-02-29 Thursday", "  every day", "  all of February", "  leap day",
                                                "2024-03-01 Friday", "  every day", "  on Fridays, small letters"};
    // Five days are asked for, but the calendar of the program ends on 31 December 9999, so the
    // output stops after two.
    QTest::newRow("ends with the last date") << EveryKind << QStringList{"--upcoming", "5", "--from", "9999-12-30"}
                                             << QStringList{"9999-12-30 Thursday", "  every day", "  all of December",
                                                            "9999-12-31 Friday", "  every day", "  on Fridays, small letters",
                                                            "  all of December", "  new year's eve", "  the last day"};
    QTest::newRow("the first dates") << EveryKind << QStringList{"--upcoming", "2", "--from", "0001-01-01"}
                                     << QStringList{"0001-01-01 Monday", "  every day", "  on Mondays", "  new year",
                                                    "  the first day", "0001-01-02 Tuesday", "  every day"};
    // The number may stand after --from and its date; it is found as the argument left over, not
    // by its place.
    QTest::newRow("--from first, window date") << EveryKind << QStringList{"--upcoming", "--from", "14/03/2025", "2"}
                                               << QStringList{"2025-03-14 Friday", "  every day",
                                                              "  on Fridays, small letters", "2025-03-15 Saturday",
                                                              "  every day", "  once in March 2025"};
    // A slash option and --from both stand before the command and are accepted there.
    QTest::newRow("--from before --upcoming") << EveryKind << QStringList{"/P", "--from", "2025-03-14", "--upcoming", "2"}
                                              << QStringList{"2025-03-14 Friday", "  every day",
                                                             "  on Fridays, small letters", "2025-03-15 Saturday",
                                                             "  every day", "  once in March 2025"};
    QTest::newRow("--from= before --upcoming") << EveryKind << QStringList{"--from=2025-03-14", "--upcoming=2"}
                                               << QStringList{"2025-03-14 Friday", "  every day",
                                                              "  on Fridays, small letters", "2025-03-15 Saturday",
                                                              "  every day", "  once in March 2025"};
    QTest::newRow("inline values") << EveryKind << QStringList{"--upcoming=2", "--from=2025-03-14"}
                                   << QStringList{"2025-03-14 Friday", "  every day", "  on Fridays, small letters",
                                                  "2025-03-15 Saturday", "  every day", "  once in March 2025"};
    const QList<QByteArray> sparse = {record("N15/03/2025", "once"), record("WMonday", "never"),
                                      record("M 3", "never either")};
    // Days without a message get no heading. Of the five days from the 13th only the 15th appears,
    // and the records that are never due add nothing.
    QTest::newRow("days with nothing print nothing") << sparse << QStringList{"--upcoming", "5", "--from", "2025-03-13"}
                                                     << QStringList{"2025-03-15 Saturday", "  once"};
    QTest::newRow("nothing at all") << sparse << QStringList{"--upcoming", "2", "--from", "2025-03-13"} << QStringList{};
    // 366 days from 1 January 2024 end on 31 December 2024, the starting day included. The record
    // for 1 January 2025 shows that the count does not run one day too far.
    QTest::newRow("366 days of a leap year")
        << QList<QByteArray>{record("Y29/02/2024", "leap"), record("N31/12/2024", "end"), record("N01/01/2025", "after")}
        << QStringList{"--upcoming", "366", "--from", "2024-01-01"}
        << QStringList{"2024-02-29 Thursday", "  leap", "2024-12-31 Tuesday", "  end"};
}

void TestShell::upcomingDays()
{
    QFETCH(QList<QByteArray>, records);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    writeMessages(dataDir(), records);
    // The arguments go to the program exactly as the row has them, because several rows are about
    // their order.
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, lines(expected));
}

void TestShell::exportsEachKindAsItsRule_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("dtstart"); // empty: left out
    QTest::addColumn<QByteArray>("rrule");

    const QString c = "C.UTF-8";
    // The export starts at the first date a date text can hold, so the daily event begins on 1
    // January of the year 1.
    QTest::newRow("D") << c << QByteArray("D") << QByteArray("00010101") << QByteArray("FREQ=DAILY");
    // What follows the D is ignored, so the event is the same as for a bare "D".
    QTest::newRow("D with a parameter") << c << QByteArray("Dx") << QByteArray("00010101") << QByteArray("FREQ=DAILY");
    QTest::newRow("W Monday") << c << QByteArray("WMon") << QByteArray("00010101") << QByteArray("FREQ=WEEKLY;BYDAY=MO");
    // The first day of the year 1 is a Monday, so the first Friday is the 5th, and Saturday and
    // Sunday follow as the 6th and 7th.
    QTest::newRow("w fri") << c << QByteArray("wfri") << QByteArray("00010105") << QByteArray("FREQ=WEEKLY;BYDAY=FR");
    QTest::newRow("W SAT") << c << QByteArray("WSAT") << QByteArray("00010106") << QByteArray("FREQ=WEEKLY;BYDAY=SA");
    QTest::newRow("W Sunday") << c << QByteArray("WSun") << QByteArray("00010107") << QByteArray("FREQ=WEEKLY;BYDAY=SU");
    QTest::newRow("W German") << "de_DE.UTF-8" << QByteArray("Wdi.") << QByteArray("00010102") << QByteArray("FREQ=WEEKLY;BYDAY=TU");
    QTest::newRow("M January") << c << QByteArray("M1") << QByteArray("00010101") << QByteArray("FREQ=DAILY;BYMONTH=1");
    // A month record is due on every day of its month, so the rule is a daily one limited to the
    // month and not a monthly one.
    QTest::newRow("M December") << c << QByteArray("M12") << QByteArray("00011201") << QByteArray("FREQ=DAILY;BYMONTH=12");
    // The first year that has a 29 February is the year 4, so the event starts there and not in
    // the year 1.
    QTest::newRow("Y 29 February") << c << QByteArray("Y29/02/2024") << QByteArray("00040229")
                                   << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29");
    // The year in the record does not matter for a yearly message: 9999 is written, and the event
    // starts in the year 1.
    QTest::newRow("Y last year") << c << QByteArray("Y31/12/9999") << QByteArray("00011231")
                                 << QByteArray("FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=31");
    // Short digits are converted for a yearly record, although a one-off record written the same
    // way is never due.
    QTest::newRow("Y short digits") << c << QByteArray("Y1/3/2025") << QByteArray("00010301")
                                    << QByteArray("FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1");
    QTest::newRow("Y German") << "de_DE.UTF-8" << QByteArray("Y29.02.2024") << QByteArray("00040229")
                              << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29");
    // A one-off message keeps its own date and has no repeat rule, which is the empty last column.
    QTest::newRow("N") << c << QByteArray("N15/03/2025") << QByteArray("20250315") << QByteArray();
    QTest::newRow("N first date") << c << QByteArray("N01/01/0001") << QByteArray("00010101") << QByteArray();
    QTest::newRow("N last date") << c << QByteArray("N31/12/9999") << QByteArray("99991231") << QByteArray();

    // Due on no date, or not converting: no event.
    for (const char *never : {"N1/3/2025", "N31/02/2025", "N", "N2025-03-15", "M05", "M 5", "M13", "M0", "M-1",
                              "M$5", "Mx", "M", "Y31/02/2025", "Yx", "Y", "WMonday", "W", "Xmas", ""}) {
        // The rule becomes part of the row's name, so a failure tells which of these texts was
        // exported. The empty start date marks them all as left out.
        QTest::addRow("left out: '%s'", never) << c << QByteArray(never) << QByteArray() << QByteArray();
    }
    // "WMon" is a good rule under the C locale and means nothing under the German one, so the same
    // file can export differently from one locale to another.
    QTest::newRow("left out: W English in German") << "de_DE.UTF-8" << QByteArray("WMon") << QByteArray() << QByteArray();
    QTest::newRow("left out: Y in another form") << "de_DE.UTF-8" << QByteArray("Y29/02/2024") << QByteArray() << QByteArray();
}

void TestShell::exportsEachKindAsItsRule()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, dtstart);
    QFETCH(QByteArray, rrule);
    writeMessages(dataDir(), {record(rule, "the text"), record("D", "a neighbour")});
    // From the first date a date text can hold, every rule starts on its
    // very first date.
    const ShellResult r = shell(locale)({"--export-ics", "-", "--from", "0001-01-01"});
    // A message left out is reported on standard error, but the export still counts as a success.
    QCOMPARE(r.code, 0);
    const QList<Event> events = eventsOf(r.out);
    if (dtstart.isEmpty()) {
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].summary, QByteArray("a neighbour"));
        QCOMPARE(r.err, QByteArray("quillday: 1 of 2 messages left out of the export: of unknown kind, in error, "
                                   "or due on no date (line 1)\n"));
        return;
    }
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(events.size(), 2);
    // The whole line is compared, so an event with a time of day instead of a plain date fails
    // too.
    QCOMPARE(events[0].dtstart, "DTSTART;VALUE=DATE:" + dtstart);
    QCOMPARE(events[0].rrule, rrule);
    QCOMPARE(events[0].summary, QByteArray("the text"));
}

// Repeating messages start on the first day they are due on or after --from; one-off messages keep
// their date wherever it lies.
void TestShell::repeatingEventsStartFromTheStartDate_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("dtstart"); // empty: left out

    // 2025-03-15 is a Saturday.
    QTest::newRow("D") << QByteArray("D") << "2025-03-15" << QByteArray("20250315");
    // From Saturday the 15th to the next Monday is two days: the 17th.
    QTest::newRow("W the next Monday") << QByteArray("WMon") << "2025-03-15" << QByteArray("20250317");
    // The start date itself counts: a Saturday message starts on the Saturday given.
    QTest::newRow("W the same day") << QByteArray("WSat") << "2025-03-15" << QByteArray("20250315");
    // 27 December 2025 is a Saturday, so the next Friday falls on 2 January of the next year.
    QTest::newRow("W over the year's end") << QByteArray("wfri") << "2025-12-27" << QByteArray("20260102");
    // Inside the month the event starts on the given day, not on the first of the month.
    QTest::newRow("M this month") << QByteArray("M3") << "2025-03-15" << QByteArray("20250315");
    QTest::newRow("M later this year") << QByteArray("M12") << "2025-03-15" << QByteArray("20251201");
    // February is over by 15 March, so the start moves to the first day of the next one, 1
    // February 2026.
    QTest::newRow("M next year") << QByteArray("M2") << "2025-03-15" << QByteArray("20260201");
    QTest::newRow("Y this year") << QByteArray("Y30/04/1990") << "2025-03-15" << QByteArray("20250430");
    QTest::newRow("Y the same day") << QByteArray("Y15/03/1990") << "2025-03-15" << QByteArray("20250315");
    // One day too late for this year: 14 March was yesterday, so the event starts in 2026.
    QTest::newRow("Y next year") << QByteArray("Y14/03/1990") << "2025-03-15" << QByteArray("20260314");
    // The day after a leap day means waiting four years; the years between have no such date and
    // are skipped.
    QTest::newRow("Y 29 February waits for a leap year") << QByteArray("Y29/02/2024") << "2024-03-01" << QByteArray("20280229");
    QTest::newRow("Y 29 February of a leap year") << QByteArray("Y29/02/2024") << "2024-02-29" << QByteArray("20240229");
    // The start date does not filter one-off messages: the 14th is kept although it lies before
    // the 15th.
    QTest::newRow("N keeps an earlier date") << QByteArray("N14/03/2025") << "2025-03-15" << QByteArray("20250314");
    QTest::newRow("N keeps a later date") << QByteArray("N16/03/2025") << "2025-03-15" << QByteArray("20250316");
    QTest::newRow("the window's date text") << QByteArray("WMon") << "15/03/2025" << QByteArray("20250317");
    // The last date can still start an event. Only rules that would need a later one are left out,
    // as the rows at the end show.
    QTest::newRow("D on the last date") << QByteArray("D") << "9999-12-31" << QByteArray("99991231");
    QTest::newRow("Y on the last date") << QByteArray("Y31/12/2000") << "9999-12-31" << QByteArray("99991231");
    // 31 December 9999 is a Friday: nothing falls on these from then on.
    QTest::newRow("left out: W after the last date") << QByteArray("WMon") << "9999-12-31" << QByteArray();
    QTest::newRow("left out: M after the last date") << QByteArray("M11") << "9999-12-31" << QByteArray();
    QTest::newRow("left out: Y after the last date") << QByteArray("Y30/12/2000") << "9999-12-31" << QByteArray();
}

void TestShell::repeatingEventsStartFromTheStartDate()
{
    QFETCH(QByteArray, rule);
    QFETCH(QString, from);
    QFETCH(QByteArray, dtstart);
    // The neighbour is a one-off message, whose date no start date changes. It is the last event
    // in every row and can be checked in the same way each time.
    writeMessages(dataDir(), {record(rule, "the text"), record("N01/01/2000", "a neighbour")});
    // --from may stand before the command as well as after it.
    for (const QStringList &arguments : {QStringList{"--export-ics", "-", "--from", from},
                                         QStringList{"--from=" + from, "--export-ics", "-"}}) {
        const ShellResult r = shell()(arguments);
        QCOMPARE(r.code, 0);
        const QList<Event> events = eventsOf(r.out);
        // One event fewer when the rule has no date left to fall on.
        QCOMPARE(events.size(), dtstart.isEmpty() ? 1 : 2);
        QCOMPARE(events.last().dtstart, QByteArray("DTSTART;VALUE=DATE:20000101"));
        if (dtstart.isEmpty()) {
            QCOMPARE(r.err, QByteArray("quillday: 1 of 2 messages left out of the export: of unknown kind, in error, "
                                       "or due on no date (line 1)\n"));
            // Goes on with the other order of arguments instead of returning, so both are checked
            // for rules that are left out too.
            continue;
        }
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(events[0].dtstart, "DTSTART;VALUE=DATE:" + dtstart);
        QCOMPARE(events[0].summary, QByteArray("the text"));
    }
}

void TestShell::exportStartsLastYearByDefault()
{
    // Two repeating records show the default start; the one-off from the year 1 shows that it does
    // not drop what lies before it.
    writeMessages(dataDir(), {record("D", "daily"), record("WMon", "Mondays"), record("N01/01/0001", "long ago")});
    // Around the new year the date may change between the two looks; try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The program runs as a process of its own and takes the date from the real clock, so the
        // expected year has to be read from there as well.
        const int year = QDate::currentDate().year();
        const ShellResult r = shell()({"--export-ics", "-"});
        // The year is read again after the run. If it changed in between, the program may have
        // used either one and the result says nothing.
        if (QDate::currentDate().year() != year)
            continue;
        QCOMPARE(r.code, 0);
        const QDate start(year - 1, 1, 1);
        // Days to the next Monday, with Qt counting Monday as 1 and Sunday as 7. A Monday gives 7
        // % 7 = 0, a Wednesday 5, a Sunday 1.
        const QDate monday = start.addDays((8 - start.dayOfWeek()) % 7);
        const QList<Event> events = eventsOf(r.out);
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].dtstart, "DTSTART;VALUE=DATE:" + start.toString("yyyyMMdd").toLatin1());
        QCOMPARE(events[1].dtstart, "DTSTART;VALUE=DATE:" + monday.toString("yyyyMMdd").toLatin1());
        QCOMPARE(events[2].dtstart, QByteArray("DTSTART;VALUE=DATE:00010101"));
        return;
    }
    // Reached only if the year changed during every attempt, which points at the clock and not at
    // the export.
    QFAIL("the year kept changing");
}

void TestShell::exportedCalendarIsWellFormed()
{
    // One octet each in the message file, but é takes two and € three in UTF-8. The long run of
    // them puts the limit of 75 octets inside a character sooner or later, where a careless fold
    // would cut it.
    const QByteArray longText = QByteArray("A long one: ") + QByteArray("\xe9\x80 caf\xe9 ").repeated(20);
    // The first two texts hold what a calendar value must escape or replace; the last record has
    // an impossible month, so three of the four become events.
    writeMessages(dataDir(), {record("D", "commas, semicolons; a back\\slash"), record("D", "a\nline feed and \x01 a control"),
                              record("N15/03/2025", longText), record("M13", "left out")});
    // Whole seconds, as the stamps are written.
    QDateTime started = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds. Had the test started at 10:00:00.700, a stamp of 10:00:00 written in
    // the same second would otherwise seem older than the start.
    started.setTime(QTime(started.time().hour(), started.time().minute(), started.time().second()));
    const ShellResult r = shell()({"--export-ics", "-"});
    const QDateTime finished = QDateTime::currentDateTimeUtc();
    QCOMPARE(r.code, 0);

    // Every physical line: CR LF, at most 75 octets, whole UTF-8 on its own.
    const QByteArray fault = lineShapeFault(r.out);
    // Shows the helper's own description on failure, with the number and the content of the line.
    QVERIFY2(fault.isEmpty(), fault.constData());
    const QList<QByteArray> physical = physicalLines(r.out);

    const QList<QByteArray> content = contentLines(r.out);
    QCOMPARE(content.first(), QByteArray("BEGIN:VCALENDAR"));
    QCOMPARE(content.last(), QByteArray("END:VCALENDAR"));
    QVERIFY(content.contains("VERSION:2.0"));
    QVERIFY(content.contains("PRODID:-//Quillday//Quillday 3.20//EN"));
    QCOMPARE(content.count("BEGIN:VEVENT"), 3);
    // Each event is marked as not taking up time, so the count has to equal that of the events.
    QCOMPARE(content.count("TRANSP:TRANSPARENT"), 3);

    // The time stamp is the program's clock, in UTC, while it ran.
    const QRegularExpression stamp("^DTSTAMP:(\\d{8}T\\d{6})Z$");
    int stamps = 0;
    for (const QByteArray &line : content) {
        const QRegularExpressionMatch m = stamp.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        ++stamps;
        QDateTime when = QDateTime::fromString(m.captured(1), "yyyyMMdd'T'HHmmss");
        // The parsed value is taken as local time at first. Setting the time spec keeps the digits
        // and declares them to be UTC; converting to UTC would shift them by the zone's offset.
        when.setTimeSpec(Qt::UTC);
        QVERIFY2(when >= started && when <= finished, line.constData());
    }
    QCOMPARE(stamps, 3);

    const QList<Event> events = eventsOf(r.out);
    QCOMPARE(events[0].summary, QByteArray("commas\\, semicolons\\; a back\\\\slash"));
    // The line feed is written as a backslash and an n, and the control character turns into
    // U+FFFD, here as its three octets.
    QCOMPARE(events[1].summary, QByteArray("a\\nline feed and \xef\xbf\xbd a control"));
    // The text is compared after unfolding, so a character lost or damaged at a fold shows here.
    QCOMPARE(events[2].summary, QString::fromUtf8("A long one: " + QByteArray("é€ café ").repeated(20)).toUtf8());
    // Keeps the test honest: with no folded line at all, the checks on folding would have had
    // nothing to look at.
    QVERIFY(physical.size() > content.size()); // the long text was folded
}

void TestShell::uidsStayAcrossExports()
{
    // The same line is used twice on purpose, because an identifier made from the content alone
    // would be the same for both.
    const QByteArray same = record("D", "twice the same");
    writeMessages(dataDir(), {record("N15/03/2025", "one"), same, same, record("WMon", "other")});
    const QList<Event> first = eventsOf(shell()({"--export-ics", "-"}).out);
    QCOMPARE(first.size(), 4);

    // Equal lines get their own UIDs; every UID is unique.
    QSet<QByteArray> uids;
    for (const Event &e : first)
        uids.insert(e.uid);
    QCOMPARE(uids.size(), 4);
    // Equal lines are told apart by a running number at the end, in file order.
    QVERIFY(first[1].uid.endsWith("-1@quillday"));
    QVERIFY(first[2].uid.endsWith("-2@quillday"));

    // The same lines keep their UIDs when lines are added before them and
    // when one of them changes.
    writeMessages(dataDir(), {record("D", "new first"), record("N15/03/2025", "one"), same, same, record("WMon", "changed")});
    const QList<Event> second = eventsOf(shell()({"--export-ics", "-"}).out);
    QCOMPARE(second.size(), 5);
    // Everything has moved down by one, so event 1 of the new export is compared with event 0 of
    // the old one, and so on. An identifier that depended on the position would differ.
    QCOMPARE(second[1].uid, first[0].uid);
    QCOMPARE(second[2].uid, first[1].uid);
    QCOMPARE(second[3].uid, first[2].uid);
    // A changed text makes a new event as far as the identifier goes, even with the same rule and
    // the same neighbours.
    QVERIFY(second[4].uid != first[3].uid);
    QVERIFY(!uids.contains(second[0].uid));
}

void TestShell::exportWritesTheNamedFile()
{
    writeMessages(dataDir(), {record("D", "every day")});
    const QString work = m_tmp->filePath("work");
    writeFile(QDir(work).filePath("cal.ics"),
              "an older export that is longer than the new one will be, by far, so that a short write shows");
    // With a file name, nothing goes to standard output; success shows in the exit code alone.
    const ShellResult toFile = shell()({"--export-ics", "cal.ics"}); // relative to the working folder
    QCOMPARE(toFile.err, QByteArray());
    QCOMPARE(toFile.code, 0);
    QCOMPARE(toFile.out, QByteArray());
    const QByteArray bytes = readFile(QDir(work).filePath("cal.ics"));
    // A second export to standard output serves as the expected content of the file, so both ways
    // must write the same bytes.
    const QByteArray toStdout = shell()({"--export-ics", "-"}).out;
    // Equal but for the time stamps.
    auto withoutStamps = [](const QByteArray &b) {
        // The two runs may fall into different seconds, so the stamps are cut down to their name
        // before the comparison.
        return QString::fromUtf8(b).replace(QRegularExpression("DTSTAMP:[0-9TZ]+"), "DTSTAMP");
    };
    QCOMPARE(withoutStamps(bytes), withoutStamps(toStdout));

    // Never over a data file, however it is named.
    QVERIFY(QFile::link(messageFile(), QDir(work).filePath("link.ics")));
    // Three ways to reach a data file: the plain path, a detour through "..", and the link. The
    // second names a file that does not exist yet and is refused as well.
    for (const QString &name : {messageFile(), dataDir() + "/../data/QDPFile.Txt", QString("link.ics")}) {
        // The listing before the attempt is compared with the one after it, to see that the
        // messages are still there.
        const QByteArray before = shell()({"--list", "2025-01-01"}).out;
        const ShellResult over = shell()({"--export-ics", name});
        QCOMPARE(over.err, "quillday: --export-ics: " + name.toUtf8() + " is one of Quillday's data files\n" + Hint);
        // Refused as a wrong command line, with code 2 and the hint, and not as a failure to
        // write.
        QCOMPARE(over.code, 2);
        QCOMPARE(shell()({"--list", "2025-01-01"}).out, before);
        QVERIFY(!QFileInfo::exists(QDir(dataDir()).filePath("QDPFile.Txt")));
    }

    const ShellResult nowhere = shell()({"--export-ics", m_tmp->filePath("no/such/folder/cal.ics")});
    QCOMPARE(nowhere.code, 1);
    // A missing folder is not created. The message names the file as it was given and ends with
    // the system's reason.
    QCOMPARE(nowhere.err, "quillday: Could not save " + m_tmp->filePath("no/such/folder/cal.ics").toUtf8() +
                              ": No such file or directory\n");
}

void TestShell::nonAsciiTextArrivesAsUtf8()
{
    // é, €, and the letters of Windows-1252's upper half, in the file's bytes.
    writeMessages(dataDir(), {record("D", "caf\xe9 \x80 5 \x9c\x8a\xdf\xff"), record("Y02/03/2020", "\xab\xbb")});
    // Built from the source text, independent of how the program decodes the file. Each of these
    // characters is a single byte in the file and two or three here.
    const QByteArray text = QString::fromUtf8("café € 5 œŠßÿ").toUtf8();
    const QByteArray second = QString::fromUtf8("«»").toUtf8();

    // 2 March 2025 is the day of the yearly record, so both texts are due and both have to arrive.
    const ShellResult list = shell()({"--list", "2025-03-02"});
    QCOMPARE(list.code, 0);
    QCOMPARE(list.out, text + '\n' + second + '\n');

    const ShellResult upcoming = shell()({"--upcoming", "1", "--from", "2025-03-02"});
    QCOMPARE(upcoming.code, 0);
    QCOMPARE(upcoming.out, "2025-03-02 Sunday\n  " + text + "\n  " + second + '\n');

    const ShellResult ics = shell()({"--export-ics", "-"});
    QCOMPARE(ics.code, 0);
    const QList<Event> events = eventsOf(ics.out);
    QCOMPARE(events.size(), 2);
    // Neither text holds a character that needs escaping, so the summary must equal the plain
    // text.
    QCOMPARE(events[0].summary, text);
    QCOMPARE(events[1].summary, second);

    // Names of the locale too: French weekdays with their accents.
    const ShellResult french = shell("fr_FR.UTF-8")({"--upcoming", "1", "--from", "2025-03-05"});
    QCOMPARE(french.out, QString::fromUtf8("2025-03-05 mercredi\n  café € 5 œŠßÿ\n").toUtf8());
}

void TestShell::todayIsTheDefaultDate()
{
    // Around midnight the date may change between the two looks; try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDate today = QDate::currentDate();
        // The message for tomorrow must not appear. It would if the program took its date from
        // another time zone or counted one day too many.
        writeMessages(dataDir(), {record("N" + today.toString("dd/MM/yyyy").toLatin1(), "today"),
                                  record("N" + today.addDays(1).toString("dd/MM/yyyy").toLatin1(), "tomorrow")});
        const ShellResult list = shell()({"--list"});
        const ShellResult upcoming = shell()({"--upcoming", "1"});
        // Checked after both runs, since midnight may fall before either of them.
        if (QDate::currentDate() != today)
            continue;
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out, QByteArray("today\n"));
        // The runs here use the C locale's weekday names, so the expected name is taken from there
        // and not from the locale of the test process.
        QCOMPARE(upcoming.out, today.toString(Qt::ISODate).toUtf8() + ' ' +
                                   QLocale::c().dayName(today.dayOfWeek()).toUtf8() + "\n  today\n");
        return;
    }
    QFAIL("the date kept changing");
}

void TestShell::printsTheVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-v") << QStringList{"-v"};
    QTest::newRow("--version") << QStringList{"--version"};
    // A slash option is the window's, but a command after it still turns the whole line into one
    // for the shell.
    QTest::newRow("after a slash option") << QStringList{"/P", "--version"};
}

void TestShell::printsTheVersion()
{
    QFETCH(QStringList, arguments);
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("Quillday 3.20\n"));
    QCOMPARE(r.err, QByteArray());
}

void TestShell::printsTheHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--help") << QStringList{"--help"};
    // Words before the command that are neither options nor commands are skipped, even with a
    // slash option in front of them.
    QTest::newRow("after a slash option and junk") << QStringList{"/qnm", "junk", "-h"};
}

void TestShell::printsTheHelp()
{
    QFETCH(QStringList, arguments);
    // Run in German so that the date in the help, 31.12.2025, shows that it is written the way the
    // user has to type it.
    const ShellResult r = shell("de_DE.UTF-8")(arguments);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QByteArray());
    // Every command and both slash options, and the date as this locale writes it.
    for (const char *item : {"--list [DATE]", "--upcoming N [--from DATE]", "--export-ics FILE",
                             "--autostart on|off|status", "--merge FILE [--into TARGET]", "--data-dir DIR",
                             "--notify [DATE]", "--daily HH:MM|off|status", "--import-ics FILE [--dry-run]", "-h, --help",
                             "-v, --version", "/P ", "/QNM ", "31.12.2025", "QUILLDAY_DATA_DIR", "quillday.conf"})
        QVERIFY2(r.out.contains(item), item);
    // The usage line has to come first, also when the command stood behind other arguments.
    QVERIFY(r.out.startsWith("Usage: quillday"));
}

void TestShell::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Just the cause. The program's name in front and the hint at the end are added in
    // usageErrors.
    QTest::addColumn<QByteArray>("cause");

    // The form is right but the day does not exist; it must not roll over into March.
    QTest::newRow("bad ISO date") << QStringList{"--list", "2025-02-30"}
                                  << QByteArray("--list: '2025-02-30' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    QTest::newRow("bad window date") << QStringList{"--list", "31/02/2025"}
                                     << QByteArray("--list: '31/02/2025' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    QTest::newRow("year 0") << QStringList{"--list", "0000-01-01"}
                            << QByteArray("--list: '0000-01-01' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    // An empty value is not the same as no value: --list alone means today, --list= is an error.
    QTest::newRow("empty inline date") << QStringList{"--list="}
                                       << QByteArray("--list: '' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    QTest::newRow("two dates") << QStringList{"--list", "2025-05-01", "2025-05-02"}
                               << QByteArray("unexpected argument '2025-05-02' after --list");
    // An option that other commands know is still unknown after this one.
    QTest::newRow("--from with --list") << QStringList{"--list", "--from", "2025-05-01"}
                                        << QByteArray("unknown option '--from' after --list");
    QTest::newRow("unknown option") << QStringList{"/P", "--list", "2025-05-01", "--verbose"}
                                    << QByteArray("unknown option '--verbose' after --list");
    // The first command decides, and a second one is treated as an option it does not have.
    QTest::newRow("a second command") << QStringList{"-v", "--list"} << QByteArray("unknown option '--list' after -v");
    QTest::newRow("no N") << QStringList{"--upcoming"} << QByteArray("--upcoming needs the number of days (1 to 366)");
    // The limits are 1 and 366; this row and the next stand just outside them.
    QTest::newRow("N 0") << QStringList{"--upcoming", "0"} << QByteArray("--upcoming: '0' is not a number of days from 1 to 366");
    QTest::newRow("N 367") << QStringList{"--upcoming", "367"}
                           << QByteArray("--upcoming: '367' is not a number of days from 1 to 366");
    QTest::newRow("N word") << QStringList{"--upcoming", "ten"}
                            << QByteArray("--upcoming: 'ten' is not a number of days from 1 to 366");
    // A negative number looks like an option but is taken as the value, so that the user is told
    // about the number and not about an unknown option.
    QTest::newRow("N negative") << QStringList{"--upcoming", "-3"}
                                << QByteArray("--upcoming: '-3' is not a number of days from 1 to 366");
    QTest::newRow("N -1") << QStringList{"--upcoming", "-1", "--from", "2025-01-01"}
                          << QByteArray("--upcoming: '-1' is not a number of days from 1 to 366");
    QTest::newRow("two N") << QStringList{"--upcoming", "3", "4"} << QByteArray("unexpected argument '4' after --upcoming");
    QTest::newRow("--from without date") << QStringList{"--upcoming", "3", "--from"} << QByteArray("--from needs a date");
    QTest::newRow("bad --from") << QStringList{"--upcoming", "3", "--from", "2025-13-01"}
                                << QByteArray("--from: '2025-13-01' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    // Caught although the two are written in different forms, one with a blank and one with an
    // equals sign.
    QTest::newRow("--from twice") << QStringList{"--upcoming", "3", "--from", "2025-01-01", "--from=2025-01-02"}
                                  << QByteArray("--from is given twice");
    QTest::newRow("--from before and after") << QStringList{"--from", "2025-01-01", "--upcoming", "3", "--from", "2025-01-02"}
                                             << QByteArray("--from is given twice");
    // The next argument is a command, so it is not swallowed as the date.
    QTest::newRow("--from before, without date") << QStringList{"--from", "--upcoming", "3"} << QByteArray("--from needs a date");
    QTest::newRow("bad --from before") << QStringList{"--from", "2025-13-01", "--upcoming", "3"}
                                       << QByteArray("--from: '2025-13-01' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    // --from alone does not make a command, but it is no argument of the window either, so it is
    // an error instead of opening the window.
    QTest::newRow("--from without a command") << QStringList{"/P", "--from", "2025-01-01"}
                                              << QByteArray("--from goes with --upcoming or --export-ics or --add");
    // With a command present the message also names it, since the setting itself may be right and
    // only the combination is wrong.
    QTest::newRow("--from before --list") << QStringList{"--from", "2025-01-01", "--list"}
                                          << QByteArray("--from goes with --upcoming or --export-ics or --add, not with --list");
    QTest::newRow("--from before --autostart") << QStringList{"--from=2025-01-01", "--autostart", "status"}
                                               << QByteArray("--from goes with --upcoming or --export-ics or --add, not with --autostart");
    QTest::newRow("bad --from of the export") << QStringList{"--export-ics", "-", "--from", "2025-02-30"}
                                              << QByteArray("--from: '2025-02-30' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    // Even the same date given twice is refused; the values are not compared.
    QTest::newRow("export --from twice") << QStringList{"--from", "2025-01-01", "--export-ics", "-", "--from=2025-01-01"}
                                         << QByteArray("--from is given twice");

    // A mistyped command is no window argument.
    QTest::newRow("mistyped command") << QStringList{"--lsit", "2026-03-01"} << QByteArray("unknown option '--lsit'");
    // The other arguments before it belong to the window and are let through, -x included. Only
    // the word with two dashes is rejected.
    QTest::newRow("after window arguments") << QStringList{"/P", "/QNM", "junk", "-x", "--lsit"}
                                            << QByteArray("unknown option '--lsit'");
    // The unknown option stands before a good command, and it is the option that is reported. The
    // list is not printed.
    QTest::newRow("before a command") << QStringList{"--verbose", "--list", "2025-05-01"}
                                      << QByteArray("unknown option '--verbose'");
    QTest::newRow("before --autostart") << QStringList{"--quiet", "--autostart", "on"} << QByteArray("unknown option '--quiet'");
    // Names are compared by exact letter case, unlike the slash options, which the window also
    // takes in small letters.
    QTest::newRow("a command in another letter case") << QStringList{"--LIST"} << QByteArray("unknown option '--LIST'");
    QTest::newRow("--Help") << QStringList{"/P", "--Help"} << QByteArray("unknown option '--Help'");
    // The whole name has to match; one that merely begins like a command is unknown.
    QTest::newRow("a longer name") << QStringList{"--lists"} << QByteArray("unknown option '--lists'");
    QTest::newRow("a longer name with a value") << QStringList{"--help-me=now"} << QByteArray("unknown option '--help-me=now'");
    QTest::newRow("--= alone") << QStringList{"--="} << QByteArray("unknown option '--='");
    QTest::newRow("no file") << QStringList{"--export-ics"}
                             << QByteArray("--export-ics needs a file name, or - for standard output");
    QTest::newRow("two files") << QStringList{"--export-ics", "a.ics", "b.ics"}
                               << QByteArray("unexpected argument 'b.ics' after --export-ics");
    QTest::newRow("help with an argument") << QStringList{"--help", "list"} << QByteArray("unexpected argument 'list' after --help");
    // The name before the equals sign is known, so the message is about the value and not about an
    // unknown option.
    QTest::newRow("version with a value") << QStringList{"--version=2"} << QByteArray("--version takes no value");
    QTest::newRow("--data-dir without a folder") << QStringList{"--list", "--data-dir"} << QByteArray("--data-dir needs a folder");
    QTest::newRow("--data-dir alone, without a folder") << QStringList{"--data-dir"} << QByteArray("--data-dir needs a folder");
    QTest::newRow("--data-dir empty") << QStringList{"--data-dir=", "/P"} << QByteArray("--data-dir needs a folder");
    QTest::newRow("--data-dir twice") << QStringList{"--data-dir", "a", "--list", "--data-dir=b"}
                                      << QByteArray("--data-dir is given twice");
    // Without a command the line would go to the window, but the doubled folder is found before
    // that.
    QTest::newRow("--data-dir twice for the window") << QStringList{"--data-dir", "a", "--data-dir=b"}
                                                     << QByteArray("--data-dir is given twice");
    // A word with two dashes cannot be the folder, while one with a slash can: "--data-dir /P"
    // names a folder called /P.
    QTest::newRow("--data-dir followed by an option") << QStringList{"--data-dir", "--list"} << QByteArray("--data-dir needs a folder");
    // A folder alone is left to the window. The second setting makes the line an error, because it
    // needs a command.
    QTest::newRow("--data-dir with another setting, no command") << QStringList{"--data-dir", "a", "--from", "2025-01-01"}
                                                                 << QByteArray("--from goes with --upcoming or --export-ics or --add");
    // The setting is checked against the command even though it stands in front of it.
    QTest::newRow("--into without --merge") << QStringList{"--into", "QDMFile.Txt", "--list"}
                                            << QByteArray("--into goes with --merge, not with --list");
    QTest::newRow("--merge without a file") << QStringList{"--merge"}
                                            << QByteArray("--merge needs the file to merge: a conflict copy a sync tool left");
    QTest::newRow("--merge with two files") << QStringList{"--merge", "a.Txt", "b.Txt"}
                                            << QByteArray("unexpected argument 'b.Txt' after --merge");
    QTest::newRow("--into without a file") << QStringList{"--merge", "a.Txt", "--into"} << QByteArray("--into needs the file to merge into");
}

void TestShell::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, cause);
    // A good message file is in place, so an error can only come from the command line and any
    // listing on standard output would show.
    writeMessages(dataDir(), EveryKind);
    const ShellResult r = shell()(arguments);
    // The whole of standard error is compared: one cause and the hint, with nothing before or
    // between.
    QCOMPARE(r.err, "quillday: " + cause + '\n' + Hint);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QByteArray());
}

void TestShell::dataErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The three commands that read the message file, each named in the row by its first argument.
    for (const QStringList &args : {QStringList{"--list"}, QStringList{"--upcoming", "3"}, QStringList{"--export-ics", "-"}})
        QTest::newRow(qPrintable(args.first())) << args;
}

void TestShell::dataErrors()
{
    QFETCH(QStringList, arguments);
    const QByteArray path = messageFile().toUtf8();

    // No data folder, and a folder without a message file: neither is created.
    for (bool withFolder : {false, true}) {
        // The pass without the folder has to come first, since the folder stays once it has been
        // made.
        if (withFolder)
            QVERIFY(QDir().mkpath(dataDir()));
        const ShellResult r = shell()(arguments);
        // The same message in both passes: it names the file that is missing, not the folder.
        QCOMPARE(r.err, "quillday: Could not read " + path + ": No such file or directory\n");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QByteArray());
        // The folder exists after the run only if the test itself made it.
        QCOMPARE(QFileInfo::exists(dataDir()), withFolder);
        QVERIFY(!QFileInfo::exists(messageFile()));
    }

    // A folder in the file's place.
    QVERIFY(QDir().mkpath(messageFile()));
    const ShellResult r = shell()(arguments);
    // The reason the system gives for reading a folder is left open here. The single line feed
    // checked next shows that no hint follows.
    QVERIFY2(r.err.startsWith("quillday: Could not read " + path + ": "), r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
}

void TestShell::aRecordInErrorStopsWhereTheWindowStops_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QByteArray>("cause");
    // The number and the date are converted when the record is looked at, so these are found only
    // on reaching that line.
    QTest::newRow("M not a number") << QByteArray("Mx") << QByteArray("'x' is not a valid integer value");
    QTest::newRow("M empty") << QByteArray("M") << QByteArray("'' is not a valid integer value");
    QTest::newRow("Y not a date") << QByteArray("Y31/02/2025") << QByteArray("'31/02/2025' is not a valid date");
}

void TestShell::aRecordInErrorStopsWhereTheWindowStops()
{
    QFETCH(QByteArray, bad);
    QFETCH(QByteArray, cause);
    writeMessages(dataDir(), {record("D", "before"), record("M5", "May"), record(bad, "bad"), record("D", "after")});
    const QByteArray stop = "quillday: " + messageFile().toUtf8() + ":3: " + cause + '\n';

    const ShellResult list = shell()({"--list", "2025-05-01"});
    // What came before the bad line is still printed, in spite of exit code 1; "after" is not.
    QCOMPARE(list.out, QByteArray("before\nMay\n"));
    QCOMPARE(list.err, stop);
    QCOMPARE(list.code, 1);

    const ShellResult upcoming = shell()({"--upcoming", "2", "--from", "2025-04-30"});
    // Both days are printed with the records before the bad line, and the error is reported once
    // and not for each day. "May" is missing on 30 April because it is not due yet.
    QCOMPARE(upcoming.out, QByteArray("2025-04-30 Wednesday\n  before\n2025-05-01 Thursday\n  before\n  May\n"));
    QCOMPARE(upcoming.err, stop);
    QCOMPARE(upcoming.code, 1);

    // The export leaves the record out and goes on.
    const ShellResult ics = shell()({"--export-ics", "-"});
    QCOMPARE(ics.code, 0);
    QCOMPARE(ics.err, QByteArray("quillday: 1 of 4 messages left out of the export: of unknown kind, in error, "
                                 "or due on no date (line 3)\n"));
    QList<QByteArray> summaries;
    for (const Event &e : eventsOf(ics.out))
        summaries << e.summary;
    // Here the record after the bad one is present, unlike in the two listings above.
    QCOMPARE(summaries, (QList<QByteArray>{"before", "May", "after"}));
}

void TestShell::unreadableMessageFile()
{
    writeMessages(dataDir(), {record("D", "secret")});
    // Takes every permission away, from the owner as well, so that opening the file has to fail.
    QVERIFY(QFile::setPermissions(messageFile(), QFileDevice::Permissions()));
    ShellRun run = shell();
    // Root reads any file: run the program as a normal user then.
    if (isRoot()) {
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            QD_CANNOT_RUN("setpriv is not there to run as a normal user");
        // The prefix is put in front of the program's command line, so only the program changes
        // its user and not the test.
        run.prefix = normalUserPrefix();
        // The other user has to be able to enter the temporary folder and the data folder.
        // Otherwise the refusal could come from a folder, and the test would not be about the
        // file.
        QVERIFY(QFile::setPermissions(m_tmp->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                         QFileDevice::ExeOther | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(dataDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ExeOther | QFileDevice::ReadOther));
    }
    const ShellResult r = run({"--list", "2025-05-01"});
    QCOMPARE(r.err, "quillday: Could not read " + messageFile().toUtf8() + ": Permission denied\n");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
}

void TestShell::noCommandCreatesOrChangesAFile_data()
{
    QTest::addColumn<QString>("folder"); // "file", "no file", "no folder"
    QTest::addColumn<QStringList>("arguments");
    // Good commands, wrong ones and mistyped ones: an error path must leave the files alone just
    // as a successful run does.
    const QList<QStringList> commands = {
        {"--list"}, {"--list", "2025-05-05"}, {"--upcoming", "366"}, {"--export-ics", "-"}, {"--help"}, {"-v"},
        {"--list", "bad"}, {"--upcoming", "0"}, {"--export-ics"}, {"/P", "/QNM", "--list"},
        {"--lsit", "2026-03-01"}, {"/P", "/QNM", "--upcomming", "3"}, {"--from", "2025-01-01"}};
    // Every command line is run against each state of the data folder, and the row's name gives
    // both.
    for (const char *folder : {"file", "no file", "no folder"}) {
        for (const QStringList &args : commands)
            QTest::addRow("%s: %s", folder, qPrintable(args.join(' '))) << QString(folder) << args;
    }
}

void TestShell::noCommandCreatesOrChangesAFile()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, arguments);
    // The added record makes the list stop halfway, so that this case is covered together with the
    // good records.
    if (folder == "file")
        writeMessages(dataDir(), EveryKind + QList<QByteArray>{record("Mx", "stops the list")});
    else if (folder == "no file")
        QVERIFY(QDir().mkpath(dataDir()));

    // A running Quillday's lock does not stop the commands, and they leave it be.
    std::unique_ptr<QLockFile> lock;
    if (folder == "file") {
        // The lock file's folder may not exist yet. It is made here, before the snapshots, so that
        // it does not count as a change.
        QVERIFY(QDir().mkpath(QFileInfo(qd::lockFilePath(dataDir())).absolutePath()));
        lock = std::make_unique<QLockFile>(qd::lockFilePath(dataDir()));
        // Taken without waiting and held until the end of the test, as a running window would hold
        // it.
        QVERIFY(lock->tryLock(0));
    }

    const QStringList watched = {dataDir(), m_tmp->filePath("work"), m_tmp->filePath("config"), m_tmp->path()};
    QList<FolderSnapshot> before;
    // Taken as late as possible, after all files of the test and the lock are in place. From here
    // on any difference comes from the program.
    for (const QString &dir : watched)
        before << FolderSnapshot::take(dir);
    // Hidden entries are included, since a stray lock or settings file might well start with a
    // dot.
    auto entries = [this] { return QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    const QStringList entriesBefore = entries();
    const ShellResult r = shell()(arguments);
    QCOMPARE(entries(), entriesBefore);
    // The commands may succeed or fail by design, but another code would mean a crash or a failed
    // start.
    QVERIFY2(r.code >= 0 && r.code <= 2, r.err.constData());
    for (int i = 0; i < watched.size(); ++i)
        QVERIFY2(FolderSnapshot::take(watched[i]) == before[i],
                 qPrintable(watched[i] + ": " + FolderSnapshot::take(watched[i]).differencesFrom(before[i])));
    // A missing data folder must still be missing afterwards.
    QCOMPARE(QFileInfo::exists(dataDir()), folder != "no folder");
    QCOMPARE(QDir(m_tmp->filePath("config")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestShell::defaultFolderIsReadNotCreated()
{
    // Without QUILLDAY_DATA_DIR the folder is ~/.local/share/Quillday, here
    // under a home of the test's own.
    const QString home = m_tmp->filePath("home");
    QVERIFY(QDir().mkpath(home));
    ShellRun run = shell();
    run.dataDir.clear();
    // Changes the environment of the program only. XDG_DATA_HOME has to go because it takes
    // precedence over the folder under HOME.
    run.adjust = [home](QProcessEnvironment &env) {
        env.insert("HOME", home);
        env.remove("XDG_DATA_HOME");
    };
    const QString folder = home + "/.local/share/Quillday";
    const ShellResult missing = run({"--list"});
    QCOMPARE(missing.err, "quillday: Could not read " + folder.toUtf8() + "/QDMFile.Txt: No such file or directory\n");
    QCOMPARE(missing.code, 1);
    // The home is still empty after the failed read: not even .local has been made on the way.
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The same folder, now written by the test, shows that the path in the error message is also
    // the one that is read.
    writeMessages(folder, {record("N05/05/2025", "from the default folder")});
    const ShellResult found = run({"--list", "2025-05-05"});
    QCOMPARE(found.err, QByteArray());
    QCOMPARE(found.out, QByteArray("from the default folder\n"));
}

void TestShell::commandLinesOfTheWindowAreLeftToIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("slash options") << QStringList{"/P", "/qnm"};
    // Only the small letters -v and -h are commands; in capitals they are left to the window.
    QTest::newRow("single-dash options in another letter case") << QStringList{"-V", "-H"};
    // None of these is a word with two dashes and a name, which is what separates the shell's
    // options from the window's arguments. "-hv" is not read as two options, and "--" alone has no
    // name.
    QTest::newRow("other single-dash and slash arguments")
        << QStringList{"2025-01-01", "-x", "-list", "-from", "/list", "/--list", "-hv", "-", "--"};
    // The window's own option, wherever it stands.
    QTest::newRow("--data-dir") << QStringList{"--data-dir", "/some/folder"};
    QTest::newRow("--data-dir= between slash options") << QStringList{"/P", "--data-dir=/some/folder", "/QNM"};
    // The folder is whatever follows, so /P is not taken as a slash option here.
    QTest::newRow("--data-dir naming a folder like an option") << QStringList{"--data-dir", "/P"};
}

void TestShell::commandLinesOfTheWindowAreLeftToIt()
{
    QFETCH(QStringList, arguments);
    DirectRun run(dataDir());
    bool autostartRan = false;
    // Notes any call, so that the test can tell a line left to the window from one handed to
    // autostart.
    run.ctx.autostart = [&](const QStringList &, QTextStream &, QTextStream &) {
        autostartRan = true;
        return 0;
    };
    // No exit code at all, which is different from 0: the caller goes on to open the window.
    QCOMPARE(run(arguments), std::nullopt);
    QVERIFY(run.out.isEmpty() && run.err.isEmpty() && !autostartRan);
    QVERIFY(!QFileInfo::exists(dataDir()));
}

void TestShell::autostartGetsTheRestOfTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("rest");
    QTest::newRow("one argument") << QStringList{"--autostart", "on"} << QStringList{"on"};
    // Everything after --autostart is passed on untouched, even --list, which would be a command
    // elsewhere. What stood before it is dropped.
    QTest::newRow("after junk, with more options") << QStringList{"/P", "junk", "--autostart", "status", "--list", "x"}
                                                   << QStringList{"status", "--list", "x"};
    // The value after the equals sign becomes the first argument, so both spellings look the same
    // to the function.
    QTest::newRow("inline value") << QStringList{"--autostart=off"} << QStringList{"off"};
    QTest::newRow("nothing after it") << QStringList{"--autostart"} << QStringList{};
}

void TestShell::autostartGetsTheRestOfTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rest);
    DirectRun run(dataDir());
    QStringList got;
    // Stands in for the real function and keeps what it was given. Code 7 is none of the shell's
    // own, so it can only have come from here.
    run.ctx.autostart = [&](const QStringList &given, QTextStream &o, QTextStream &e) {
        got = given;
        o << "said on out";
        e << "said on err";
        return 7;
    };
    // The code is passed through unchanged, as are the two texts on their own streams.
    QCOMPARE(run(arguments), std::optional<int>(7));
    QCOMPARE(got, rest);
    QCOMPARE(run.out, QString("said on out"));
    QCOMPARE(run.err, QString("said on err"));
}

void TestShell::autostartMissingFromTheBuildSaysSo()
{
    // The context's autostart function is left unset, which is how a build without it looks to the
    // entry point.
    DirectRun without(dataDir());
    QCOMPARE(without({"--autostart", "on"}), std::optional<int>(1));
    QCOMPARE(without.err, QString("quillday: --autostart is not available in this build\n"));
    QVERIFY(without.out.isEmpty());
}

// The program's own --autostart: the entry it writes starts this very
// program, the data folder is not touched, and a failure names the file.
void TestShell::autostartThroughTheProgram()
{
    // One run object for all the calls, so that they share a configuration folder and each sees
    // what the one before it left.
    const ShellRun run = shell();
    const QString entry = QDir(run.configHome).filePath("autostart/org.quillday.Quillday.desktop");
    ShellResult r = run({"--autostart", "status"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("off\n"));
    r = run({"--autostart", "on"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.isEmpty() && r.err.isEmpty(), r.err.constData());
    const QByteArray written = readFile(entry);
    // The canonical path, with links resolved, because the entry has to start the very file that
    // was run.
    const QByteArray program = QFileInfo(QStringLiteral(QUILLDAY_BINARY)).canonicalFilePath().toUtf8();
    // The line feeds on both sides make sure that the whole line is compared and nothing follows
    // the two options.
    QVERIFY2(written.contains("\nExec=" + program + " /P /QNM\n"), written.constData());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("on\n"));
    QCOMPARE(run({"--autostart", "off"}).code, 0);
    // Switching it off removes the file instead of marking it as disabled.
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("off\n"));
    QVERIFY(!QFileInfo::exists(dataDir()));

    r = run({"--autostart", "maybe"});
    QCOMPARE(r.code, 2);
    // These errors carry the command's own usage line. The code is 2, as for the other wrong
    // command lines.
    QVERIFY(r.err.contains("Usage: quillday --autostart on|off|status"));
    r = run({"--autostart", "on", "twice"});
    QCOMPARE(r.code, 2);
    // A file where the autostart folder should be.
    QVERIFY(QDir(run.configHome).rmdir("autostart"));
    // With a plain file in the folder's place the entry cannot be written, whatever the
    // permissions are, so the failure also comes when the test runs as root.
    writeFile(QDir(run.configHome).filePath("autostart"), QByteArray());
    r = run({"--autostart", "on"});
    QCOMPARE(r.code, 1);
    // The message has to name the path and the system's reason.
    QVERIFY2(r.errLine().contains("autostart") && r.errLine().contains("Not a directory"), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

// No widget is made in this process: the program runs as a child, and the direct calls need
// nothing but text streams.
QD_TEST_MAIN(QCoreApplication, TestShell)
#include "tst_shell.moc"
