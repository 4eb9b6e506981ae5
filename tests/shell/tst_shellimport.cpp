// SPDX-License-Identifier: GPL-3.0-or-later
// `quillday --import-ics` on the real program: the events of an iCalendar
// file written after RFC 5545's recurrence examples become the records the
// dialog writes, every event no rule expresses is listed with its line and
// the part at fault, the message file is written once with every old line
// kept or not at all, nothing is written while a window runs on the folder,
// and an export imported again gives back the records it came from.
#include "Charset.h"
#include "Evaluate.h"
#include "IcsLines.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "Rule.h"
#include "ShellRun.h"

#include <QLockFile>
#include <QtTest>

using namespace qd::testing;

// Runs the real program with --import-ics in a temporary folder and compares its output, exit code
// and the bytes of the message file with what is written down here. Most tests feed it one
// calendar of examples: the expected records and refusals stand in two tables, and small helpers
// turn them into the exact text for standard output and standard error. Exit code 1 goes with a
// run that refused an event or failed, 0 with one that took everything, 2 with a wrong command
// line. Tests that expect no change take a snapshot of the folder before the run and compare it
// afterwards.
class TestShellImport : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void init();
    void importsWhatTheRulesExpress();
    void importingAgainAddsNothing();
    void dryRunChangesNothing();
    void everyLineOfTheFileIsKept();
    void nothingIsWrittenWhileAWindowRuns();
    void readsStandardInput();
    void aFileThatIsNoCalendarChangesNothing_data();
    void aFileThatIsNoCalendarChangesNothing();
    void refusedWhenTheFileWouldHoldTooMany();
    void aWriteThatFailsChangesNothing();
    void anExportImportedAgainGivesBackItsRecords_data();
    void anExportImportedAgainGivesBackItsRecords();
    void usageErrors_data();
    void usageErrors();

private:
};

