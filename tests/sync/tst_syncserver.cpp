// SPDX-License-Identifier: GPL-3.0-or-later
// The message file on a CalDAV server, end to end: a private Radicale,
// vdirsyncer keeping the sync file in step with it as the README's recipe
// sets it up ("b wins": the server's version comes down, and --pull keeps
// both), a phone writing to the server, and the real program's --pull
// between two syncs, as the README's timer runs them. Exits 77 without
// Radicale, vdirsyncer or python3-caldav (scripts/setup.sh installs them).
#include "CalDavServer.h"
#include "ShellRun.h"
#include "SyncLines.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QtTest>

using namespace qd::testing;

namespace {

const CalDavEvent *withUid(const QList<CalDavEvent> &events, const QByteArray &uid)
{
    for (const CalDavEvent &e : events)
        if (e.uid == QString::fromLatin1(uid))
            return &e;
    return nullptr;
}

} // namespace

class TestSyncServer : public QObject, private CalDavCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void anExportOnTheServerKeepsItsEvents();
    void thePhonesChangesReachTheMessageFile();
    void theMessageFilesChangesReachTheServer();
    void bothSidesChangedOneMessage();
    void aMissingOrEmptiedSyncFileDeletesNothing_data();
    void aMissingOrEmptiedSyncFileDeletesNothing();
    void theServerDown();

private:
    QString messageFile() const { return path(QStringLiteral("data/QDMFile.Txt")); }
    QString syncFile() const { return path(QStringLiteral("work/quillday.ics")); }
    ShellRun shell() const
    {
        ShellRun run;
        run.configHome = path(QStringLiteral("config"));
        run.dataDir = path(QStringLiteral("data"));
        run.workDir = path(QStringLiteral("work"));
        return run;
    }
    ShellResult pull() const { return shell()({QStringLiteral("--pull"), QStringLiteral("--sync-file"), syncFile()}); }
    // Syncs until both sides agree, each followed by a pull as in the
    // README's timer; then a further sync and pull find nothing to do.
    void syncAll();
};

#define VERIFY_PULL(result)                                                                                            \
    do {                                                                                                               \
        const ShellResult &r_ = (result);                                                                              \
        QVERIFY2(r_.code == 0 && r_.err.isEmpty(), (r_.out + r_.err).constData());                                     \
    } while (false)

void TestSyncServer::initTestCase()
{
    if (Vdirsyncer::program().isEmpty())
        QD_CANNOT_RUN("vdirsyncer is not installed (scripts/setup.sh installs it)");
}

void TestSyncServer::init()
{
    QD_START_CALDAV_CASE();
    const QString notConfigured = m_vdirsyncer->configure(syncFile(), m_calendar, Vdirsyncer::ServerWins);
    QVERIFY2(notConfigured.isEmpty(), qPrintable(notConfigured));
    writeMessages(path(QStringLiteral("data")),
                  {record("D", "every day"), record("WMon", "Mondays"), record("N15/03/2027", "dentist"),
                   record("Y29/02/2024", "leap day")});

    // The first pull writes the sync file, so vdirsyncer need not ask
    // whether to create it; the first sync sends every message.
    VERIFY_PULL(pull());
    QD_VERIFY_RUN(m_vdirsyncer->discover());
    const ToolOutput first = m_vdirsyncer->sync();
    QD_VERIFY_RUN(first);
    QCOMPARE(Vdirsyncer::changesOf(first).size(), 4);
    // The pull after every sync tells the events the server took from
    // those it has not yet.
    VERIFY_PULL(pull());
}

void TestSyncServer::cleanup()
{
    endCalDav();
    m_tmp.reset();
}

void TestSyncServer::syncAll()
{
    for (int run = 0; run < 2; ++run) {
        QD_VERIFY_RUN(m_vdirsyncer->sync());
        VERIFY_PULL(pull());
    }
    const ToolOutput settled = m_vdirsyncer->sync();
    QD_VERIFY_RUN(settled);
    QCOMPARE(Vdirsyncer::changesOf(settled), QStringList());
    const ShellResult nothing = pull();
    VERIFY_PULL(nothing);
    QVERIFY2(nothing.out.endsWith(", as before\n"), nothing.out.constData());
}

