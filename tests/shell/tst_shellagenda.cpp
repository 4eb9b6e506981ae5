// SPDX-License-Identifier: GPL-3.0-or-later
// The agenda and the output for scripts on the real program: --upcoming
// --all-days marks the days with nothing on them in the locale's words and
// changes nothing without the option; --format json, read by Python's json,
// and --format tsv, read by its csv, say what the text output says, each
// message with its rule and line; --find lists the messages holding a text
// with their next date.
#include "Evaluate.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace qd::testing;

// Runs the program through shell() on message files put into dataDir() and checks its output,
// error text and exit code. Expected values are either written out in the _data() tables or taken
// from a second run of the same command in another format. The JSON and TSV checks go one step
// further: python() feeds the program's output to a small script, and what the script prints is
// compared. Each test writes its messages before its first run, as the commands read them from
// there. The line numbers in the output are positions in the record list that was written.
class TestShellAgenda : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void init();
    void allDaysMarksTheEmptyOnes_data();
    void allDaysMarksTheEmptyOnes();
    void jsonSaysWhatTheTextSays_data();
    void jsonSaysWhatTheTextSays();
    void tsvSaysWhatTheJsonSays();
    void badFormats_data();
    void badFormats();
    void findsMessagesByText_data();
    void findsMessagesByText();
    void findStopsAtARecordInError();

private:
    // Runs a Python script on input; skips the test without python3.
    QByteArray python(const char *script, const QByteArray &input, const QStringList &arguments = {});
};

namespace {

// With the five days from Thursday 31 December 2026 this fills three: the Dentist on Saturday 2
// January, its one-day notice on Friday the 1st, and the Gym on Monday the 4th. The 31st and the
// 3rd stay empty, which is what --all-days has to show.
const QList<QByteArray> Agenda = {
    sepBytes("N02/01/2027|Dentist|notice=1"),
    record("WMon", "Gym"),
};
// The same, as the German window writes them.
const QList<QByteArray> GermanAgenda = {
    sepBytes("N02.01.2027|Dentist|notice=1"),
    record("WMo.", "Gym"),
};

// Every kind, the richer rules, notices, a counted anniversary, texts with
// tabs, quotes, backslashes and characters beyond ASCII, and lines that are
// no message.
const QList<QByteArray> Varied = {
    record("D", "every day"),
    record("WMon", "Mondays\twith a tab"),
    record("wfri", "Fridays, \"quoted\""),
    record("M1", "all of January \\ backslash"),
    record("M2", "Februar: Gr\xfc\xdf" "e, 5 \x80"),
    record("Y29/02/2024", "leap day"),
    record("Y14/01/1986", "Anna's birthday"),
    sepBytes("Y20/01/1986|Ben's birthday|since=1986|notice=3"),
    record("N15/01/2027", "once"),
    sepBytes("N05/02/2027|Dentist|notice=5"),
    sepBytes("WTue|Team|nth=2|notice=1"),
    sepBytes("WFri|Last Friday|nth=last"),
    sepBytes("D|Plants|every=10d|from=2027-01-03"),
    sepBytes("D|Rent|every=1m|from=2026-12-31"),
    sepBytes("D|until mid-January|until=2027-01-15"),
    record("Xmas", "never: unknown kind"),
    QByteArray(),
    record("M13", "never: no such month"),
};

// The text output of --upcoming and --list, rebuilt from the JSON.
const char *JsonToText = R"(
import json, sys
doc = json.load(sys.stdin)
upcoming = sys.argv[1] == "upcoming"
for day in doc["days"]:
    if upcoming:
        print(day["date"], day["weekday"])
    for m in day["messages"]:
        text = m["text"]
        if m["notice"]:
            text = ("tomorrow: " if m["daysLeft"] == 1 else "in %d days: " % m["daysLeft"]) + text
        print(("  " if upcoming else "") + text)
)";

// Each message's line and rule, one a line.
const char *JsonRules = R"(
import json, sys
for day in json.load(sys.stdin)["days"]:
    for m in day["messages"]:
        print("%d\t%s" % (m["line"], m["rule"]))
)";

} // namespace

void TestShellAgenda::init()
{
    // QtTest calls init() before each row of a test, so no row sees the files of the one before. A
    // failure here keeps that row from running.
    QVERIFY(startCase());
}