namespace {

// TestShellIcs reads this same file. An event added to it needs a row in ExampleRecords or
// ExampleRefusals and a new ExampleEvents, and the counts written out in the tests (15, 14, 65535
// - 14) change with the number of records.
const QString Examples = QStringLiteral(SHELL_TEST_DATA "/rfc5545-examples.ics");

// The records the examples give, "|" for the separator.
const QList<QByteArray> ExampleRecords = {
    sepBytes("D|Daily for 10 occurrences|from=1997-09-02|until=1997-09-11"),
    // UNTIL 00:00 on the 24th, before the 9:00 of each occurrence.
    sepBytes("D|Daily until December 24, 1997|from=1997-09-02|until=1997-12-23"),
    sepBytes("D|Every other day - forever|every=2d|from=1997-09-02"),
    sepBytes("D|Every 10 days, 5 occurrences|every=10d|from=1997-09-02|until=1997-10-12"),
    sepBytes("M1|Every day in January, for 3 years|from=1998-01-01|until=2000-01-31"),
    sepBytes("WTue|Weekly for 10 occurrences|from=1997-09-02|until=1997-11-04"),
    sepBytes("WTue|Every other week - forever|every=2w|from=1997-09-02"),
    sepBytes("WFri|Monthly on the first Friday for 10 occurrences|from=1997-09-05|nth=1|until=1998-06-05"),
    sepBytes("WFri|The last Friday until June|from=1997-09-26|nth=last|until=1998-06-30"),
    sepBytes("D|Monthly on the 15th|every=1m|from=1997-09-15"),
    sepBytes("Y14/05/1986|Anna's birthday|from=1986-05-14|notice=7"),
    sepBytes("Y29/02/2000|Leap day every four years|every=4y|from=2000-02-29"),
    sepBytes("D|Holiday in the hills|from=1997-07-21|until=1997-07-24"),
    sepBytes("N03/09/1997|Dentist; bring the card, and pay|notice=3"),
    sepBytes("N12/09/1997|A long summary that a writer folds onto a second line, as RFC 5545 asks for lines longer "
             "than 75 octets"),
};

// Each refused event: its summary, the text that stands on the line named,
// and the reason after the part.
struct Refused {
    // Printed between double quotes in the expected message just as it stands here, so it must be
    // the summary with its escapes already resolved.
    const char *summary;
    // Used to find the line number and not printed. It must occur on exactly one line of the file,
    // or lineHolding ends the run, which is why some rows hold more than the bare part:
    // FREQ=MONTHLY;INTERVAL=2;BYDAY=TU where BYDAY=TU alone would also match the line with
    // BYDAY=TU,TH.
    const char *lineHolds;
    // Starts with the part at fault as the program prints it, which can differ from the file's own
    // spelling: the line holds INTERVAL=2 before BYDAY=TU, the message says BYDAY=TU;INTERVAL=2.
    const char *reason;
};
// The order of the rows matters: expectedRefusals joins them in this order, and the tests compare
// the result with the whole of standard error.
const Refused ExampleRefusals[] = {
    {"Every day in January, for 3 years, by weekdays", "BYDAY=SU,MO,TU,WE,TH,FR,SA",
     "BYDAY=SU,MO,TU,WE,TH,FR,SA: no rule of Quillday's picks a weekday of a year"},
    {"Weekly on Tuesday and Thursday for five weeks", "BYDAY=TU,TH", "BYDAY=TU,TH: more than one weekday; a message repeats on one"},
    {"Every other month on the first and last Sunday", "BYDAY=1SU,-1SU",
     "BYDAY=1SU,-1SU: more than one weekday; a message repeats on one"},
    {"Monthly on the second-to-last Monday for 6 months", "BYDAY=-2MO",
     "BYDAY=-2MO: Quillday counts the 1st to the 4th and the last weekday of a month"},
    {"Monthly on the fifth Friday, where a month has one", "BYDAY=5FR",
     "BYDAY=5FR: Quillday counts the 1st to the 4th and the last weekday of a month"},
    {"Monthly on the third-to-the-last day", "BYMONTHDAY=-3", "BYMONTHDAY=-3: Quillday counts the days of a month from its first"},
    {"Monthly on the 2nd and 15th", "BYMONTHDAY=2,15", "BYMONTHDAY=2,15: more than one day of the month"},
    {"Every Tuesday, every other month", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
     "BYDAY=TU;INTERVAL=2: no rule of Quillday's repeats every weekday of every few months"},
    {"Yearly in June and July for 10 occurrences", "BYMONTH=6,7", "BYMONTH=6,7: more than one month"},
    {"Every third year on the 1st, 100th and 200th day", "BYYEARDAY",
     "BYYEARDAY=1,100,200: no rule of Quillday's counts the days of a year"},
    {"Every 20th Monday of the year", "BYDAY=20MO", "BYDAY=20MO: no rule of Quillday's picks a weekday of a year"},
    {"Monday of week number 20", "BYWEEKNO", "BYWEEKNO=20: no rule of Quillday's counts the weeks of a year"},
    {"Every Friday the 13th", "BYMONTHDAY=13",
     "BYDAY=FR;BYMONTHDAY=13: no rule of Quillday's asks for a weekday and a day of the month at once"},
    {"Weekly but for one date", "EXDATE", "EXDATE: Quillday's rules have no exceptions"},
    {"The third instance of Tuesday, Wednesday or Thursday", "BYSETPOS",
     "BYSETPOS=3: no rule of Quillday's picks an occurrence by its place in a set"},
    {"Every 3 hours from 9:00 AM to 5:00 PM", "FREQ=HOURLY", "FREQ=HOURLY: Quillday's rules repeat on days, at most once a day"},
    {"An alarm at a set time", "TRIGGER;VALUE=DATE-TIME",
     "TRIGGER:19970905T090000Z: an alarm at a set time; Quillday gives notice days before each date"},
    {"An alarm six weeks ahead", "TRIGGER:-P6W", "TRIGGER:-P6W: an alarm 42 days ahead; a notice is 1 to 31 days"},
    {"\u03a9 is not in the file's character set", "SUMMARY:\u03a9",
     "SUMMARY: The character \"\u03a9\" cannot be stored: the file's character set (Windows-1252) does not hold it"},
    {"A cancelled meeting", "STATUS:CANCELLED", "STATUS:CANCELLED: the event is cancelled"},
};
// The 15 rows of ExampleRecords and the 20 of ExampleRefusals together. It is the second number in
// the closing line, "20 of 35 events cannot be imported".
constexpr int ExampleEvents = 35;

// The line of the file that holds text, from 1.
int lineHolding(const QString &path, const QByteArray &text)
{
    // Splitting at the line feed counts physical lines, so a folded line counts once for each of
    // its pieces; the CR stays at the end of each piece and does not disturb the search.
    const QList<QByteArray> lines = readFile(path).split('\n');
    // 0 can stand for "not found yet" because the numbers stored start at 1: a match at index 0
    // gives 1.
    int found = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text)) {
            // A second match would make the expected line number a matter of chance, so the run
            // stops here and the row in ExampleRefusals needs a longer text.
            if (found)
                qFatal("'%s' stands on more than one line", text.constData());
            found = i + 1;
        }
    }
    if (!found)
        qFatal("'%s' stands on no line", text.constData());
    return found;
}

