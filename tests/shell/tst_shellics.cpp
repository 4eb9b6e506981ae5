// SPDX-License-Identifier: GPL-3.0-or-later
// The export read back by an independent iCalendar reader (Debian's
// python3-icalendar and python3-recurring-ical-events): from the export's
// start date on, every event occurs exactly on the dates on which
// `quillday --list` lists its message, its alarm gives notice on the days on
// which --list gives it, and the file parses without an error.
// Exits 77 when the reader cannot run here.
#include "IcsLines.h"
#include "Isolation.h"
#include "ShellRun.h"

#include <QtTest>

#include <deque>

using namespace qd::testing;
using namespace std::chrono_literals;

class TestShellIcs : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void occurrencesAreTheListedDates_data();
    void occurrencesAreTheListedDates();
    void everyEventStartsOnADateItIsListed();
    void parsesWithoutAnError();
    void richerRulesOverTenYears();
    void importedEventsOccurWhereTheReaderSays();

private:
    QString m_python;
    QString icsPath() const { return m_tmp->filePath("work/quillday.ics"); }
    void exportCalendar(const QList<QByteArray> &records, int leftOut, const QStringList &options = {});
};

namespace {

// Every kind, with 29 February, the 31st of months, the first and the last
// year a date text can hold, equal lines, text that must be escaped, folded
// or recoded, and records that the window lists but never finds due.
const QList<QByteArray> Messages = {
    record("D", "every day"),
    record("WMon", "Mondays"),
    record("wfri", "Fridays"),
    record("WSun", "Sundays"),
    record("M2", "February"),
    record("M12", "December"),
    record("m5", "May, written small"),
    record("Y29/02/2024", "leap day"),
    record("Y28/02/1999", "28 February"),
    record("Y31/01/2000", "31 January"),
    record("Y31/12/9999", "31 December"),
    record("Y01/01/0001", "1 January"),
    record("Y30/04/2025", "30 April"),
    record("N29/02/2024", "one leap day"),
    record("N31/03/2025", "31 March 2025"),
    record("N31/12/2024", "last of 2024"),
    record("N01/01/2025", "first of 2025"),
    record("N02/01/0001", "early in year 1"),
    record("N30/12/9999", "late in year 9999"),
    record("N01/01/0001", "the first date"),
    record("N31/12/9999", "the last date"),
    record("N15/03/2025", "twice; the same, line \\ here"),
    record("N15/03/2025", "twice; the same, line \\ here"),
    record("N15/06/2025", "caf\xe9 \x80 " + QByteArray("long text to be folded \xe9\x80 ").repeated(6)),
    record("N1/3/2025", "never: another form"),
    record("M05", "never: a leading zero"),
    record("M 5", "never: a blank"),
    record("M13", "never: no month"),
    record("WMonday", "never: a full name"),
    record("Q1", "never: unknown kind"),
};
constexpr int NeverDue = 6;

// Runs every command line with a few at a time and gives their outputs.
QList<ShellResult> runAll(const ShellRun &run, const QList<QStringList> &commands)
{
    QList<ShellResult> results(commands.size());
    const size_t width = 8;
    std::deque<ShellProcess> running; // the commands from done on, before next
    qsizetype done = 0, next = 0;
    while (done < commands.size()) {
        while (next < commands.size() && running.size() < width)
            running.push_back(run.start(commands[next++]));
        results[done++] = running.front().finish();
        running.pop_front();
    }
    return results;
}

// The richer rules: the nth and the last weekday (and a 4th that is not the
// last where a month has five), intervals of days, weeks, months and years
// across the ends of years and over 29 February, until= on a date of the
// rule, notices, and counted anniversaries; with the year since which each
// text is counted.
struct Rich {
    QByteArray line;
    int since;
};
const QList<Rich> RichMessages = {
    {sepBytes("WTue|2nd Tuesday|nth=2"), 0},
    {sepBytes("WFri|last Friday|nth=last"), 0},
    {sepBytes("WFri|4th Friday|nth=4"), 0},
    {sepBytes("WSun|1st Sunday|nth=1|notice=2"), 0},
    {sepBytes("WMon|every other Monday|every=2w|from=2026-12-28"), 0},
    {sepBytes("WMon|every other Monday from a Tuesday|every=2w|from=2027-01-05"), 0},
    {sepBytes("WSat|every third Saturday|every=3w|from=2026-01-03|notice=1"), 0},
    {sepBytes("D|every ten days|every=10d|from=2026-12-25"), 0},
    {sepBytes("D|every 7 days from a leap day|every=7d|from=2028-02-29"), 0},
    {sepBytes("D|every 9 days|every=9d|from=2026-01-01|notice=4"), 0},
    {sepBytes("D|monthly on the 31st|every=1m|from=2026-01-31"), 0},
    {sepBytes("D|quarterly on the 29th|every=3m|from=2028-02-29"), 0},
    {sepBytes("D|every 5 months on the 30th|every=5m|from=2026-01-30"), 0},
    {sepBytes("WTue|2nd Tuesday every other month|every=2m|from=2026-01-13|nth=2"), 0},
    {sepBytes("WThu|last Thursday every 3 months|every=3m|from=2026-01-29|nth=last"), 0},
    {sepBytes("Y29/02/2024|leap day every 4 years|every=4y|from=2028-02-29"), 0},
    {sepBytes("Y29/02/2024|leap day|notice=3"), 0},
    {sepBytes("Y01/03/2025|1 March|notice=1"), 0},
    {sepBytes("Y31/12/2026|every other 31 December|every=2y|from=2026-12-31|until=2032-12-31"), 0},
    {sepBytes("WWed|Wednesdays until the last|until=2027-03-31"), 0},
    {sepBytes("D|a fortnight|from=2029-06-01|until=2029-06-14"), 0},
    {sepBytes("M2|February until|until=2030-02-28"), 0},
    {sepBytes("Y14/05/1986|Anna's birthday|since=1986|notice=7"), 1986},
    {sepBytes("Y20/08/2028|Ben's birthday|since=2028"), 2028},
    {sepBytes("N05/01/2027|Dentist|notice=3"), 0},
    {sepBytes("N31/12/2035|the last day compared|notice=31"), 0},
};

QString unescape(const QByteArray &value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            out += (c == 'n' || c == 'N') ? '\n' : c;
        } else {
            out += value[i];
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

void TestShellIcs::initTestCase()
{
    // Debian's packages live with Debian's python3; another python3 may come
    // first on PATH.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
            continue;
        QProcess p;
        p.start(candidate, {"-c", "import icalendar, recurring_ical_events"});
        if (p.waitForFinished(patience(60s)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            m_python = candidate;
            return;
        }
    }
    QD_CANNOT_RUN("no python3 with icalendar and recurring_ical_events (scripts/setup.sh installs them)");
}

void TestShellIcs::init()
{
    QVERIFY(startCase());
}

void TestShellIcs::exportCalendar(const QList<QByteArray> &records, int leftOut, const QStringList &options)
{
    writeMessages(m_tmp->filePath("data"), records);
    const ShellResult r = shell()(QStringList{"--export-ics", icsPath()} + options);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray());
    if (leftOut == 0)
        QCOMPARE(r.err, QByteArray());
    else
        QVERIFY2(r.err.startsWith(QStringLiteral("quillday: %1 of %2 messages left out of the export")
                                      .arg(leftOut)
                                      .arg(records.size())
                                      .toUtf8()),
                 r.err.constData());
}

void TestShellIcs::occurrencesAreTheListedDates_data()
{
    // The export's start date (empty: the default), compared for a year
    // from there, and how many messages fall on no date from then on.
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("leftOut");
    QTest::newRow("year 1") << "0001-01-02" << NeverDue;
    QTest::newRow("2024, a leap year") << "2024-01-01" << NeverDue;
    QTest::newRow("from 29 February") << "2024-02-29" << NeverDue;
    QTest::newRow("from a Saturday in March 2025") << "2025-03-15" << NeverDue;
    QTest::newRow("2100, not a leap year") << "2100-01-01" << NeverDue;
    // No 29 February is left.
    QTest::newRow("year 9999") << "9999-01-01" << NeverDue + 1;
    QTest::newRow("the default: 1 January of last year") << QString() << NeverDue;
}

void TestShellIcs::occurrencesAreTheListedDates()
{
    QFETCH(QString, from);
    QFETCH(int, leftOut);
    // Around the new year the default start may change between the export
    // and the look at the date; the case then runs once more.
    QDate first;
    for (int attempt = 0; attempt < 3 && !first.isValid(); ++attempt) {
        const int year = QDate::currentDate().year();
        exportCalendar(Messages, leftOut, from.isEmpty() ? QStringList() : QStringList{"--from", from});
        if (QDate::currentDate().year() == year)
            first = from.isEmpty() ? QDate(year - 1, 1, 1) : QDate::fromString(from, Qt::ISODate);
    }
    QVERIFY(first.isValid());

    // The reader works on Python's dates, which end with year 9999, and steps
    // beyond what it is asked: it fails on 1 January of year 1 (so the
    // comparison starts a day later), and it reads each rule ten occurrences
    // ahead, which for a weekly rule runs past the end of 9999 from October
    // on. Those days stay out of the comparison; the next test checks the
    // events that start there.
    QDate last = first.addYears(1).addDays(-1);
    if (last.year() == 9999)
        last = std::min(last, QDate(9999, 9, 30));
    QProcess reader;
    reader.start(m_python, {QStringLiteral(ICS_READER), icsPath(), first.toString(Qt::ISODate), last.toString(Qt::ISODate)});
    QList<QStringList> commands;
    QList<QDate> dates;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        commands << QStringList{"--list", d.toString(Qt::ISODate)};
        dates << d;
    }
    const QList<ShellResult> listed = runAll(shell(), commands);
    QStringList expected;
    for (int i = 0; i < listed.size(); ++i) {
        QVERIFY2(listed[i].code == 0, listed[i].err.constData());
        for (const QString &text : QString::fromUtf8(listed[i].out).split('\n', Qt::SkipEmptyParts))
            expected << dates[i].toString(Qt::ISODate) + '\t' + text;
    }
    expected.sort();