// Problems come back as a text in angle brackets instead of failing the test here. Callers look
// for "<no python3>" and skip; the other texts carry the reason into the comparison that then
// fails.
QByteArray TestShellAgenda::python(const char *script, const QByteArray &input, const QStringList &arguments)
{
    const QString python3 = QStandardPaths::findExecutable("python3");
    if (python3.isEmpty())
        return "<no python3>";
    QProcess p;
    // With -c, Python puts the arguments that follow the script into sys.argv from index 1, which
    // is where JsonToText looks for "upcoming" or "list".
    p.start(python3, QStringList{"-c", QString::fromUtf8(script)} + arguments);
    if (!p.waitForStarted(patience(std::chrono::seconds(30))))
        return "<python3 did not start>";
    p.write(input);
    // The scripts read standard input to its end. Without closing the channel they would wait for
    // more until the timeout below.
    p.closeWriteChannel();
    // A script that raises, for instance on a failed assert or on broken JSON, exits with a code
    // other than 0; its traceback is then part of the returned text.
    if (!p.waitForFinished(patience(std::chrono::minutes(1))) || p.exitCode() != 0)
        return "<python3 failed: " + p.readAllStandardError() + ">";
    return p.readAllStandardOutput();
}

void TestShellAgenda::allDaysMarksTheEmptyOnes_data()
{
    // An empty "out" does not mean that no output is expected: it tells the test to count lines
    // instead of comparing the whole text.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out");
    // 31 December 2026 is a Thursday.
    QTest::newRow("without the option: as ever") << "C.UTF-8" << QStringList()
                                                 << QByteArray("2027-01-01 Friday\n  tomorrow: Dentist\n"
                                                               "2027-01-02 Saturday\n  Dentist\n"
                                                               "2027-01-04 Monday\n  Gym\n");
    QTest::newRow("English") << "C.UTF-8" << QStringList{"--all-days"}
                             << QByteArray("2026-12-31 Thursday\n  (nothing)\n"
                                           "2027-01-01 Friday\n  tomorrow: Dentist\n"
                                           "2027-01-02 Saturday\n  Dentist\n"
                                           "2027-01-03 Sunday\n  (nothing)\n"
                                           "2027-01-04 Monday\n  Gym\n");
    // The test looks at the start of this row's name: "German" puts the option before --upcoming,
    // so renaming the row changes what is run. The weekdays and "(nichts)" follow the locale,
    // while the notice's "tomorrow:" stays English.
    QTest::newRow("German, the option before the command") << "de_DE.UTF-8" << QStringList{"--all-days"}
                                                           << QByteArray("2026-12-31 Donnerstag\n  (nichts)\n"
                                                                         "2027-01-01 Freitag\n  tomorrow: Dentist\n"
                                                                         "2027-01-02 Samstag\n  Dentist\n"
                                                                         "2027-01-03 Sonntag\n  (nichts)\n"
                                                                         "2027-01-04 Montag\n  Gym\n");
    // Empty: the Monday's Gym (the file holds the English weekday name where
    // it cannot hold the locale's), the other four days marked "(nothing)"
    // (the Dentist's date is written in another form).
    QTest::newRow("a language without its own words: English") << "ja_JP.UTF-8" << QStringList{"--all-days"} << QByteArray();
}

void TestShellAgenda::allDaysMarksTheEmptyOnes()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, options);
    // The file must hold the locale's own date form, or the Dentist would not be found on its day.
    // For ja_JP the English file is used on purpose, so that only the Gym is left.
    writeMessages(dataDir(), locale.startsWith("de") ? GermanAgenda : Agenda);
    const QStringList arguments = QByteArray(QTest::currentDataTag()).startsWith("German")
                                      ? options + QStringList{"--upcoming", "5", "--from", "2026-12-31"}
                                      : QStringList{"--upcoming", "5", "--from", "2026-12-31"} + options;
    const ShellResult r = shell(locale)(arguments);
    // The error text is compared before the exit code, so that a failing run shows its reason and
    // not just a number.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QFETCH(QByteArray, out);
    if (!out.isEmpty()) {
        QCOMPARE(r.out, out);
        return;
    }
    // Five days less the one with the Gym leave four marked empty. Counting avoids writing down
    // the Japanese weekday names of the date lines.
    QCOMPARE(r.out.count("  (nothing)\n"), 4);
    QCOMPARE(r.out.count("  Gym\n"), 1);
}