// Builds the whole of standard error for an import of the examples: one line for each refused
// event, then the line with the totals. path is the file searched for line numbers and shownPath
// the name printed; they differ when the program reads standard input, which has no path to show.
QByteArray expectedRefusals(const QString &path, const QString &shownPath)
{
    QByteArray out;
    for (const Refused &r : ExampleRefusals)
        out += "quillday: " + shownPath.toUtf8() + ':' + QByteArray::number(lineHolding(path, r.lineHolds)) + ": \"" +
               r.summary + "\": " + r.reason + '\n';
    out += "quillday: " + QByteArray::number(std::size(ExampleRefusals)) + " of " + QByteArray::number(ExampleEvents) +
           " events cannot be imported, for the reasons above\n";
    return out;
}

// Builds the program's list of records: the heading, then each record indented by two blanks in
// the form displayLine gives it. The dates take the forms of the C locale, so this fits only runs
// in that locale. A record for which displayLine gives no value would leave a line of two blanks,
// which then shows up as a difference.
QByteArray listOf(const QByteArray &heading, const QList<QByteArray> &records)
{
    const qd::DateForms forms = qd::DateForms::fromLocale(QLocale::c());
    QByteArray out = heading;
    for (const QByteArray &r : records)
        out += "  " + qd::displayLine(QByteArrayView(r), forms).value_or(QString()).toUtf8() + '\n';
    return out;
}

} // namespace

// Qt Test calls this before each test function and each row of its data, so the folders are set up
// anew and no test depends on what an earlier one wrote.
void TestShellImport::init()
{
    QVERIFY(startCase());
}

void TestShellImport::importsWhatTheRulesExpress()
{
    const ShellResult r = shell()({"--import-ics", Examples});
    QCOMPARE(r.err, expectedRefusals(Examples, Examples));
    // The 20 refused events make the exit code 1 although the 15 others are added and written: the
    // code tells a script that something was left out, not that nothing was done.
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, listOf("Added 15 messages to " + messageFile().toUtf8() + ":\n", ExampleRecords));
    // The folder did not exist: it is made, with the message file alone.
    QCOMPARE(readFile(messageFile()), linesOf(ExampleRecords));
    // Hidden entries are asked for too, so a lock or a temporary file left in the folder would
    // fail the comparison.
    QCOMPARE(QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"QDMFile.Txt"});
}