void TestSyncServer::anExportOnTheServerKeepsItsEvents()
{
    // A calendar that got the export through vdirsyncer before the sync
    // file took the export's place: the messages take the UIDs of its
    // events, and nothing is sent twice.
    QString notMade;
    const QString calendar = m_server->makeCalendar(QStringLiteral("exported"), &notMade);
    QVERIFY2(!calendar.isEmpty(), qPrintable(notMade));
    const QString file = path(QStringLiteral("work/exported.ics"));
    Vdirsyncer vdirsyncer(path(QStringLiteral("vdirsyncer-exported")));
    const QString notConfigured = vdirsyncer.configure(file, calendar, Vdirsyncer::ServerWins);
    QVERIFY2(notConfigured.isEmpty(), qPrintable(notConfigured));
    ShellRun run = shell();
    run.dataDir = path(QStringLiteral("exported"));
    writeMessages(run.dataDir, {record("D", "every day"), record("WMon", "Mondays"), record("N15/03/2027", "dentist")});
    QCOMPARE(run({QStringLiteral("--export-ics"), file}).code, 0);
    QD_VERIFY_RUN(vdirsyncer.discover());
    QD_VERIFY_RUN(vdirsyncer.sync());
    const CalDavPhone phone(calendar, path(QStringLiteral("phone")));
    const std::optional<QList<CalDavEvent>> exported = phone.list();
    QVERIFY(exported && exported->size() == 3);

    for (int pass = 0; pass < 2; ++pass) {
        VERIFY_PULL(run({QStringLiteral("--pull"), QStringLiteral("--sync-file"), file}));
        QD_VERIFY_RUN(vdirsyncer.sync());
    }
    const std::optional<QList<CalDavEvent>> held = phone.list();
    QVERIFY(held);
    QStringList before, after, kept;
    for (const CalDavEvent &e : *exported)
        before << e.uid;
    for (const CalDavEvent &e : *held)
        after << e.uid;
    for (const QByteArray &line : linesIn(QDir(run.dataDir).filePath(QStringLiteral("QDMFile.Txt"))))
        kept << QString::fromLatin1(uidOf(line));
    before.sort();
    kept.sort();
    QCOMPARE(after, before);
    QCOMPARE(kept, before);
    QCOMPARE(contentsOf(*held), contentsOf(*exported));
}

void TestSyncServer::thePhonesChangesReachTheMessageFile()
{
    const QByteArrayList lines = linesIn(messageFile());
    const QByteArray mondays = uidOf(lines[1]), dentist = uidOf(lines[2]);
    QString why;
    const QString added = m_phone->add(QStringLiteral("from the phone, caf\u00e9"), QDate(2027, 2, 10),
                                       QStringLiteral("FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=2"), {}, &why);
    QVERIFY2(!added.isEmpty(), qPrintable(why));
    QD_VERIFY_RUN(m_phone->change(QString::fromLatin1(dentist), {QStringLiteral("dentist, moved"), QDate(2027, 3, 16), std::nullopt}));
    QD_VERIFY_RUN(m_phone->remove(QString::fromLatin1(mondays)));

    syncAll();
    const QByteArrayList after = linesIn(messageFile());
    QCOMPARE(after.size(), 4);
    QCOMPARE(after[0], lines[0]);
    QCOMPARE(after[1], record("N16/03/2027", "dentist, moved") + Sep + "uid=" + dentist);
    QCOMPARE(after[2], lines[3]);
    QCOMPARE(after[3], record("Y10/02/2027", "from the phone, caf\xe9") + Sep + "from=2027-02-10" + Sep + "uid=" +
                           added.toLatin1());
    const QStringList removed = QDir(path(QStringLiteral("data"))).entryList({"QDMFile (removed by sync *).Txt"});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(linesIn(path(QStringLiteral("data/")) + removed[0]), QByteArrayList{lines[1]});
    // The phone's events stay as the phone wrote them.
    const CalDavEvent *fromPhone = withUid(m_phone->events(), added.toLatin1());
    QVERIFY(fromPhone);
    QCOMPARE(fromPhone->rrule, QStringLiteral("FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=2"));
    QCOMPARE(m_phone->events().size(), 4);
}

