// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar export on a CalDAV server, synced by vdirsyncer as a user's
// setup would, with a phone writing to the same calendar: the export goes
// up as it is; what the phone adds, changes and deletes comes down into the
// file; both sides changing one event follow the pair's conflict_resolution;
// an empty or missing file and a server that is down make vdirsyncer refuse,
// with everything kept. The program does not read the file back yet: these
// are the engines' own ways, which a sync of the message file builds on.
// Exits 77 without Radicale, vdirsyncer or python3-caldav (scripts/setup.sh
// installs them).
#include "CalDavServer.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QtTest>

using namespace qd::testing;

namespace {

// One of each kind of rule, and a text with the characters iCalendar
// escapes and some beyond ASCII.
const QList<QByteArray> Messages = {
    record("D", "every day"),
    record("WMon", "Mondays"),
    record("M3", "March"),
    record("Y29/02/2024", "leap day"),
    record("N15/03/2027", "dentist"),
    record("D", "commas, semicolons; a back\\slash, caf\xe9 \x80"),
};

// What the export of Messages from Monday 4 January 2027 holds, as
// "SUMMARY | DTSTART | RRULE".
const QStringList Exported = {
    QStringLiteral("March | 20270301 | FREQ=DAILY;BYMONTH=3"),
    QStringLiteral("Mondays | 20270104 | FREQ=WEEKLY;BYDAY=MO"),
    QStringLiteral("commas, semicolons; a back\\slash, caf\u00e9 \u20ac | 20270104 | FREQ=DAILY"),
    QStringLiteral("dentist | 20270315 | "),
    QStringLiteral("every day | 20270104 | FREQ=DAILY"),
    QStringLiteral("leap day | 20280229 | FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"),
};

QStringList linesOf(const QList<CalDavEvent> &events)
{
    QStringList lines;
    for (const CalDavEvent &e : events)
        lines << e.line();
    lines.sort();
    return lines;
}

QStringList uidsOf(const QList<CalDavEvent> &events)
{
    QStringList uids;
    for (const CalDavEvent &e : events)
        uids << e.uid;
    uids.sort();
    return uids;
}

const CalDavEvent *withSummary(const QList<CalDavEvent> &events, const QString &summary)
{
    for (const CalDavEvent &e : events)
        if (e.summary == summary)
            return &e;
    return nullptr;
}

QStringList prefixed(const QString &prefix, const QStringList &uids, const QString &suffix)
{
    QStringList out;
    for (const QString &uid : uids)
        out << prefix + uid + suffix;
    out.sort();
    return out;
}

} // namespace

class TestCalDavHarness : public QObject, private CalDavCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theExportReachesThePhone();
    void thePhonesChangesReachTheFile();
    void bothSidesChangedOneEvent_data();
    void bothSidesChangedOneEvent();
    void aMissingFileIsCreatedOnlyWhenAnswered();
    void anEmptiedFileDeletesNothing();
    void theServerDown();

private:
    QString icsFile() const { return path(QStringLiteral("work/quillday.ics")); }
    // The program's export of Messages into icsFile.
    void exportFrom(const QString &from);
    // The export, vdirsyncer's discover and a first sync, all succeeding.
    void exportAndSync();
    QList<CalDavEvent> inFile();
    void configure(const QString &conflictResolution);
};

void TestCalDavHarness::initTestCase()
{
    if (Vdirsyncer::program().isEmpty())
        QD_CANNOT_RUN("vdirsyncer is not installed (scripts/setup.sh installs it)");
}

void TestCalDavHarness::init()
{
    QD_START_CALDAV_CASE();
    configure(Vdirsyncer::FileWins);
    writeMessages(path(QStringLiteral("data")), Messages);
}