void TestShellImport::importingAgainAddsNothing()
{
    QVERIFY(QDir().mkpath(dataDir()));
    // One example is in the file beforehand, next to a record of the user's own. The import must
    // recognise it by its content and add the 14 others.
    writeFile(messageFile(), linesOf({sepBytes("D|mine"), ExampleRecords[3]}));
    ShellResult r = shell()({"--import-ics", Examples});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.startsWith("Added 14 messages to "), r.out.constData());
    QVERIFY2(r.out.endsWith("1 event is in the message file already: not added again\n"), r.out.constData());
    // The expected order: the old records stay in front where they were, and the new ones follow
    // in the order of the calendar, without the one already there.
    QList<QByteArray> all = {sepBytes("D|mine"), ExampleRecords[3]};
    for (const QByteArray &e : ExampleRecords) {
        if (e != ExampleRecords[3])
            all << e;
    }
    QCOMPARE(readFile(messageFile()), linesOf(all));

    // The second run finds all 15 in the file. The exit code is still 1 because of the refused
    // events, and the folder must be the same as before the run.
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    r = shell()({"--import-ics", Examples});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, "Added nothing to " + messageFile().toUtf8() + "\n15 events are in the message file already: not added again\n");
    QCOMPARE(FolderSnapshot::take(dataDir()), before);
}

void TestShellImport::dryRunChangesNothing()
{
    // The first pass has no data folder, the second has one with a message in it. That message is
    // none of the examples, so both passes must announce the same 15 additions.
    for (const bool withFile : {false, true}) {
        if (withFile)
            writeMessages(dataDir(), {record("D", "mine")});
        // Taken of the whole temporary folder rather than the data folder: in the first pass the
        // data folder does not exist, and a dry run that created it would be noticed here.
        const FolderSnapshot before = FolderSnapshot::take(m_tmp->path());
        // The flag before the command as well as after it.
        const ShellResult r = withFile ? shell()({"--dry-run", "--import-ics", Examples}) : shell()({"--import-ics", Examples, "--dry-run"});
        QCOMPARE(r.err, expectedRefusals(Examples, Examples));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, listOf("Would add 15 messages to " + messageFile().toUtf8() + ":\n", ExampleRecords));
        QCOMPARE(QFileInfo::exists(dataDir()), withFile);
        QCOMPARE(FolderSnapshot::take(m_tmp->path()), before);
    }
}