    QVERIFY(reader.waitForFinished(patience(280s)));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QStringList occurrences = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    if (occurrences != expected) {
        QStringList onlyExported, onlyListed;
        for (const QString &o : occurrences)
            if (!expected.contains(o))
                onlyExported << o;
        for (const QString &e : expected)
            if (!occurrences.contains(e))
                onlyListed << e;
        QFAIL(qPrintable(QStringLiteral("%1 occurrences, %2 listed; only in the calendar: %3; only listed: %4")
                             .arg(occurrences.size())
                             .arg(expected.size())
                             .arg(onlyExported.mid(0, 8).join(" | "), onlyListed.mid(0, 8).join(" | "))));
    }
    // Each message that can be due is there (and the check saw something).
    QVERIFY(expected.size() > 365);
}

void TestShellIcs::everyEventStartsOnADateItIsListed()
{
    const QDate from(2025, 3, 15);
    exportCalendar(Messages, NeverDue, {"--from", from.toString(Qt::ISODate)});
    const QByteArray ics = readFile(icsPath());
    const QList<Event> events = eventsOf(ics);
    QCOMPARE(contentLines(ics).count("END:VEVENT"), events.size());

    QList<QStringList> commands;
    QStringList summaries;
    const QByteArray dateStart = "DTSTART;VALUE=DATE:";
    for (const Event &e : events) {
        const QString start = e.dtstart.startsWith(dateStart)
                                  ? QDate::fromString(QString::fromLatin1(e.dtstart.mid(dateStart.size())), "yyyyMMdd")
                                        .toString(Qt::ISODate)
                                  : QString();
        QVERIFY2(!start.isEmpty(), e.dtstart.constData());
        QVERIFY2(!e.summary.isEmpty(), e.uid.constData());
        // A repeating event starts no earlier than asked; a single date
        // keeps its own.
        if (!e.rrule.isEmpty())
            QVERIFY2(QDate::fromString(start, Qt::ISODate) >= from, qPrintable(e.summary + " starts on " + start));
        commands << QStringList{"--list", start};
        summaries << unescape(e.summary);
    }
    QCOMPARE(commands.size(), Messages.size() - NeverDue);
    const QList<ShellResult> listed = runAll(shell(), commands);
    for (int i = 0; i < commands.size(); ++i) {
        QVERIFY2(QString::fromUtf8(listed[i].out).split('\n').contains(summaries[i]),
                 qPrintable(summaries[i] + " starts on " + commands[i].last() + ", where it is not listed"));
    }
}