void TestCalDavHarness::cleanup()
{
    endCalDav();
    // Nothing the harness started outlives it.
    if (m_tmp) {
        QStringList left;
        QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (procs.hasNext()) {
            QFile cmdline(procs.next() + QStringLiteral("/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(m_tmp->path().toUtf8()))
                left << procs.fileName();
        }
        QVERIFY2(left.isEmpty(), qPrintable("still running: " + left.join(' ')));
    }
    m_tmp.reset();
}

void TestCalDavHarness::configure(const QString &conflictResolution)
{
    const QString why = m_vdirsyncer->configure(icsFile(), m_calendar, conflictResolution);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestCalDavHarness::exportFrom(const QString &from)
{
    ShellRun shell;
    shell.configHome = path(QStringLiteral("config"));
    shell.dataDir = path(QStringLiteral("data"));
    shell.workDir = path(QStringLiteral("work"));
    const ShellResult r = shell({QStringLiteral("--export-ics"), icsFile(), QStringLiteral("--from"), from});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
}

void TestCalDavHarness::exportAndSync()
{
    exportFrom(QStringLiteral("2027-01-04"));
    QD_VERIFY_RUN(m_vdirsyncer->discover());
    QD_VERIFY_RUN(m_vdirsyncer->sync());
}

QList<CalDavEvent> TestCalDavHarness::inFile()
{
    QString why;
    const auto events = CalDavPhone::readFile(icsFile(), &why);
    if (!events)
        QTest::qFail(qPrintable("cannot read the file: " + why), __FILE__, __LINE__);
    return events.value_or(QList<CalDavEvent>());
}

void TestCalDavHarness::theExportReachesThePhone()
{
    exportFrom(QStringLiteral("2027-01-04"));
    const QByteArray written = readFile(icsFile());
    const QList<CalDavEvent> exported = inFile();
    QCOMPARE(contentsOf(exported), Exported);

    QD_VERIFY_RUN(m_vdirsyncer->discover());
    const ToolOutput first = m_vdirsyncer->sync();
    QD_VERIFY_RUN(first);
    QCOMPARE(Vdirsyncer::changesOf(first), prefixed("added ", uidsOf(exported), " to server"));
    const QList<CalDavEvent> held = m_phone->events();
    QCOMPARE(contentsOf(held), Exported);
    QCOMPARE(uidsOf(held), uidsOf(exported));

    // Nothing moves once both sides agree, also after a new export of the
    // same messages, which differs in its DTSTAMP alone. vdirsyncer writes
    // the file anew on every sync, with the export's bytes.
    const ToolOutput again = m_vdirsyncer->sync();
    QD_VERIFY_RUN(again);
    QCOMPARE(Vdirsyncer::changesOf(again), QStringList());
    QCOMPARE(readFile(icsFile()), written);
    exportFrom(QStringLiteral("2027-01-04"));
    const ToolOutput afterExport = m_vdirsyncer->sync();
    QD_VERIFY_RUN(afterExport);
    QCOMPARE(Vdirsyncer::changesOf(afterExport), QStringList());
    QCOMPARE(linesOf(m_phone->events()), linesOf(exported));
}

void TestCalDavHarness::thePhonesChangesReachTheFile()
{
    exportAndSync();
    const QList<CalDavEvent> exported = inFile();
    const CalDavEvent *dentist = withSummary(exported, QStringLiteral("dentist"));
    const CalDavEvent *march = withSummary(exported, QStringLiteral("March"));
    QVERIFY(dentist && march);

    QString why;
    const QString added = m_phone->add(QStringLiteral("from the phone, caf\u00e9"), QDate(2027, 2, 10),
                                       QStringLiteral("FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=2"), {}, &why);
    QVERIFY2(!added.isEmpty(), qPrintable(why));
    QD_VERIFY_RUN(m_phone->change(dentist->uid, {QStringLiteral("dentist, moved"), QDate(2027, 3, 16), std::nullopt}));
    QD_VERIFY_RUN(m_phone->remove(march->uid));

    const ToolOutput sync = m_vdirsyncer->sync();
    QD_VERIFY_RUN(sync);
    QCOMPARE(Vdirsyncer::changesOf(sync),
             QStringList({"added " + added + " to file", "changed " + dentist->uid + " in file",
                          "deleted " + march->uid + " from file"}));
    const QList<CalDavEvent> held = m_phone->events();
    const QList<CalDavEvent> mirrored = inFile();
    QCOMPARE(linesOf(mirrored), linesOf(held));
    QCOMPARE(contentsOf(mirrored),
             QStringList({QStringLiteral("Mondays | 20270104 | FREQ=WEEKLY;BYDAY=MO"),
                          QStringLiteral("commas, semicolons; a back\\slash, caf\u00e9 \u20ac | 20270104 | FREQ=DAILY"),
                          QStringLiteral("dentist, moved | 20270316 | "),
                          QStringLiteral("every day | 20270104 | FREQ=DAILY"),
                          QStringLiteral("from the phone, caf\u00e9 | 20270210 | FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=2"),
                          QStringLiteral("leap day | 20280229 | FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29")}));
    // The events the phone left alone keep the export's own lines.
    for (const CalDavEvent &e : exported) {
        if (e.uid == dentist->uid || e.uid == march->uid)
            continue;
        const auto kept =
            std::find_if(mirrored.begin(), mirrored.end(), [&e](const CalDavEvent &m) { return m.uid == e.uid; });
        QVERIFY(kept != mirrored.end());
        QCOMPARE(kept->ics, e.ics);
    }
}

void TestCalDavHarness::bothSidesChangedOneEvent_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("onServerAfter"); // the event as the server then holds it
    QTest::addColumn<QString>("inFileAfter");
    QTest::addColumn<bool>("syncs");
    QTest::newRow("the file wins") << Vdirsyncer::FileWins << "every day | 20270105 | FREQ=DAILY"
                                   << "every day | 20270105 | FREQ=DAILY" << true;
    QTest::newRow("the server wins") << Vdirsyncer::ServerWins << "every day, phone | 20270104 | FREQ=DAILY"
                                     << "every day, phone | 20270104 | FREQ=DAILY" << true;
    QTest::newRow("no resolution") << Vdirsyncer::NoResolution << "every day, phone | 20270104 | FREQ=DAILY"
                                   << "every day | 20270105 | FREQ=DAILY" << false;
}

void TestCalDavHarness::bothSidesChangedOneEvent()
{
    QFETCH(QString, resolution);
    QFETCH(QString, onServerAfter);
    QFETCH(QString, inFileAfter);
    QFETCH(bool, syncs);
    configure(resolution);
    exportAndSync();
    const QList<CalDavEvent> exported = inFile();
    const CalDavEvent *daily = withSummary(exported, QStringLiteral("every day"));
    QVERIFY(daily);
    const QString uid = daily->uid;

    // The phone renames the event; a later export moves its start.
    QD_VERIFY_RUN(m_phone->change(uid, {QStringLiteral("every day, phone"), std::nullopt, std::nullopt}));
    exportFrom(QStringLiteral("2027-01-05"));
    const ToolOutput sync = m_vdirsyncer->sync();
    if (syncs) {
        QD_VERIFY_RUN(sync);
    } else {
        QVERIFY2(sync.code > 0, sync.describe().constData());
        QVERIFY2(sync.err.contains("One item changed on both sides"), sync.describe().constData());
    }
    const auto find = [&uid](const QList<CalDavEvent> &events) {
        for (const CalDavEvent &e : events)
            if (e.uid == uid)
                return QStringList{e.summary, e.dtstart, e.rrule}.join(QStringLiteral(" | "));
        return QStringLiteral("missing");
    };
    QCOMPARE(find(m_phone->events()), onServerAfter);
    QCOMPARE(find(inFile()), inFileAfter);
}

void TestCalDavHarness::aMissingFileIsCreatedOnlyWhenAnswered()
{
    QString why;
    const QString added = m_phone->add(QStringLiteral("already on the phone"), QDate(2027, 1, 8), {}, {}, &why);
    QVERIFY2(!added.isEmpty(), qPrintable(why));

    // vdirsyncer asks whether to create the file; without an answer it
    // refuses and makes nothing, and sync waits for a discover that did.
    const ToolOutput unanswered = m_vdirsyncer->discover();
    QVERIFY2(unanswered.code > 0, unanswered.describe().constData());
    QVERIFY2(unanswered.out.contains("Should vdirsyncer attempt to create it?"), unanswered.describe().constData());
    QVERIFY(!QFile::exists(icsFile()));
    const ToolOutput undiscovered = m_vdirsyncer->sync();
    QVERIFY2(undiscovered.code > 0 && undiscovered.err.contains("Please run `vdirsyncer discover"),
             undiscovered.describe().constData());
    QVERIFY(!QFile::exists(icsFile()));

    // Answered yes, it creates an empty file, which the first sync fills
    // with what the server holds.
    QD_VERIFY_RUN(m_vdirsyncer->discover("y\n"));
    QVERIFY(QFile::exists(icsFile()));
    QCOMPARE(QFileInfo(icsFile()).size(), 0);
    const ToolOutput sync = m_vdirsyncer->sync();
    QD_VERIFY_RUN(sync);
    QCOMPARE(Vdirsyncer::changesOf(sync), QStringList{"added " + added + " to file"});
    QCOMPARE(linesOf(inFile()), QStringList{added + " | already on the phone | 20270108 | "});

    // A file that goes missing after a sync is asked about again; created,
    // it is an emptied side, which deletes nothing (see below).
    QVERIFY(QFile::remove(icsFile()));
    const ToolOutput gone = m_vdirsyncer->sync();
    QVERIFY2(gone.code > 0 && gone.out.contains("Should vdirsyncer attempt to create it?"), gone.describe().constData());
    const ToolOutput created = m_vdirsyncer->sync({}, "y\n");
    QVERIFY2(created.code > 0 && created.err.contains("was completely emptied"), created.describe().constData());
    QCOMPARE(linesOf(m_phone->events()), QStringList{added + " | already on the phone | 20270108 | "});
}

void TestCalDavHarness::anEmptiedFileDeletesNothing()
{
    exportAndSync();
    const QStringList held = linesOf(m_phone->events());
    QCOMPARE(held.size(), Exported.size());

    // Emptied after a sync, in either form: vdirsyncer refuses and leaves
    // both sides as they are.
    const QByteArray emptyCalendar =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillday//Quillday//EN\r\nEND:VCALENDAR\r\n";
    for (const QByteArray &empty : {QByteArray(), emptyCalendar}) {
        writeFile(icsFile(), empty);
        const ToolOutput sync = m_vdirsyncer->sync();
        QVERIFY2(sync.code > 0, sync.describe().constData());
        QVERIFY2(sync.err.contains("Storage \"file\" was completely emptied"), sync.describe().constData());
        QCOMPARE(readFile(icsFile()), empty);
        QCOMPARE(linesOf(m_phone->events()), held);
    }

    // Only --force-delete takes an empty file as every event deleted.
    const ToolOutput forced = m_vdirsyncer->sync({QStringLiteral("--force-delete")});
    QD_VERIFY_RUN(forced);
    QCOMPARE(Vdirsyncer::changesOf(forced).size(), Exported.size());
    QCOMPARE(linesOf(m_phone->events()), QStringList());
}

void TestCalDavHarness::theServerDown()
{
    exportAndSync();
    const QStringList uids = uidsOf(inFile());
    m_server->stop();
    QVERIFY(!m_server->isRunning());

    // A later export changes the repeating events' starts; the sync fails
    // and the file stays as the export wrote it.
    exportFrom(QStringLiteral("2027-01-05"));
    const QByteArray written = readFile(icsFile());
    const ToolOutput down = m_vdirsyncer->sync();
    QVERIFY2(down.code > 0, down.describe().constData());
    QVERIFY2(down.err.contains(QStringLiteral("127.0.0.1:%1").arg(m_server->port()).toUtf8()),
             down.describe().constData());
    QCOMPARE(readFile(icsFile()), written);

    // Back on the same address, the next sync sends what waited.
    bool cannotRun = false;
    const QString why = m_server->start(&cannotRun);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ToolOutput back = m_vdirsyncer->sync();
    QD_VERIFY_RUN(back);
    QCOMPARE(Vdirsyncer::changesOf(back).size(), 3); // the two daily events and the weekly one
    QCOMPARE(linesOf(m_phone->events()), linesOf(inFile()));
    QCOMPARE(uidsOf(m_phone->events()), uids);
    QCOMPARE(readFile(icsFile()), written);
}

QD_TEST_MAIN(QCoreApplication, TestCalDavHarness)
#include "tst_caldavharness.moc"