void TestSyncServer::theMessageFilesChangesReachTheServer()
{
    QByteArrayList lines = linesIn(messageFile());
    const QByteArray daily = uidOf(lines[0]), mondays = uidOf(lines[1]);
    // Added by the import, which writes the sync file itself...
    const QString ics = path(QStringLiteral("work/new.ics"));
    writeFile(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:imported-1\r\nDTSTAMP:20261220T101010Z\r\n"
                   "DTSTART;VALUE=DATE:20270401\r\nSUMMARY:imported\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const ShellResult imported = shell()({QStringLiteral("--import-ics"), ics, QStringLiteral("--sync-file"), syncFile()});
    QVERIFY2(imported.code == 0, (imported.out + imported.err).constData());
    const ToolOutput sent = m_vdirsyncer->sync();
    QD_VERIFY_RUN(sent);
    QCOMPARE(Vdirsyncer::changesOf(sent).size(), 1);
    QVERIFY(contentsOf(m_phone->events()).contains(QStringLiteral("imported | 20270401 | ")));

    // ...changed and removed as the window writes the file.
    lines = linesIn(messageFile());
    lines[0].replace("every day", "every day, renamed");
    lines.removeAt(1);
    writeFile(messageFile(), linesOf(lines));
    syncAll();
    const QList<CalDavEvent> held = m_phone->events();
    QCOMPARE(held.size(), 4);
    QVERIFY(!withUid(held, mondays));
    const CalDavEvent *renamed = withUid(held, daily);
    QVERIFY(renamed);
    QCOMPARE(renamed->summary, QStringLiteral("every day, renamed"));
    QCOMPARE(linesIn(messageFile()), lines);
}

void TestSyncServer::bothSidesChangedOneMessage()
{
    QByteArrayList lines = linesIn(messageFile());
    const QByteArray dentist = uidOf(lines[2]);
    // Changed here and written to the sync file, and on the phone before
    // the next sync.
    lines[2].replace("dentist", "dentist (here)");
    writeFile(messageFile(), linesOf(lines));
    VERIFY_PULL(pull());
    QD_VERIFY_RUN(m_phone->change(QString::fromLatin1(dentist), {QStringLiteral("dentist (phone)"), std::nullopt, std::nullopt}));

    syncAll();
    QCOMPARE(linesIn(messageFile()), lines);
    const CalDavEvent *held = withUid(m_phone->events(), dentist);
    QVERIFY(held);
    QCOMPARE(held->summary, QStringLiteral("dentist (here)"));
    const QStringList copies = QDir(path(QStringLiteral("data"))).entryList({"QDMFile (sync conflict *).Txt"});
    QCOMPARE(copies.size(), 1);
    // The phone's version is kept, and --merge makes a message of it,
    // which the next sync sends as an event of its own.
    const ShellResult merged = shell()({QStringLiteral("--merge"), path(QStringLiteral("data/")) + copies[0],
                                        QStringLiteral("--sync-file"), syncFile()});
    QVERIFY2(merged.code == 0, (merged.out + merged.err).constData());
    QVERIFY(linesIn(messageFile()).last().startsWith(record("N15/03/2027", "dentist (phone)") + Sep + "uid="));
    syncAll();
    QVERIFY(contentsOf(m_phone->events()).contains(QStringLiteral("dentist (phone) | 20270315 | ")));
    QVERIFY(contentsOf(m_phone->events()).contains(QStringLiteral("dentist (here) | 20270315 | ")));
}

void TestSyncServer::aMissingOrEmptiedSyncFileDeletesNothing_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing") << true;
    QTest::newRow("emptied") << false;
}

void TestSyncServer::aMissingOrEmptiedSyncFileDeletesNothing()
{
    QFETCH(bool, missing);
    const QByteArray messages = readFile(messageFile());
    const QStringList held = contentsOf(m_phone->events());
    if (missing)
        QVERIFY(QFile::remove(syncFile()));
    else
        writeFile(syncFile(), QByteArray());
    // The pull deletes nothing and writes every message again, which
    // vdirsyncer then finds the same as the server's.
    const ShellResult r = pull();
    VERIFY_PULL(r);
    QVERIFY2(r.out.contains("held no event: nothing was deleted"), r.out.constData());
    QCOMPARE(readFile(messageFile()), messages);
    syncAll();
    QCOMPARE(readFile(messageFile()), messages);
    QCOMPARE(contentsOf(m_phone->events()), held);
}

void TestSyncServer::theServerDown()
{
    QByteArrayList lines = linesIn(messageFile());
    m_server->stop();
    lines[0].replace("every day", "every day, while the server was down");
    writeFile(messageFile(), linesOf(lines));

    // vdirsyncer fails and leaves the file; Quillday goes on, and loses
    // nothing.
    const ToolOutput down = m_vdirsyncer->sync();
    QVERIFY2(down.code > 0, down.describe().constData());
    VERIFY_PULL(pull());
    QVERIFY2(!m_vdirsyncer->sync().ok(), "the server is down");
    VERIFY_PULL(pull());
    QCOMPARE(linesIn(messageFile()), lines);

    bool cannotRun = false;
    const QString why = m_server->start(&cannotRun);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    syncAll();
    const CalDavEvent *changed = withUid(m_phone->events(), uidOf(lines[0]));
    QVERIFY(changed);
    QCOMPARE(changed->summary, QStringLiteral("every day, while the server was down"));
    QCOMPARE(linesIn(messageFile()), lines);
}

QD_TEST_MAIN(QCoreApplication, TestSyncServer)
#include "tst_syncserver.moc"