// The lines kept as they are: an LF inside a line, fields of no tag, an
// unknown kind, an empty line, and what follows a Ctrl-Z; a last line
// without its line end gets one, as every save gives it.
void TestShellImport::everyLineOfTheFileIsKept()
{
    QVERIFY(QDir().mkpath(dataDir()));
    // The last record deliberately has no CR LF. The Ctrl-Z follows it at once, so the new record
    // must go between the two, with a line end put in before it.
    const QByteArray old = sepBytes("D|a\nline feed|colour=green\r\nQ|unknown\r\n\r\nN05/01/2027|\x80\xe9|nth=5");
    // The literal is in two pieces because a hex escape takes as many hex digits as follow:
    // written as one, the "af" of "after" would become part of the escape.
    const QByteArray tail = "\x1a" "after the end\r\n";
    writeFile(messageFile(), old + tail);
    const QString ics = m_tmp->filePath("work/one.ics");
    // 12 January 2027 is the second Tuesday of its month (the first is the 5th), so DTSTART and
    // BYDAY=2TU agree and give WTue with from=2027-01-12 and nth=2. Nothing is refused, hence exit
    // code 0 below.
    writeFile(ics, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270112\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU\r\n"
                   "SUMMARY:Team\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const ShellResult r = shell()({"--import-ics", ics});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // Compared byte for byte: the old bytes, the line end they lacked, the new record with its
    // own, and then the Ctrl-Z with what follows it. A record placed after the Ctrl-Z would fail
    // here.
    QCOMPARE(readFile(messageFile()), old + "\r\n" + sepBytes("WTue|Team|from=2027-01-12|nth=2") + "\r\n" + tail);
}

void TestShellImport::nothingIsWrittenWhileAWindowRuns()
{
    writeMessages(dataDir(), {record("D", "mine")});
    // The lock a window holds for its whole run, held by this test.
    auto window = std::make_unique<qd::DataFolderLock>(dataDir());
    QCOMPARE(window->take(), qd::InstanceLock::Taken);
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    const ShellResult r = shell()({"--import-ics", Examples});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    // The whole of standard error is this one line: the run stops at the lock and does not list
    // the refused events as well.
    QCOMPARE(r.err, "quillday: Quillday is running on " + dataDir().toUtf8() + "; quit it, then import again. Nothing was imported\n");
    QVERIFY2(FolderSnapshot::take(dataDir()) == before, qPrintable(FolderSnapshot::take(dataDir()).differencesFrom(before)));
    // Looking costs the window nothing.
    QCOMPARE(shell()({"--import-ics", Examples, "--dry-run"}).code, 1);
    // A dry run is allowed beside a window. Its exit code 1 is the one the examples' refused
    // events give without a window too; that it leaves the folder and the lock alone is shown by
    // this snapshot.
    QVERIFY2(FolderSnapshot::take(dataDir()) == before, qPrintable(FolderSnapshot::take(dataDir()).differencesFrom(before)));
    window.reset();

    // The lock of a run that ended without taking it away holds nothing: a
    // process id of this machine that no process has.
    const QString lockPath = qd::lockFilePath(dataDir());
    QVERIFY(!lockPath.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(lockPath).absolutePath()));
    // Process id, program name and host name, one to a line. The host must be this machine's own,
    // since a process id can be looked up only on the machine it belongs to; 999999999 is above
    // the highest id Linux gives out, so no process can have it.
    writeFile(lockPath, "999999999\nquillday\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    const ShellResult after = shell()({"--import-ics", Examples});
    QCOMPARE(after.code, 1);
    // The import has gone past the stale lock: the old message comes first and the 15 examples
    // after it. Exit code 1 again stands for the refused events.
    QCOMPARE(readFile(messageFile()), linesOf(QList<QByteArray>{record("D", "mine")} + ExampleRecords));
    QVERIFY2(!QFile::exists(lockPath), "the import leaves no lock behind");
}

void TestShellImport::readsStandardInput()
{
    ShellRun run = shell();
    // The shell takes the program as $0 and its arguments as "$@", opens the file as standard
    // input and is then replaced by the program through exec, so the exit code seen is the
    // program's own. The path travels in the environment, which spares the script any quoting of
    // it.
    run.prefix = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$QUILLDAY_TEST_INPUT\""};
    run.adjust = [](QProcessEnvironment &env) { env.insert("QUILLDAY_TEST_INPUT", Examples); };
    const ShellResult r = run({"--import-ics", "-"});
    // The line numbers still come from the file itself; only the name in front of them changes to
    // "standard input".
    QCOMPARE(r.err, expectedRefusals(Examples, QStringLiteral("standard input")));
    QCOMPARE(r.code, 1);
    QCOMPARE(readFile(messageFile()), linesOf(ExampleRecords));
}

void TestShellImport::aFileThatIsNoCalendarChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file at all
    QTest::addColumn<QByteArray>("cause");
    QTest::newRow("no calendar") << QByteArray("BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n")
                                 << QByteArray(": no iCalendar data (BEGIN:VCALENDAR) in it");
    QTest::newRow("empty") << QByteArray() << QByteArray(": no iCalendar data (BEGIN:VCALENDAR) in it");
    // The length is given because the first byte is a NUL: without it the text would end there and
    // this row would be the same as "empty".
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff", 4) << QByteArray(": no iCalendar data (BEGIN:VCALENDAR) in it");
    // The empty cause marks a message whose wording is not fixed here: the test then asks only
    // that it starts with the program's name and contains the path.
    QTest::newRow("missing") << QByteArray("<missing>") << QByteArray();
}

void TestShellImport::aFileThatIsNoCalendarChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, cause);
    writeMessages(dataDir(), {record("D", "mine")});
    const QString ics = m_tmp->filePath("work/in.ics");
    if (content != "<missing>")
        writeFile(ics, content);
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    const ShellResult r = shell()({"--import-ics", ics});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    if (!cause.isEmpty())
        QCOMPARE(r.err, "quillday: " + ics.toUtf8() + cause + '\n');
    else
        QVERIFY2(r.err.startsWith("quillday: ") && r.err.contains(ics.toUtf8()), r.err.constData());
    QCOMPARE(FolderSnapshot::take(dataDir()), before);
}

