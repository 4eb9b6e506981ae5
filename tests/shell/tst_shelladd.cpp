// SPDX-License-Identifier: GPL-3.0-or-later
// quillday --add RULE TEXT on the real program: for each kind of rule, and
// the richer rules' settings, the message file gets exactly the record the
// message dialog writes for the same choice (recordFor, from the same
// table), the output is its display line; the dialog's refusals, a disk
// that takes no more, a file another program changes meanwhile, and a
// window running on the folder.
#include "Charset.h"
#include "Dates.h"
#include "Evaluate.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "Rule.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd::testing;
using qd::EveryUnit;
using qd::RuleExtras;
using qd::RuleKind;

// Runs the program as a child process on message files prepared by each test, then compares exit
// code, both output streams and the bytes left in the folder. Qt Test calls init() before every
// test function and every table row, so no row sees what another one wrote. Expected records come
// either from qd::recordFor, given the choice listed in the row, or from literal bytes built with
// rec(). The two metatype declarations let RuleKind and RuleExtras travel through the table
// columns to QFETCH.
Q_DECLARE_METATYPE(qd::RuleKind)
Q_DECLARE_METATYPE(qd::RuleExtras)

class TestShellAdd : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table for the slot of the same
    // name without the suffix, so the two must be renamed together.
    void init();
    void writesWhatTheDialogWrites_data();
    void writesWhatTheDialogWrites();
    void refusals_data();
    void refusals();
    void aFullFileIsRefusedInTheDialogsWords();
    void aMissingFileIsMadeWithTheMessageAlone();
    void filesOfEveryShapeGetTheMessageAfterTheirLines_data();
    void filesOfEveryShapeGetTheMessageAfterTheirLines();
    void aDiskThatTakesNoMoreChangesNothing();
    void addsToWhatAnotherProgramJustWrote();
    void addsRunningAtOnceLoseNoLine();
    void addsWhileAWindowRunsOnTheFolder();

private:
};

namespace {

// The encoding is cut off before QLocale sees the name: "de_DE.UTF-8" becomes "de_DE" and
// "C.UTF-8" becomes "C". The full name goes to the child process, so both sides work with the same
// date forms.
qd::DateForms formsOf(const QString &locale) { return qd::DateForms::fromLocale(QLocale(locale.section('.', 0, 0))); }

// The lines a file starts with: CR LF and CR line ends, as editors leave
// them; and the same lines as the window writes them back with a message
// added, each with CR LF.
const QByteArray Before = rec("D", "every day") + sepBytes("WMon|Gym") + "\r" + rec("N05/01/2027", "Dentist");
// Adding a message rewrites the earlier lines too: the lone CR after the Gym record becomes CR LF.
// A test that expects Before plus the new record would therefore fail; the result has to be
// compared with this form.
const QByteArray BeforeAsWritten = rec("D", "every day") + rec("WMon", "Gym") + rec("N05/01/2027", "Dentist");

// The defaults mean "setting not given": zero, EveryUnit::None or an invalid date. Arguments are
// positional, so a row that wants only the later ones has to pass the earlier defaults: extras(0,
// EveryUnit::None, {}, {}, 2, 1) is the 2nd week with one day's notice.
RuleExtras extras(int every = 0, EveryUnit unit = EveryUnit::None, QDate from = {}, QDate until = {}, int nth = 0,
                  int notice = 0, int since = 0)
{
    RuleExtras e;
    e.every = every;
    e.unit = unit;
    e.from = from;
    e.until = until;
    e.nth = nth;
    e.notice = notice;
    e.since = since;
    return e;
}

} // namespace

// When this check fails, Qt Test skips the test body, so no test runs on folders that were not set
// up.
void TestShellAdd::init()
{
    QVERIFY(startCase({"config", "work", "data"}));
}