void TestShellAgenda::jsonSaysWhatTheTextSays_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arguments");
    for (const char *locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        // Seventy days from 1 January 2027 reach to 11 March, so all of January and February is
        // covered along with the ends of both months.
        QTest::addRow("%s, --upcoming", locale) << locale << QStringList{"--upcoming", "70", "--from", "2027-01-01"};
        QTest::addRow("%s, --upcoming --all-days", locale)
            << locale << QStringList{"--upcoming", "70", "--from", "2027-01-01", "--all-days"};
        // Chosen for the richer rules: the 12th is January's second Tuesday (nth=2), the 17th is
        // three days before Ben's birthday (notice=3), 5 February is the Dentist's own day, and 28
        // February ends a month that has neither the 29th of the leap-day message nor the 31st
        // from which the rent is counted.
        for (const char *date : {"2027-01-12", "2027-01-17", "2027-02-05", "2027-02-28"})
            QTest::addRow("%s, --list %s", locale, date) << locale << QStringList{"--list", date};
    }
}

// The text output and the JSON, the latter through a real JSON parser, give
// the same days and texts; each message's rule is that line's display line
// without its text.
void TestShellAgenda::jsonSaysWhatTheTextSays()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, arguments);
    // A copy, because the German rows rewrite the dates: "Y29/02/2024" becomes "Y29.02.2024" by
    // changing only the ten characters after the kind. The size check comes first since one record
    // is empty. The rules are looked up in this same list further down, so it has to stay
    // identical to the file.
    QList<QByteArray> records = Varied;
    // The German file holds the German date form.
    if (locale.startsWith("de"))
        for (QByteArray &r : records)
            if (r.size() > 3 && (r[0] == 'Y' || r[0] == 'N') && r[3] == '/')
                r = r.left(1) + r.mid(1, 10).replace('/', '.') + r.mid(11);
    writeMessages(dataDir(), records);
    const bool upcoming = arguments.first() == "--upcoming";
    const bool allDays = arguments.contains("--all-days");
    const ShellResult text = shell(locale)(arguments);
    const ShellResult json = shell(locale)(arguments + QStringList{"--format", "json"});
    // The format may change only standard output; the error text and the exit code have to be the
    // same in both runs.
    QCOMPARE(json.err, text.err);
    QCOMPARE(json.code, text.code);
    QCOMPARE(text.code, 0);
    // Keeps two outputs that are both nearly empty from passing as equal. The message due every
    // day alone gives --upcoming a date line and a text line for each of the 70 days, well above
    // 60.
    QVERIFY(text.out.count('\n') > (upcoming ? 60 : 1));
    QByteArray expected = text.out;
    // The JSON marks an empty day by its empty list of messages.
    if (allDays)
        expected.replace(locale.startsWith("de") ? "  (nichts)\n" : "  (nothing)\n", "");
    // The script rebuilds the text output from the JSON: date lines and indentation only for
    // "upcoming", and the notice's words from daysLeft, so 1 gives "tomorrow: " and 3 gives "in 3
    // days: ". The result must match byte for byte.
    const QByteArray fromJson = python(JsonToText, json.out, {upcoming ? "upcoming" : "list"});
    if (fromJson.startsWith("<no python3>"))
        QSKIP("no python3 to read the JSON");
    QCOMPARE(fromJson, expected);

    // QLocale is given the name without its encoding: "de_DE.UTF-8" is cut to "de_DE".
    const qd::DateForms forms = qd::DateForms::fromLocale(QLocale(locale.section('.', 0, 0)));
    const QList<QByteArray> rules = python(JsonRules, json.out).split('\n');
    // The script's last line break leaves one empty element after the split, so a size of 1 would
    // mean that no message was printed at all.
    QVERIFY(rules.size() > 1);
    for (const QByteArray &line : rules) {
        if (line.isEmpty())
            continue;
        // Only the first tab separates the number from the rule. An error text from python() has
        // no number in front, gives 0 here and fails the range check that follows.
        const int number = line.left(line.indexOf('\t')).toInt();
        const QByteArray rule = line.mid(line.indexOf('\t') + 1);
        QVERIFY2(number >= 1 && number <= records.size(), line.constData());
        const QString display = qd::displayLine(QByteArrayView(records[number - 1]), forms).value();
        // The space before ">" depends on the rule: the display line is "[D]  > Gym before" with
        // two spaces but "[W] (Mon) > Zahnärztin" with one. All three spacings are accepted so
        // that only the rule itself is compared.
        QVERIFY2(display.startsWith(QString::fromUtf8(rule) + " >") || display.startsWith(QString::fromUtf8(rule) + "  >") ||
                     display.startsWith(QString::fromUtf8(rule) + ">"),
                 qPrintable(display + " / " + QString::fromUtf8(rule)));
    }
}