void TestShellImport::refusedWhenTheFileWouldHoldTooMany()
{
    QVERIFY(QDir().mkpath(dataDir()));
    // 65521 records are in the file, and 15 more would make 65536, one above the limit. With one
    // record fewer the import would fit exactly, so this checks the edge itself, and that it is
    // all or nothing rather than the first 14.
    writeFile(messageFile(), dailyRecords(65535 - 14));
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    const ShellResult r = shell()({"--import-ics", Examples});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, "quillday: The message file would hold 65536 messages, more than the 65535 it can hold. Nothing was imported\n");
    QCOMPARE(FolderSnapshot::take(dataDir()), before);
}

// The disk takes no file larger than 512 bytes (as a full one would take no
// more): the save fails, says so, and leaves the old file whole.
void TestShellImport::aWriteThatFailsChangesNothing()
{
    writeMessages(dataDir(), {record("D", "mine"), record("N05/01/2027", "Dentist")});
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    ShellRun run = shell();
    // ulimit -f counts blocks of 512 bytes. A write beyond the limit raises SIGXFSZ, which would
    // kill the program before it could report anything; the empty trap has the signal ignored,
    // exec keeps it ignored, and the write then fails with an error the program can handle. The
    // two old records fit within the limit, and the file with the 15 new ones does not.
    run.prefix = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    const ShellResult r = run({"--import-ics", Examples});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.startsWith("quillday: ") && r.err.contains("QDMFile.Txt"), r.err.constData());
    QVERIFY2(!r.err.contains("Added"), r.err.constData());
    QVERIFY2(FolderSnapshot::take(dataDir()) == before, qPrintable(FolderSnapshot::take(dataDir()).differencesFrom(before)));
    // Besides the old file being intact, no half-written temporary file may stay behind, hidden or
    // not.
    QCOMPARE(QDir(dataDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"QDMFile.Txt"});
}

void TestShellImport::anExportImportedAgainGivesBackItsRecords_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("from"); // the export's --from; empty: its default
    QTest::newRow("C, from 2026") << "C.UTF-8" << "2026-01-01";
    QTest::newRow("C, the default start") << "C.UTF-8" << QString();
    // The export starts on 1 June 2027, after the start of many of the rules. They must come back
    // with their own from= dates all the same. The earliest until= among the records is 14 July
    // 2027, so none has ended by then and the export leaves none out.
    QTest::newRow("German") << "de_DE.UTF-8" << "2027-06-01";
}