void TestShellAdd::writesWhatTheDialogWrites_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("rule"); // the arguments but the text
    // The dialog's choice for the same: the recurrence button, the date of
    // its calendar, and the richer rules' options; fromToday: from= is the
    // day of the test.
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<RuleExtras>("extras");
    QTest::addColumn<bool>("fromToday");

    // These dates only supply a weekday: "monday" on the command line carries no date, so the
    // expected record can depend on nothing else of 2027-01-04.
    const QDate monday = iso("2027-01-04"), tuesday = iso("2027-01-05"), friday = iso("2027-01-08");
    for (const QString locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        // The short tag keeps row names distinct, since the loop adds the same rows once for each
        // locale.
        const char *l = locale == "C.UTF-8" ? "C" : "de";
        auto row = [&](const char *name, const QStringList &rule, RuleKind kind, QDate date, RuleExtras e = {},
                       bool fromToday = false) {
            QTest::addRow("%s, %s", l, name) << locale << rule << kind << date << e << fromToday;
        };
        row("one date, yyyy-MM-dd", {"2027-03-05"}, RuleKind::Once, iso("2027-03-05"));
        // The same day in the locale's own form has to give the same record as the yyyy-MM-dd row
        // above.
        row("one date as the window writes it", {formsOf(locale).dateText(iso("2027-03-05"))}, RuleKind::Once,
            iso("2027-03-05"));
        // The command gives no date here, so 2027-01-01 is only a filler for the table column. The
        // first of March in the month row likewise serves for its month alone.
        row("daily", {"daily"}, RuleKind::Daily, iso("2027-01-01"));
        row("Daily", {"Daily"}, RuleKind::Daily, iso("2027-01-01"));
        // The English names are tried under the German locale as well, so a local name is accepted
        // in addition to the English one, not in its place.
        row("a weekday in English", {"monday"}, RuleKind::Weekly, monday);
        row("a short weekday in English", {"Fri"}, RuleKind::Weekly, friday);
        row("a month in English", {"march"}, RuleKind::Monthly, iso("2027-03-01"));
        row("yearly and a date", {"yearly", "1986-05-14"}, RuleKind::Yearly, iso("1986-05-14"));
        row("yearly DATE in one argument", {"yearly 1986-05-14"}, RuleKind::Yearly, iso("1986-05-14"));
        // 2027-01-05 is a Tuesday although the rule is Monday: the start date is expected in the
        // record just as it was given, not moved to a Monday.
        row("every other Monday", {"monday", "--every", "2w", "--from", "2027-01-05"}, RuleKind::Weekly, monday,
            extras(2, EveryUnit::Weeks, iso("2027-01-05")));
        // With a date as RULE, that date is also where the count starts, and the unit decides the
        // kind: days and months give Daily, weeks give Weekly on the date's weekday, years give
        // Yearly.
        row("every ten days from a date", {"2026-12-25", "--every", "10d"}, RuleKind::Daily, iso("2026-12-25"),
            extras(10, EveryUnit::Days, iso("2026-12-25")));
        row("every month on the day of a date", {"2027-01-31", "--every", "1m"}, RuleKind::Daily, iso("2027-01-31"),
            extras(1, EveryUnit::Months, iso("2027-01-31")));
        // Also covers the option and its value joined by an equals sign in one argument.
        row("every three weeks from a date", {"2027-01-05", "--every=3w"}, RuleKind::Weekly, tuesday,
            extras(3, EveryUnit::Weeks, tuesday));
        row("every other year from a date", {"2027-02-28", "--every", "2y"}, RuleKind::Yearly, iso("2027-02-28"),
            extras(2, EveryUnit::Years, iso("2027-02-28")));
        row("the 2nd Tuesday, a day's notice", {"tuesday", "--nth", "2", "--notice", "1"}, RuleKind::Weekly, tuesday,
            extras(0, EveryUnit::None, {}, {}, 2, 1));
        // The word "last" is stored as qd::LastWeekOfMonth, not as a week number from 1 to 4.
        row("the last Friday until June", {"friday", "--nth", "last", "--until", "2027-06-30"}, RuleKind::Weekly, friday,
            extras(0, EveryUnit::None, {}, iso("2027-06-30"), qd::LastWeekOfMonth));
        row("a counted anniversary", {"yearly", "1986-05-14", "--since", "1986", "--notice", "2"}, RuleKind::Yearly,
            iso("1986-05-14"), extras(0, EveryUnit::None, {}, {}, 0, 2, 1986));
        // Without --from the count starts on the day of the run. The table leaves that date unset,
        // and the test fills it in for each attempt, because the day may change after the table
        // was built.
        row("every three days from today", {"daily", "--every", "3d"}, RuleKind::Daily, iso("2027-01-01"),
            extras(3, EveryUnit::Days), true);
        // DATA is replaced by the real data folder in the test body. The RULE must be the last
        // entry of such a row and must not occur earlier in it, because the test looks it up by
        // value to place --add in front of it.
        row("settings before the command", {"--notice", "3", "--data-dir", "DATA", "2027-03-05"}, RuleKind::Once,
            iso("2027-03-05"), extras(0, EveryUnit::None, {}, {}, 0, 3));
    }
    // Local names are tried only under the German locale, so these rows stand outside the loop.
    QTest::addRow("de, a weekday in German") << "de_DE.UTF-8" << QStringList{"Dienstag"} << RuleKind::Weekly << tuesday
                                             << RuleExtras() << false;
    QTest::addRow("de, a short weekday in German") << "de_DE.UTF-8" << QStringList{"Fr."} << RuleKind::Weekly << friday
                                                   << RuleExtras() << false;
    QTest::addRow("de, a month in German") << "de_DE.UTF-8" << QStringList{"März"} << RuleKind::Monthly << iso("2027-03-01")
                                           << RuleExtras() << false;
}