void TestShellAgenda::tsvSaysWhatTheJsonSays()
{
    writeMessages(dataDir(), Varied);
    const QStringList arguments{"--upcoming", "70", "--from", "2027-01-01", "--all-days"};
    // The two runs spell the option differently, --format=json and --format tsv, so both ways of
    // giving the value are exercised.
    const ShellResult json = shell()(arguments + QStringList{"--format=json"});
    const ShellResult tsv = shell()(arguments + QStringList{"--format", "tsv"});
    QCOMPARE(tsv.code, 0);
    QCOMPARE(tsv.err, QByteArray());
    // The order of the columns is fixed here and relied on by the script below, which reads the
    // fields by position.
    QVERIFY(tsv.out.startsWith("date\tweekday\tkind\tdays_left\tline\trule\ttext\n"));
    // Prints one tuple for each message. daysLeft may be absent when the message is no notice,
    // hence the default of 0. repr() writes a tab as \t, so a text cannot break the comparison
    // into more lines.
    const char *fromJson = R"(
import json, sys
for day in json.load(sys.stdin)["days"]:
    for m in day["messages"]:
        print(repr((day["date"], day["weekday"], "notice" if m["notice"] else "message",
                    m.get("daysLeft", 0), m["line"], m["rule"], m["text"])))
)";
    // Splits at the real tabs first and undoes the escapes afterwards; the other way round, a tab
    // within a text would look like a column's end. The single backslash in the January message
    // arrives doubled and is turned back into one. An escape outside the four known ones raises an
    // error, and the assert on the last element requires the output to end with a line break.
    const char *fromTsv = R"(
import sys
lines = sys.stdin.read().split("\n")
assert lines[-1] == ""
def unescape(f):
    out, i = "", 0
    while i < len(f):
        if f[i] == "\\":
            out += {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}[f[i + 1]]
            i += 2
        else:
            out += f[i]
            i += 1
    return out
for line in lines[1:-1]:
    f = [unescape(x) for x in line.split("\t")]
    assert len(f) == 7, line
    print(repr((f[0], f[1], f[2], int(f[3]), int(f[4]), f[5], f[6])))
)";
    const QByteArray a = python(fromJson, json.out);
    if (a.startsWith("<no python3>"))
        QSKIP("no python3 to read the output");
    QCOMPARE(python(fromTsv, tsv.out), a);
    // Shows that the text with a tab really went through both scripts. It also fails if both had
    // ended with the same error text, which the comparison above would take for equal.
    QVERIFY(a.contains("'Mondays\\twith a tab'"));
}

void TestShellAgenda::badFormats_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The part that differs between the rows; the program's name in front and the pointer to
    // --help behind it are added by the test.
    QTest::addColumn<QByteArray>("cause");
    QTest::newRow("xml") << QStringList{"--list", "--format", "xml"} << QByteArray("--format: 'xml' is neither json nor tsv");
    // The names of the formats are compared with their letter case, unlike the texts for --find.
    QTest::newRow("JSON") << QStringList{"--list", "--format=JSON"} << QByteArray("--format: 'JSON' is neither json nor tsv");
    QTest::newRow("no value") << QStringList{"--upcoming", "3", "--format"} << QByteArray("--format needs json or tsv");
    QTest::newRow("with --export-ics") << QStringList{"--export-ics", "-", "--format", "json"}
                                       << QByteArray("unknown option '--format' after --export-ics");
    QTest::newRow("--all-days with --list") << QStringList{"--list", "--all-days"}
                                            << QByteArray("unknown option '--all-days' after --list");
    QTest::newRow("--all-days takes no value") << QStringList{"--upcoming", "3", "--all-days=yes"}
                                               << QByteArray("--all-days takes no value");
    QTest::newRow("--find without a text") << QStringList{"--find"} << QByteArray("--find needs the text to look for");
    QTest::newRow("--find with two") << QStringList{"--find", "a", "b"} << QByteArray("unexpected argument 'b' after --find");
}

void TestShellAgenda::badFormats()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, cause);
    // There are messages to list, so the empty output checked at the end comes from the refusal
    // and not from an empty file.
    writeMessages(dataDir(), Agenda);
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.err, "quillday: " + cause + "\nTry 'quillday --help' for more information.\n");
    // Wrong arguments give 2. A search without a match or a record in error gives 1, so scripts
    // can tell them apart.
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QByteArray());
}