// Every kind with every field the dialog writes, as recordFor writes them.
void TestShellImport::anExportImportedAgainGivesBackItsRecords()
{
    QFETCH(QString, locale);
    QFETCH(QString, from);
    using qd::EveryUnit;
    using qd::RuleExtras;
    using qd::RuleKind;
    // The records are written with the date forms of the locale the program runs in. QLocale gets
    // the name without its encoding: "de_DE.UTF-8" becomes "de_DE".
    const qd::DateForms forms = qd::DateForms::fromLocale(QLocale(locale.section('.', 0, 0)));
    auto iso = [](const char *t) { return QDate::fromString(QLatin1StringView(t), Qt::ISODate); };
    // Starts from a RuleExtras with its default values and lets the caller set a few fields, so
    // that a row of the table names just the fields it is about.
    auto extras = [](auto &&set) {
        RuleExtras e;
        set(e);
        return e;
    };
    struct Choice {
        RuleKind kind;
        // An ISO date whatever the locale of the row. For a weekly rule it stands for the weekday:
        // 2027-01-05 is a Tuesday, 2027-01-01 a Friday.
        const char *date;
        QString text;
        RuleExtras extras;
    };
    // Some dates sit on an edge on purpose: the 4th Friday ends on 24 December 2027, itself a 4th
    // Friday, and "every other Monday" counts from a Tuesday. The last row repeats an earlier one
    // and must come back as a second record: two equal events in one calendar are both added,
    // while an event whose record is already in the file is not.
    const Choice choices[] = {
        {RuleKind::Once, "2027-01-05", "Dentist", {}},
        {RuleKind::Once, "2030-02-28", "with notice; a comma, a \\", extras([](RuleExtras &e) { e.notice = 3; })},
        {RuleKind::Daily, "2027-01-05", "every day", {}},
        {RuleKind::Daily, "2027-01-05", "every ten days", extras([&](RuleExtras &e) { e.every = 10; e.unit = EveryUnit::Days; e.from = iso("2026-12-25"); })},
        {RuleKind::Daily, "2027-01-05", "monthly on the 31st", extras([&](RuleExtras &e) { e.every = 1; e.unit = EveryUnit::Months; e.from = iso("2027-01-31"); })},
        {RuleKind::Daily, "2027-01-05", "quarterly to 2030", extras([&](RuleExtras &e) { e.every = 3; e.unit = EveryUnit::Months; e.from = iso("2024-02-29"); e.until = iso("2030-12-31"); })},
        {RuleKind::Daily, "2027-01-05", "a fortnight", extras([&](RuleExtras &e) { e.from = iso("2027-07-01"); e.until = iso("2027-07-14"); })},
        {RuleKind::Weekly, "2027-01-05", "Tuesdays", {}},
        {RuleKind::Weekly, "2027-01-05", "2nd Tuesday", extras([](RuleExtras &e) { e.nth = 2; })},
        {RuleKind::Weekly, "2027-01-01", "last Friday, notice", extras([](RuleExtras &e) { e.nth = qd::LastWeekOfMonth; e.notice = 2; })},
        {RuleKind::Weekly, "2027-01-04", "every other Monday", extras([&](RuleExtras &e) { e.every = 2; e.unit = EveryUnit::Weeks; e.from = iso("2027-01-05"); })},
        {RuleKind::Weekly, "2027-01-05", "2nd Tuesday every other month", extras([&](RuleExtras &e) { e.nth = 2; e.every = 2; e.unit = EveryUnit::Months; e.from = iso("2027-01-20"); })},
        {RuleKind::Weekly, "2027-01-06", "Wednesdays until June", extras([&](RuleExtras &e) { e.until = iso("2028-06-30"); })},
        {RuleKind::Weekly, "2027-01-07", "1st Thursday", extras([](RuleExtras &e) { e.nth = 1; })},
        {RuleKind::Weekly, "2027-01-20", "3rd Wednesday, notice", extras([](RuleExtras &e) { e.nth = 3; e.notice = 7; })},
        {RuleKind::Weekly, "2027-01-22", "4th Friday until its last", extras([&](RuleExtras &e) { e.nth = 4; e.until = iso("2027-12-24"); })},
        {RuleKind::Weekly, "2027-01-28", "last Thursday every 3 months", extras([&](RuleExtras &e) { e.nth = qd::LastWeekOfMonth; e.every = 3; e.unit = EveryUnit::Months; e.from = iso("2027-01-01"); })},
        {RuleKind::Weekly, "2027-01-02", "every third Saturday to the year's end", extras([&](RuleExtras &e) { e.every = 3; e.unit = EveryUnit::Weeks; e.from = iso("2027-01-02"); e.until = iso("2027-12-31"); e.notice = 1; })},
        {RuleKind::Daily, "2027-01-05", "every 9 days, notice, until", extras([&](RuleExtras &e) { e.every = 9; e.unit = EveryUnit::Days; e.from = iso("2027-01-01"); e.until = iso("2028-02-29"); e.notice = 4; })},
        {RuleKind::Daily, "2027-01-05", "every 5 months on the 30th", extras([&](RuleExtras &e) { e.every = 5; e.unit = EveryUnit::Months; e.from = iso("2027-01-30"); })},
        {RuleKind::Yearly, "2028-08-20", "Ben's birthday", extras([](RuleExtras &e) { e.since = 2028; })},
        {RuleKind::Monthly, "2027-02-01", "February", {}},
        {RuleKind::Monthly, "2027-12-01", "December from 2024", extras([&](RuleExtras &e) { e.from = iso("2024-12-10"); e.notice = 31; })},
        {RuleKind::Yearly, "2024-02-29", "leap day", {}},
        {RuleKind::Yearly, "1986-05-14", "Anna's birthday", extras([](RuleExtras &e) { e.since = 1986; e.notice = 3; })},
        {RuleKind::Yearly, "2026-12-31", "every other 31 December", extras([&](RuleExtras &e) { e.every = 2; e.unit = EveryUnit::Years; e.from = iso("2026-01-01"); e.until = iso("2036-12-31"); })},
        {RuleKind::Yearly, "2000-02-29", "leap day every 3 years", extras([&](RuleExtras &e) { e.every = 3; e.unit = EveryUnit::Years; e.from = iso("2000-01-01"); })},
        {RuleKind::Daily, "2027-01-05", QStringLiteral("caf\u00e9 \u20ac, a tab\tthere"), {}},
        {RuleKind::Daily, "2027-01-05", "every day", {}}, // the same record twice
    };
    QList<QByteArray> records;
    for (const Choice &c : choices)
        records << qd::encodeText(qd::recordFor({c.kind, iso(c.date), c.text}, forms, c.extras));

    ShellRun run = shell();
    run.locale = locale;
    writeMessages(dataDir(), records);
    const QString ics = m_tmp->filePath("work/export.ics");
    const ShellResult exported = run(QStringList{"--export-ics", ics} + (from.isEmpty() ? QStringList() : QStringList{"--from", from}));
    QCOMPARE(exported.err, QByteArray());
    QCOMPARE(exported.code, 0);

    // Imported into a folder of its own. In the first folder the records would be found in the
    // message file already, and nothing would be added.
    run.dataDir = m_tmp->filePath("again");
    const ShellResult imported = run({"--import-ics", ics});
    QCOMPARE(imported.err, QByteArray());
    QCOMPARE(imported.code, 0);
    // Equal bytes mean equal order, equal fields and the repeated record in its place, not just
    // rules that fall on the same dates.
    QCOMPARE(readFile(QDir(run.dataDir).filePath("QDMFile.Txt")), linesOf(records));
}