void TestShellAdd::writesWhatTheDialogWrites()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, rule);
    QFETCH(RuleKind, kind);
    QFETCH(QDate, date);
    QFETCH(RuleExtras, extras);
    QFETCH(bool, fromToday);
    const qd::DateForms forms = formsOf(locale);
    // The ä, € and – each take one byte in Windows-1252 but two or three in UTF-8. Arguments
    // arrive as UTF-8 and the file is not UTF-8, so text stored without conversion would fail the
    // byte comparison.
    const QString text = QStringLiteral("Zahnärztin, 45 € – bring the card");
    // Around midnight the date may change between two looks; try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The day is read before the run and again after it. When both agree, the program saw that
        // same day, and a record counted from today can be predicted.
        const QDate today = QDate::currentDate();
        // Written anew for each attempt, as a repeated run would otherwise add to a file that
        // already holds the record of the one before.
        writeFile(messageFile(), Before);
        QStringList arguments;
        for (const QString &a : rule)
            arguments << (a == "DATA" ? dataDir() : a);
        // --add first unless the row gives settings before the command.
        if (arguments.first().startsWith("--")) {
            // For the row with settings first, this gives --notice 3 --data-dir <folder> --add
            // 2027-03-05 and then the text.
            const qsizetype first = arguments.indexOf(rule.last());
            arguments.insert(first, "--add");
        } else {
            arguments.prepend("--add");
        }
        arguments << text;
        const ShellResult r = shell(locale)(arguments);
        if (QDate::currentDate() != today)
            continue;
        RuleExtras expectedExtras = extras;
        if (fromToday)
            expectedExtras.from = today;
        // Built from the row's kind, date and extras, never from the command's words, so a word
        // the program misreads shows up as a different record.
        const QString record = qd::recordFor({kind, date, text}, forms, expectedExtras);
        // Compared first, because a failed QCOMPARE ends the test: the report then shows the
        // program's own message, not merely a wrong exit code.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        QCOMPARE(readFile(messageFile()), BeforeAsWritten + qd::encodeText(record) + "\r\n");
        // The same record is checked in two encodings: the file gets it through encodeText, the
        // output as UTF-8 ending in a plain line feed.
        QCOMPARE(r.out, qd::displayLine(QStringView(record), forms).value().toUtf8() + '\n');
        return;
    }
    QFAIL("the date kept changing");
}