void TestShellIcs::parsesWithoutAnError()
{
    // Beyond the messages above: a line feed and a control character in a
    // text, every byte of the upper half, the locale's own forms.
    QByteArray upperHalf;
    for (int b = 0xa0; b <= 0xff; ++b)
        upperHalf += char(b);
    const QList<QByteArray> more = Messages + QList<QByteArray>{
        record("D", "a\nline feed, a tab\tand \x01 a control"), record("D", upperHalf),
        record("D", QByteArray("\x80\x82\x83\x84\x85\x86\x88\x89\x8a\x8b\x8c\x8e\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9e\x9f").repeated(4)),
        record("D", QByteArray(300, 'x')), record("D", "")};
    exportCalendar(more, NeverDue);

    // Every physical line: CR LF, at most 75 octets, whole UTF-8 on its own.
    const QByteArray fault = lineShapeFault(readFile(icsPath()));
    QVERIFY2(fault.isEmpty(), fault.constData());

    QProcess reader;
    reader.start(m_python, {QStringLiteral(ICS_READER), icsPath()});
    QVERIFY(reader.waitForFinished(patience(120s)));
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
             reader.readAllStandardError().constData());
}

// Ten years, date by date: the reader's occurrences and the notices its
// alarms give (on each day before an occurrence, the nearest one, and none
// on a day that is itself one) against what --list lists.
void TestShellIcs::richerRulesOverTenYears()
{
    QList<QByteArray> records;
    QHash<QString, int> since;
    for (const Rich &r : RichMessages) {
        records << r.line;
        if (r.since)
            since.insert(QString::fromLatin1(r.line.split(Sep.front()).at(1)), r.since);
    }
    const QDate first(2026, 1, 1), last(2035, 12, 31);
    exportCalendar(records, 0, {"--from", first.toString(Qt::ISODate)});

    QProcess reader;
    reader.start(m_python, {QStringLiteral(ICS_READER), icsPath(), first.toString(Qt::ISODate),
                            last.addDays(31).toString(Qt::ISODate), "--alarms"});
    QList<QStringList> commands;
    for (QDate d = first; d <= last; d = d.addDays(1))
        commands << QStringList{"--list", d.toString(Qt::ISODate)};
    const QList<ShellResult> listed = runAll(shell(), commands);
    QStringList got;
    for (int i = 0; i < listed.size(); ++i) {
        QVERIFY2(listed[i].code == 0, listed[i].err.constData());
        for (const QString &line : QString::fromUtf8(listed[i].out).split('\n', Qt::SkipEmptyParts))
            got << first.addDays(i).toString(Qt::ISODate) + '\t' + line;
    }
    got.sort();

    QVERIFY(reader.waitForFinished(280000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    QHash<QString, int> notice;
    QHash<QString, QList<QDate>> occurrences;
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f[0] == "alarm")
            notice.insert(f[1], f[2].toInt());
        else
            occurrences[f[1]] << QDate::fromString(f[0], Qt::ISODate);
    }
    auto shown = [&since](const QString &summary, QDate on) {
        const int year = since.value(summary);
        return year && on.year() > year ? QStringLiteral("%1 (%2)").arg(summary).arg(on.year() - year) : summary;
    };
    QStringList expected;
    for (auto it = occurrences.cbegin(); it != occurrences.cend(); ++it) {
        const QList<QDate> &dates = it.value(); // sorted: the reader sorts its lines
        for (const QDate &d : dates) {
            if (d <= last)
                expected << d.toString(Qt::ISODate) + '\t' + shown(it.key(), d);
        }
        const int days = notice.value(it.key());
        for (QDate d = first; days && d <= last; d = d.addDays(1)) {
            if (dates.contains(d))
                continue;
            const auto next = std::find_if(dates.begin(), dates.end(), [d](QDate o) { return o > d; });
            if (next == dates.end() || d.daysTo(*next) > days)
                continue;
            const int left = int(d.daysTo(*next));
            expected << d.toString(Qt::ISODate) + '\t' +
                            (left == 1 ? QStringLiteral("tomorrow") : QStringLiteral("in %1 days").arg(left)) + ": " +
                            shown(it.key(), *next);
        }
    }
    expected.sort();
    QCOMPARE(occurrences.size(), RichMessages.size());
    QCOMPARE(notice.size(), 8);
    if (got != expected) {
        QStringList onlyExported, onlyListed;
        for (const QString &e : expected)
            if (!got.contains(e))
                onlyExported << e;
        for (const QString &g : got)
            if (!expected.contains(g))
                onlyListed << g;
        QFAIL(qPrintable(QStringLiteral("%1 from the calendar, %2 listed; only in the calendar: %3; only listed: %4")
                             .arg(expected.size())
                             .arg(got.size())
                             .arg(onlyExported.mid(0, 8).join(" | "), onlyListed.mid(0, 8).join(" | "))));
    }
}