void TestShellImport::usageErrors_data()
{
    // Rows with the flag before the command stand beside rows with it after, because the two are
    // reported differently: "goes with --import-ics" in front of another command, "unknown option"
    // behind one.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("cause");
    QTest::newRow("no file") << QStringList{"--import-ics"} << QByteArray("--import-ics needs a file name, or - for standard input");
    QTest::newRow("two files") << QStringList{"--import-ics", "a.ics", "b.ics"} << QByteArray("unexpected argument 'b.ics' after --import-ics");
    QTest::newRow("a value for the flag") << QStringList{"--import-ics", "a.ics", "--dry-run=yes"} << QByteArray("--dry-run takes no value");
    QTest::newRow("the flag twice") << QStringList{"--dry-run", "--import-ics", "a.ics", "--dry-run"} << QByteArray("--dry-run is given twice");
    QTest::newRow("the flag with another command") << QStringList{"--list", "--dry-run"} << QByteArray("unknown option '--dry-run' after --list");
    QTest::newRow("the flag before another command") << QStringList{"--dry-run", "--upcoming", "3"}
                                                     << QByteArray("--dry-run goes with --import-ics, not with --upcoming");
    QTest::newRow("the flag alone") << QStringList{"--dry-run"} << QByteArray("--dry-run goes with --import-ics");
    QTest::newRow("--from with the import") << QStringList{"--import-ics", "a.ics", "--from", "2025-01-01"}
                                            << QByteArray("unknown option '--from' after --import-ics");
}

void TestShellImport::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, cause);
    // No row creates a.ics or b.ics. The command line must be judged before any file is opened; a
    // missing file would give exit code 1 and another message instead of the 2 expected here.
    writeMessages(dataDir(), {record("D", "mine")});
    const FolderSnapshot before = FolderSnapshot::take(m_tmp->path());
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, "quillday: " + cause + "\nTry 'quillday --help' for more information.\n");
    QCOMPARE(FolderSnapshot::take(m_tmp->path()), before);
}

QD_TEST_MAIN(QCoreApplication, TestShellImport)
#include "tst_shellimport.moc"