void TestShellAdd::refusals_data()
{
    // Exit code 2 stands for a command line that cannot be used, and its message ends with the
    // hint; code 1 stands for a message that cannot be added. An empty err column leaves the
    // wording open, so only the beginning, and for code 2 the hint, are checked.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("err");
    const QByteArray hint = "\nTry 'quillday --help' for more information.\n";
    QTest::newRow("an empty text") << QStringList{"--add", "daily", ""} << 1
                                   << QByteArray("quillday: Please enter a message: the TEXT is empty. Nothing was added\n");
    QTest::newRow("a character the file cannot hold")
        << QStringList{"--add", "daily", "tick ✓"} << 1
        << QByteArray("quillday: The character \"✓\" cannot be stored: the file's character set (Windows-1252) does not "
                      "hold it. The message was not saved: please change it\n");
    // Windows-1252 does hold ‡, so this text is refused for another reason than the ✓ above: the
    // character is the one that separates the fields of a record.
    QTest::newRow("the separator") << QStringList{"--add", "daily", "a‡b"} << 1 << QByteArray();
    QTest::newRow("no text") << QStringList{"--add", "daily"} << 2
                             << "quillday: --add needs a RULE and a TEXT: --add tomorrow \"Dentist at 9\"" + hint;
    QTest::newRow("no rule") << QStringList{"--add"} << 2
                             << "quillday: --add needs a RULE and a TEXT: --add tomorrow \"Dentist at 9\"" + hint;
    QTest::newRow("yearly without a date") << QStringList{"--add", "yearly", "Anna"} << 2
                                           << "quillday: --add yearly needs a DATE, then the TEXT" + hint;
    QTest::newRow("a third word") << QStringList{"--add", "daily", "a", "b"} << 2
                                  << "quillday: unexpected argument 'b' after --add" + hint;
    QTest::newRow("no such rule") << QStringList{"--add", "fortnightly", "Bins"} << 2
                                  << "quillday: --add: 'fortnightly' is no RULE: a date (write yyyy-MM-dd, dd/MM/yyyy, today, "
                                     "tomorrow, yesterday, +N, -N or a weekday), daily, a weekday, a month, or yearly DATE" +
                                         hint;
    // The form is right but February has no 30th, so the complaint is about the date and not about
    // a missing one.
    QTest::newRow("a bad date after yearly") << QStringList{"--add", "yearly", "2027-02-30", "x"} << 2
                                             << "quillday: --add yearly: '2027-02-30' is not a valid date (write yyyy-MM-dd, "
                                                "dd/MM/yyyy, today, tomorrow, yesterday, +N, -N or a weekday)" +
                                                    hint;
    QTest::newRow("a bad --every") << QStringList{"--add", "daily", "x", "--every", "2x"} << 2 << QByteArray();
    QTest::newRow("--every 0d") << QStringList{"--add", "daily", "x", "--every", "0d"} << 2 << QByteArray();
    // The first value above the range of 1 to 31.
    QTest::newRow("--notice 32") << QStringList{"--add", "daily", "x", "--notice", "32"} << 2
                                 << "quillday: --notice: '32' is not a number of days from 1 to 31" + hint;
    QTest::newRow("--nth 5") << QStringList{"--add", "monday", "x", "--nth", "5"} << 2
                             << "quillday: --nth: '5' is not 1, 2, 3, 4 or last" + hint;
    // From here to --since, each option has a well-formed value but does not suit the kind of
    // rule. Weeks need a weekday to fall on, which "daily" does not give, while a date with
    // --every 3w is accepted.
    QTest::newRow("--nth on a daily rule") << QStringList{"--add", "daily", "x", "--nth", "2"} << 2 << QByteArray();
    QTest::newRow("weeks on a daily rule") << QStringList{"--add", "daily", "x", "--every", "2w"} << 2 << QByteArray();
    QTest::newRow("--since on a weekday") << QStringList{"--add", "monday", "x", "--since", "1990"} << 2 << QByteArray();
    // The date of the RULE already fixes the start of the count, so a second, different start of
    // 2027-01-01 is refused and neither one is preferred.
    QTest::newRow("a date and --from for --every") << QStringList{"--add", "2027-01-05", "x", "--every", "2w", "--from", "2027-01-01"}
                                                   << 2
                                                   << "quillday: --from: --every counts from the date of the RULE, 2027-01-05" + hint;
    QTest::newRow("--every with --list") << QStringList{"--list", "--every", "2w"} << 2
                                         << "quillday: unknown option '--every' after --list" + hint;
    QTest::newRow("--format with --add") << QStringList{"--add", "daily", "x", "--format", "json"} << 2
                                         << "quillday: unknown option '--format' after --add" + hint;
}