// The other way: the events of a file written after RFC 5545's recurrence
// examples, imported, fall on the dates on which the reader finds the
// events themselves, over four years.
void TestShellIcs::importedEventsOccurWhereTheReaderSays()
{
    const QString examples = QStringLiteral(SHELL_TEST_DATA "/rfc5545-examples.ics");
    const ShellResult imported = shell()({"--import-ics", examples});
    QCOMPARE(imported.code, 1); // some of them no rule expresses
    QStringList texts;
    for (QByteArray line : readFile(m_tmp->filePath("data/QDMFile.Txt")).split('\n')) {
        line.chop(1); // the CR
        if (line.contains(Sep.front()))
            texts << QString::fromLatin1(line.split(Sep.front()).at(1));
    }
    QCOMPARE(texts.size(), 15);

    // The reader gets the imported events alone: it cannot read some rules
    // of the RFC (BYDAY=20MO) that the import refuses anyway.
    QByteArray only;
    QByteArray event;
    bool inEvent = false;
    for (const QByteArray &line : readFile(examples).split('\n')) {
        if (line.startsWith("BEGIN:VEVENT"))
            inEvent = true;
        if (!inEvent) {
            only += line + '\n';
            continue;
        }
        event += line + '\n';
        if (line.startsWith("END:VEVENT")) {
            QByteArray folded = event;
            const QList<Event> read = eventsOf(folded.replace("\n", "\r\n"));
            if (!read.isEmpty() && texts.contains(unescape(read.front().summary)))
                only += event;
            event.clear();
            inEvent = false;
        }
    }
    const QString onlyImported = m_tmp->filePath("work/imported.ics");
    writeFile(onlyImported, only);

    const QDate first(1997, 1, 1), last(2000, 12, 31);
    QProcess reader;
    reader.start(m_python, {QStringLiteral(ICS_READER), onlyImported, first.toString(Qt::ISODate),
                            last.toString(Qt::ISODate), "--timed"});
    QStringList got;
    for (QDate from = first; from <= last; from = from.addDays(366)) {
        const ShellResult r = shell()({"--upcoming", "366", "--from", from.toString(Qt::ISODate)});
        QVERIFY2(r.code == 0, r.err.constData());
        QString day;
        for (const QString &line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(' '))
                day = line.left(10);
            else if (QDate::fromString(day, Qt::ISODate) <= last && !line.startsWith("  in ") && !line.startsWith("  tomorrow: "))
                got << day + '\t' + line.mid(2);
        }
    }
    got.sort();
    QVERIFY(reader.waitForFinished(280000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    QStringList expected;
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (texts.contains(line.section('\t', 1)))
            expected << line;
    }
    expected.sort();
    QVERIFY(expected.size() > 990);
    if (got != expected) {
        QStringList onlyRead, onlyListed;
        for (const QString &e : expected)
            if (!got.contains(e))
                onlyRead << e;
        for (const QString &g : got)
            if (!expected.contains(g))
                onlyListed << g;
        QFAIL(qPrintable(QStringLiteral("only the reader: %1; only listed: %2")
                             .arg(onlyRead.mid(0, 8).join(" | "), onlyListed.mid(0, 8).join(" | "))));
    }
}

QD_TEST_MAIN(QCoreApplication, TestShellIcs)
#include "tst_shellics.moc"