void TestShellAgenda::findsMessagesByText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lookedFor");
    QTest::addColumn<int>("code");
    // From the day of the test: the next dates are worked out from it.
    QTest::addColumn<QStringList>("lines"); // "<line>: <display line>", then " (next: " or " (never again)"
    // The next date is the day itself, 2 January 2099, and not the notice on the day before. A
    // message whose only date has passed is still listed, as "never again".
    QTest::newRow("in any letter case") << "C.UTF-8" << "DENTIST" << 0
                                        << QStringList{"1: [N] 02/01/2099 notice 1 day > Dentist (next: 2099-01-02 Friday)",
                                                       "3: [N] 02/01/2020 > dentist, long ago (never again)"};
    // Letter case has to be ignored for "Ä" as well, which the file holds as a single byte. The
    // line ends at "(next: " because the date after it depends on the day of the run.
    QTest::newRow("beyond ASCII, in German") << "de_DE.UTF-8" << "ÄRZTIN" << 0
                                             << QStringList{"2: [W] (Mon) > Zahnärztin (next: "};
    QTest::newRow("part of a word") << "C.UTF-8" << "ärz" << 0 << QStringList{"2: [W] (Mon) > Zahnärztin (next: "};
    QTest::newRow("none") << "C.UTF-8" << "plumber" << 1 << QStringList();
}

void TestShellAgenda::findsMessagesByText()
{
    QFETCH(QString, locale);
    QFETCH(QString, lookedFor);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QList<QByteArray> records = {sepBytes("N02/01/2099|Dentist|notice=1"), record("WMon", "Zahn\xe4rztin"),
                                 record("N02/01/2020", "dentist, long ago"), record("Xmas", "Dentist, unknown kind")};
    if (locale.startsWith("de"))
        records = {sepBytes("N02.01.2099|Dentist|notice=1"), record("WMo.", "Zahn\xe4rztin"),
                   record("N02.01.2020", "dentist, long ago")};
    writeMessages(dataDir(), records);
    const ShellResult r = shell(locale)({"--find", lookedFor});
    QCOMPARE(r.code, code);
    if (code == 1) {
        QCOMPARE(r.out, QByteArray());
        // The text is quoted in the message exactly as it was typed.
        QCOMPARE(r.err, "quillday: no message holds \"" + lookedFor.toUtf8() + "\"\n");
        return;
    }
    QCOMPARE(r.err, QByteArray());
    const QList<QByteArray> out = r.out.split('\n');
    // One more than the lines expected, for the empty element after the last line break. This also
    // keeps out[i] within range in the loop.
    QCOMPARE(out.size(), lines.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString expected = lines[i];
        // The rows are written in the English form; for German the dates and weekday names are
        // swapped here to match the German file.
        if (locale.startsWith("de"))
            expected.replace("02/01/", "02.01.").replace("(Mon)", "(Mo.)").replace("Friday", "Freitag");
        QVERIFY2(out[i].startsWith(expected.toUtf8()), out[i].constData());
    }
    // A weekly message falls on the next Monday from today, today included.
    for (const QByteArray &line : out) {
        if (!line.contains("Zahn"))
            continue;
        // The date starts 7 characters after the beginning of "(next: ", the length of that text,
        // and is 10 characters long.
        const QDate next = QDate::fromString(QString::fromUtf8(line.mid(line.indexOf("(next: ") + 7, 10)), Qt::ISODate);
        const QDate today = QDate::currentDate();
        // Seen from today the next Monday is 0 to 6 days ahead. The -1 allows for midnight: if the
        // program ran late on a Monday and named that day, the clock read here may already say
        // Tuesday.
        QVERIFY2(next.dayOfWeek() == Qt::Monday && today.daysTo(next) >= -1 && today.daysTo(next) <= 6, line.constData());
    }
}

// As the window's list stops there: what came before is printed, the
// error names the line.
void TestShellAgenda::findStopsAtARecordInError()
{
    // The third record would match as well, so its absence from the output shows that the search
    // stopped at the second.
    writeMessages(dataDir(), {record("D", "Gym before"), record("M5x", "Gym bad"), record("D", "Gym after")});
    const ShellResult r = shell()({"--find", "gym"});
    // The exit code is 1 although a match was printed before the error.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.startsWith("1: [D]  > Gym before (next: "), r.out.constData());
    QCOMPARE(r.out.count('\n'), 1);
    QCOMPARE(r.err, "quillday: " + QDir::toNativeSeparators(QDir(dataDir()).filePath("QDMFile.Txt")).toUtf8() +
                        ":2: '5x' is not a valid integer value\n");
}

// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header; without it the program would not link.
QD_TEST_MAIN(QCoreApplication, TestShellAgenda)
#include "tst_shellagenda.moc"
