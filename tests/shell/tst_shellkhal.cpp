// SPDX-License-Identifier: GPL-3.0-or-later
// The export read by khal, a calendar program of its own: imported into a
// calendar of a private configuration, it lists on every date of a span
// what `quillday --list` lists there, from the export's start date on; a
// single date earlier than that keeps its own date. The export also reaches
// khal through a process substitution, `--export-ics >(khal import)`.
// Exits 77 without khal (scripts/setup.sh installs it).
#include "Isolation.h"
#include "ShellRun.h"

#include <QtTest>

using namespace qd::testing;

class TestShellKhal : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void listsWhatQuilldayLists_data();
    void listsWhatQuilldayLists();
    void importsThroughAProcessSubstitution();

private:
    QString m_khal;
    QString path(const QString &name) const { return m_tmp->filePath(name); }
    // khal with the test's configuration; standard output, or a failure.
    QByteArray khal(const QStringList &arguments);
    QStringList khalList(QDate first, QDate last);
    QStringList quilldayList(QDate first, QDate last);
};

namespace {

const QList<QByteArray> Messages = {
    record("D", "every day"),
    record("WMon", "Mondays"),
    record("wfri", "Fridays"),
    record("M2", "February"),
    record("M3", "March"),
    record("Y29/02/2024", "leap day"),
    record("Y01/03/1990", "1 March"),
    record("N15/03/2025", "once in 2025"),
    record("N02/01/2000", "long ago"),
    record("D", "commas, semicolons; a back\\slash, caf\xe9 \x80"),
};

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

void TestShellKhal::initTestCase()
{
    m_khal = QStandardPaths::findExecutable("khal");
    if (m_khal.isEmpty())
        QD_CANNOT_RUN("khal is not there (scripts/setup.sh installs it)");
}

void TestShellKhal::init()
{
    QVERIFY(startCase({"config", "work", "calendar", "khal-data", "khal-cache"}));
    writeFile(path("khal.conf"), "[calendars]\n"
                                 "[[quillday]]\n"
                                 "path = " + QFile::encodeName(path("calendar")) + "\n"
                                 "type = calendar\n"
                                 "[locale]\n"
                                 "dateformat = %Y-%m-%d\n"
                                 "longdateformat = %Y-%m-%d\n"
                                 "datetimeformat = %Y-%m-%d %H:%M\n"
                                 "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                 "timeformat = %H:%M\n"
                                 "default_timezone = UTC\n"
                                 "local_timezone = UTC\n"
                                 "[default]\n"
                                 "default_calendar = quillday\n");
    writeMessages(path("data"), Messages);
}

QByteArray TestShellKhal::khal(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = shell().environment();
    env.insert("XDG_DATA_HOME", path("khal-data"));
    env.insert("XDG_CACHE_HOME", path("khal-cache"));
    env.insert("TZ", "UTC");
    p.setProcessEnvironment(env);
    p.start(m_khal, QStringList{"-c", path("khal.conf")} + arguments);
    if (!p.waitForFinished(patience(std::chrono::minutes(2))) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        QTest::qFail(qPrintable("khal " + arguments.join(' ') + " failed: " + p.readAllStandardError()), __FILE__, __LINE__);
        return {};
    }
    return p.readAllStandardOutput();
}

QStringList TestShellKhal::khalList(QDate first, QDate last)
{
    const QByteArray out = khal({"list", "--format", "{start-date}\t{title}", "--day-format", "",
                                 first.toString(Qt::ISODate), last.toString(Qt::ISODate)});
    return sorted(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts));
}

QStringList TestShellKhal::quilldayList(QDate first, QDate last)
{
    QStringList lines;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const ShellResult r = shell()({"--list", d.toString(Qt::ISODate)});
        if (r.code != 0)
            QTest::qFail(r.err.constData(), __FILE__, __LINE__);
        for (const QString &text : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts))
            lines << d.toString(Qt::ISODate) + '\t' + text;
    }
    return sorted(lines);
}

void TestShellKhal::listsWhatQuilldayLists_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("February and March of a leap year") << "2024-02-01";
    QTest::newRow("from a Saturday in March") << "2025-03-15";
}

void TestShellKhal::listsWhatQuilldayLists()
{
    QFETCH(QString, from);
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QString ics = path("work/quillday.ics");
    const ShellResult exported = shell()({"--export-ics", ics, "--from", from});
    QCOMPARE(exported.err, QByteArray());
    QCOMPARE(exported.code, 0);
    khal({"import", "--batch", "-a", "quillday", ics});
    QVERIFY(!QTest::currentTestFailed());

    const QDate last = first.addDays(60);
    const QStringList listed = quilldayList(first, last);
    QVERIFY(listed.size() > 60);
    QCOMPARE(khalList(first, last), listed);
    // Nothing repeats before the start; the single date of long ago is there.
    QCOMPARE(khalList(first.addDays(-14), first.addDays(-1)), QStringList());
    QCOMPARE(khalList(QDate(2000, 1, 1), QDate(2000, 1, 3)), QStringList{"2000-01-02\tlong ago"});
}

void TestShellKhal::importsThroughAProcessSubstitution()
{
    if (QStandardPaths::findExecutable("bash").isEmpty())
        QD_CANNOT_RUN("no bash for the process substitution");
    ShellRun run = shell();
    run.adjust = [this](QProcessEnvironment &env) {
        env.insert("XDG_DATA_HOME", path("khal-data"));
        env.insert("XDG_CACHE_HOME", path("khal-cache"));
        env.insert("TZ", "UTC");
    };
    // "$1" is the program; bash waits for khal before it ends.
    run.prefix = {"bash", "-c",
                  R"("$1" --export-ics >("$2" -c "$3" import --batch -a quillday); code=$?; wait $!; exit $code)", "bash"};
    // Around the new year the default start may change between the export
    // and the look at the date; the case then runs once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int year = QDate::currentDate().year();
        const ShellResult r = run({m_khal, path("khal.conf")});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        if (QDate::currentDate().year() != year)
            continue;
        // Imported with the default start, 1 January of last year.
        const QDate first(year - 1, 1, 1);
        QCOMPARE(khalList(first, first.addDays(40)), quilldayList(first, first.addDays(40)));
        QCOMPARE(khalList(first.addDays(-14), first.addDays(-1)), QStringList());
        return;
    }
    QFAIL("the year kept changing");
}

QD_TEST_MAIN(QCoreApplication, TestShellKhal)
#include "tst_shellkhal.moc"