// Nothing is written, and the reason is said.
void TestShellAdd::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    writeFile(messageFile(), Before);
    // Taken after the file is written, and of the whole folder, so an extra file left behind would
    // show as well. Before contains a lone CR, so even a rewrite without a new message would
    // change the bytes.
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, QByteArray());
    QFETCH(QByteArray, err);
    if (!err.isEmpty())
        QCOMPARE(r.err, err);
    QVERIFY2(r.err.startsWith("quillday: "), r.err.constData());
    if (code == 2)
        QVERIFY2(r.err.endsWith("Try 'quillday --help' for more information.\n"), r.err.constData());
    QVERIFY2(FolderSnapshot::take(dataDir()) == before, qPrintable(FolderSnapshot::take(dataDir()).differencesFrom(before)));
}

void TestShellAdd::aFullFileIsRefusedInTheDialogsWords()
{
    // Tests both sides of the limit: with qd::MaxMessages records the add is refused, with one
    // fewer it succeeds and fills the last place.
    writeFile(messageFile(), dailyRecords(qd::MaxMessages));
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    const ShellResult r = shell()({"--add", "daily", "one more"});
    QCOMPARE(r.err, QByteArray("quillday: The message file already holds 65535 messages, the most it can hold. Please remove a "
                               "message before adding another. Nothing was added\n"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(FolderSnapshot::take(dataDir()) == before);
    // One fewer, and it fits.
    writeFile(messageFile(), dailyRecords(qd::MaxMessages - 1));
    QCOMPARE(shell()({"--add", "daily", "one more"}).code, 0);
    QCOMPARE(readFile(messageFile()), dailyRecords(qd::MaxMessages - 1) + rec("D", "one more"));
}

void TestShellAdd::aMissingFileIsMadeWithTheMessageAlone()
{
    // Neither "new" nor "folder" is created by the test, so the program has to make both levels
    // before it can write the file.
    const ShellResult r = shell()({"--data-dir", m_tmp->filePath("new/folder"), "--add", "2027-03-05", "Dentist"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("[N] 05/03/2027 > Dentist\n"));
    QCOMPARE(readFile(m_tmp->filePath("new/folder/QDMFile.Txt")), rec("N05/03/2027", "Dentist"));
}

void TestShellAdd::filesOfEveryShapeGetTheMessageAfterTheirLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // with "<new>" for the added record's line
    QTest::newRow("as the program writes it") << rec("D", "a") + rec("WMon", "b") << rec("D", "a") + rec("WMon", "b") + "<new>";
    // The last record lacks its line end, which has to be supplied before the new one is added;
    // otherwise both would run together on one line.
    QTest::newRow("no line end after the last line") << rec("D", "a") + record("WMon", "b")
                                                     << rec("D", "a") + rec("WMon", "b") + "<new>";
    QTest::newRow("an empty file") << QByteArray() << QByteArray("<new>");
    QTest::newRow("an empty line") << rec("D", "a") + "\r\n" << rec("D", "a") + "\r\n<new>";
    // Ctrl-Z ends the messages: the new record goes in front of it, and the bytes behind it are
    // carried over unchanged.
    QTest::newRow("what follows a Ctrl-Z stays after it") << rec("D", "a") + "\x1a" + "kept\r\n"
                                                           << rec("D", "a") + "<new>\x1a" + "kept\r\n";
    // A lone line feed belongs to the message text and does not end the line, unlike the lone CR
    // in Before.
    QTest::newRow("a line feed inside a line") << rec("D", "a\nb") << rec("D", "a\nb") + "<new>";
}

// The bytes the window writes for the same file with the message added.
void TestShellAdd::filesOfEveryShapeGetTheMessageAfterTheirLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    writeFile(messageFile(), before);
    const ShellResult r = shell()({"--add", "2027-03-05", "new"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(messageFile()), after.replace("<new>", rec("N05/03/2027", "new")));
}

// The disk takes no file larger than a few hundred bytes, as a full one
// would take no more: the save fails, says so, and leaves the old file
// whole, with nothing beside it.
void TestShellAdd::aDiskThatTakesNoMoreChangesNothing()
{
    // The old records alone must exceed the limit set below, so that writing the file out again
    // fails.
    writeFile(messageFile(), dailyRecords(200));
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    ShellRun run = shell();
    // Going over the file size limit normally kills a process with SIGXFSZ. The empty trap ignores
    // the signal, and an ignored signal stays ignored across exec, so the program gets a failed
    // write that it can report. With sh -c the first word after the script becomes $0, here the
    // program, and "$@" passes its arguments on.
    run.prefix = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    const ShellResult r = run({"--add", "daily", "Plants"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.startsWith("quillday: ") && r.err.contains("QDMFile.Txt") && r.err.endsWith(". Nothing was added\n"),
             r.err.constData());
    QVERIFY2(FolderSnapshot::take(dataDir()) == before, qPrintable(FolderSnapshot::take(dataDir()).differencesFrom(before)));
    // Hidden files are included, so a temporary file whose name begins with a dot would be noticed
    // too.
    QCOMPARE(QDir(dataDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"QDMFile.Txt"});
}

// An editor or a sync tool wrote the file a moment before, the same size
// and within the same tick of the clock: the message goes after what it
// wrote.
void TestShellAdd::addsToWhatAnotherProgramJustWrote()
{
    writeFile(messageFile(), rec("D", "aaaa"));
    // Has the program read the first version, so that anything it might keep about the file is in
    // place before the content changes.
    QCOMPARE(shell()({"--list"}).out, QByteArray("aaaa\n"));
    // Four letters again, so the size stays the same and neither size nor time can reveal the
    // change; only reading the content does.
    writeFile(messageFile(), rec("D", "bbbb"));
    const ShellResult r = shell()({"--add", "daily", "mine"});
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(messageFile()), rec("D", "bbbb") + rec("D", "mine"));
}

// Several adds at once, each changing the file under the others: each one
// either adds its line or says that nothing was added; no line is lost and
// none is written twice.
void TestShellAdd::addsRunningAtOnceLoseNoLine()
{
    writeFile(messageFile(), Before);
    constexpr int Runs = 8;
    // Every process is started before the first finish(), so the runs overlap; finishing each one
    // inside the starting loop would run them one after another.
    std::vector<ShellProcess> runs;
    for (int i = 0; i < Runs; ++i)
        runs.push_back(shell().start({"--add", "daily", QStringLiteral("run %1").arg(i)}));
    QList<int> added;
    for (int i = 0; i < Runs; ++i) {
        const ShellResult r = runs[size_t(i)].finish();
        if (r.code == 0) {
            // Which runs succeed depends on timing, so the successful ones are noted and the file
            // is checked against that list.
            added << i;
            continue;
        }
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("another program changed it") && r.err.endsWith("Nothing was added\n"), r.err.constData());
    }
    // Refusals are allowed, but not for all eight: without this check a program that always
    // refused would pass.
    QVERIFY(!added.isEmpty());
    const QByteArray file = readFile(messageFile());
    QVERIFY(file.startsWith(BeforeAsWritten));
    for (int i = 0; i < Runs; ++i)
        QCOMPARE(file.count(rec("D", "run " + QByteArray::number(i))), added.contains(i) ? 1 : 0);
    // The three records from the start plus one for each success: with five successes the file
    // must hold eight line ends. This also catches stray or broken lines that the counts above do
    // not look for.
    QCOMPARE(file.count("\r\n"), 3 + added.size());
}

// The window holds the folder's lock; --add does not need it.
void TestShellAdd::addsWhileAWindowRunsOnTheFolder()
{
    writeFile(messageFile(), Before);
    // The lock is held by the test process itself and has to stay in scope until the child has
    // finished, or the folder would be free when --add runs.
    qd::DataFolderLock lock(dataDir());
    QCOMPARE(lock.take(), qd::InstanceLock::Taken);
    const ShellResult r = shell()({"--add", "tomorrow", "Plants"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // Only the end of the line is compared, because the date in front of the separator depends on
    // the day of the run.
    QVERIFY(readFile(messageFile()).endsWith(Sep + "Plants\r\n"));
}

// The test process needs no window system of its own, so QCoreApplication is enough. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QD_TEST_MAIN(QCoreApplication, TestShellAdd)
#include "tst_shelladd.moc"
