// SPDX-License-Identifier: GPL-3.0-or-later
// quillday --pull on the real program, with the sync file changed as
// vdirsyncer changes it after a download: messages get their UID once and
// keep it; the other side's new, changed and deleted events reach the
// message file; a message changed on both sides keeps this side's version
// and the other goes into a conflict copy that --merge takes; an empty or
// missing sync file deletes nothing; --import-ics writes the sync file that
// quillday.conf names. The engines themselves: tst_syncserver.
#include "ConflictCopies.h"
#include "InstanceLock.h"
#include "ShellRun.h"
#include "SyncLines.h"
#include "TestMain.h"

#include <QDirIterator>
#include <cstdio>
#include <QRegularExpression>
#include <QtTest>

using namespace qd::testing;

namespace {

// The events of an iCalendar file, as "UID|SUMMARY|DTSTART|RRULE", sorted.
QStringList eventsIn(const QByteArray &ics)
{
    QStringList out;
    QString uid, summary, start, rule;
    for (const QByteArray &raw : ics.split('\n')) {
        const QString line = QString::fromUtf8(raw.trimmed());
        if (line == QLatin1StringView("BEGIN:VEVENT"))
            uid = summary = start = rule = QString();
        else if (line.startsWith(QLatin1StringView("UID:")))
            uid = line.mid(4);
        else if (line.startsWith(QLatin1StringView("SUMMARY:")))
            summary = line.mid(8);
        else if (line.startsWith(QLatin1StringView("DTSTART")))
            start = line.mid(line.indexOf(u':') + 1);
        else if (line.startsWith(QLatin1StringView("RRULE:")))
            rule = line.mid(6);
        else if (line == QLatin1StringView("END:VEVENT"))
            out << QStringList{uid, summary, start, rule}.join(u'|');
    }
    out.sort();
    return out;
}

// One all-day event as a phone's client writes it.
QByteArray phoneEvent(const QByteArray &uid, const QByteArray &summary, const QByteArray &date, const QByteArray &rrule = {})
{
    return "BEGIN:VEVENT\r\nSUMMARY:" + summary + "\r\nDTSTART;VALUE=DATE:" + date + "\r\nDTSTAMP:20261220T101010Z\r\n" +
           (rrule.isEmpty() ? QByteArray() : "RRULE:" + rrule + "\r\n") + "UID:" + uid + "\r\nSEQUENCE:1\r\nEND:VEVENT\r\n";
}

// The file with the event of uid taken out, or put in place of it.
QByteArray withEvent(const QByteArray &ics, const QByteArray &uid, const QByteArray &event = {})
{
    const qsizetype u = ics.indexOf("UID:" + uid + "\r\n");
    if (u < 0)
        return QByteArray(ics).replace("END:VCALENDAR", event + "END:VCALENDAR");
    const qsizetype begin = ics.lastIndexOf("BEGIN:VEVENT", u);
    const qsizetype end = ics.indexOf("END:VEVENT\r\n", u) + 12;
    return ics.left(begin) + event + ics.mid(end);
}

QStringList filesIn(const QString &dir, const QString &pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
}

} // namespace

class TestSyncFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void messagesKeepTheirUid();
    void theOtherSidesChangesArrive();
    void bothSidesChangedOneMessage();
    void anEmptyOrMissingFileDeletesNothing_data();
    void anEmptyOrMissingFileDeletesNothing();
    void aChangeNoRuleExpressesIsReported();
    void anotherMessageFileDeletesNothing();
    void aFileNotReadWholeChangesNothing();
    void theCommandsThatChangeMessagesSync();
    void refusedWhileTheWindowHoldsTheFolder();
    void usageErrors_data();
    void usageErrors();

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString data(const QString &name = QString()) const { return QDir(m_tmp->filePath("data")).filePath(name); }
    QString mirror() const { return m_tmp->filePath("sync/quillday.ics"); }
    ShellRun shell() const
    {
        ShellRun run;
        run.configHome = m_tmp->filePath("config");
        run.dataDir = data();
        run.workDir = m_tmp->path();
        return run;
    }
    // The first pull, and a sync of the other side that sends every event,
    // followed by its pull.
    void firstSync()
    {
        QCOMPARE(pull().code, 0);
        rewrite(readFile(mirror()));
        QCOMPARE(pull().code, 0);
    }
    // The sync file written anew, as vdirsyncer writes it: a new file put
    // in place of the old one.
    void rewrite(const QByteArray &bytes)
    {
        writeFile(mirror() + ".new", bytes);
        QVERIFY(::rename(QFile::encodeName(mirror() + ".new").constData(), QFile::encodeName(mirror()).constData()) == 0);
    }
    ShellResult pull(int expectedCode = 0)
    {
        const ShellResult r = shell()({"--pull", "--sync-file", mirror()});
        if (r.code != expectedCode)
            qWarning().noquote() << "--pull:" << r.code << r.out << r.err;
        return r;
    }
};

void TestSyncFile::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir(m_tmp->path()).mkpath("config"));
    QVERIFY(QDir(m_tmp->path()).mkpath("sync"));
    writeMessages(data(), {record("D", "every day"), record("WMon", "Mondays"), record("N15/03/2027", "dentist")});
}

void TestSyncFile::messagesKeepTheirUid()
{
    // A field of another program's, and a record with no text at all.
    writeMessages(data(), {record("D", "every day"), record("N15/03/2027", "dentist") + Sep + "note=x" + Sep,
                           QByteArray("WTue")});
    const ShellResult exported = shell()({"--export-ics", "-"});
    QCOMPARE(exported.code, 0);
    const QStringList before = eventsIn(exported.out);
    auto exportedUid = [&before](const char *summary) {
        return before.filter(QStringLiteral("|%1|").arg(QLatin1StringView(summary))).value(0).section('|', 0, 0).toLatin1();
    };

    QCOMPARE(pull().code, 0);
    const QByteArrayList lines = linesIn(data("QDMFile.Txt"));
    QCOMPARE(lines.size(), 3);
    // The UID the export gave is the one kept: a calendar that has the
    // export already keeps its events. Every other byte stays.
    QCOMPARE(lines[0], record("D", "every day") + Sep + "uid=" + exportedUid("every day"));
    QCOMPARE(lines[1], record("N15/03/2027", "dentist") + Sep + "note=x" + Sep + Sep + "uid=" + exportedUid("dentist"));
    QVERIFY(lines[2].startsWith("WTue" + Sep + Sep + "uid="));
    QCOMPARE(eventsIn(readFile(mirror())).size(), 3);
    const QByteArray written = readFile(mirror());
    QVERIFY(!written.contains("CALSCALE") && !written.contains("X-WR-CALNAME"));

    // Nothing changed: nothing is written.
    const QByteArray messages = readFile(data("QDMFile.Txt"));
    const ShellResult again = pull();
    QCOMPARE(again.code, 0);
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(readFile(data("QDMFile.Txt")), messages);
    QCOMPARE(readFile(mirror()), written);

    // A message changed here, text and date, is the same event changed.
    QByteArrayList changed = lines;
    changed[1].replace("15/03/2027" + Sep + "dentist", "16/03/2027" + Sep + "dentist, moved");
    writeFile(data("QDMFile.Txt"), linesOf(changed));
    QCOMPARE(pull().code, 0);
    QCOMPARE(readFile(data("QDMFile.Txt")), linesOf(changed));
    const QStringList after = eventsIn(readFile(mirror()));
    QVERIFY2(after.contains(QString::fromLatin1(uidOf(changed[1])) + "|dentist\\, moved|20270316|"),
             qPrintable(after.join('\n')));
    // The export names it so too.
    QVERIFY(eventsIn(shell()({"--export-ics", "-"}).out).contains(after.filter("dentist").first()));
}

void TestSyncFile::theOtherSidesChangesArrive()
{
    firstSync();
    const QByteArrayList lines = linesIn(data("QDMFile.Txt"));
    const QByteArray daily = uidOf(lines[0]), mondays = uidOf(lines[1]), dentist = uidOf(lines[2]);
    // As vdirsyncer leaves it after a download: a new event, one changed in
    // the phone's way, one deleted.
    QByteArray ics = readFile(mirror());
    ics = withEvent(ics, "phone-1", phoneEvent("phone-1", "from the phone", "20270210", "FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=2"));
    ics = withEvent(ics, dentist, phoneEvent(dentist, "dentist\\, moved", "20270316"));
    ics = withEvent(ics, mondays);
    rewrite(ics);

    const ShellResult r = pull();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QByteArray());
    const QStringList removedFiles = filesIn(data(), "QDMFile (removed by sync *).Txt");
    QCOMPARE(removedFiles.size(), 1);
    QVERIFY(QRegularExpression(R"(^QDMFile \(removed by sync \d{4}-\d\d-\d\d \d\d\.\d\d\)\.Txt$)").match(removedFiles[0]).hasMatch());
    QCOMPARE(linesIn(data(removedFiles[0])), QByteArrayList{lines[1]});
    QVERIFY2(r.out.contains("Removed 1 message deleted in the calendar; its line is kept in " +
                            data(removedFiles[0]).toUtf8()),
             r.out.constData());
    QVERIFY2(r.out.contains("Added 1 message from " + mirror().toUtf8()), r.out.constData());
    QVERIFY2(r.out.contains("Changed 1 message"), r.out.constData());
    QCOMPARE(linesIn(data("QDMFile.Txt")),
             QByteArrayList({lines[0], record("N16/03/2027", "dentist, moved") + Sep + "uid=" + dentist,
                             record("Y10/02/2027", "from the phone") + Sep + "from=2027-02-10" + Sep + "uid=phone-1"}));
    // The phone's events stay as the phone wrote them.
    const QByteArray written = readFile(mirror());
    QVERIFY(written.contains(phoneEvent("phone-1", "from the phone", "20270210", "FREQ=YEARLY;BYMONTHDAY=10;BYMONTH=2")));
    QVERIFY(written.contains(phoneEvent(dentist, "dentist\\, moved", "20270316")));
    QVERIFY(!written.contains(mondays));
    QVERIFY(written.contains("UID:" + daily));
    QCOMPARE(written.count("PRODID"), 1);
    QCOMPARE(pull().out, mirror().toUtf8() + " holds 3 events, as before\n");
}

void TestSyncFile::bothSidesChangedOneMessage()
{
    firstSync();
    QByteArrayList lines = linesIn(data("QDMFile.Txt"));
    const QByteArray dentist = uidOf(lines[2]);
    rewrite(withEvent(readFile(mirror()), dentist, phoneEvent(dentist, "dentist (phone)", "20270317")));
    lines[2].replace("dentist", "dentist (here)");
    writeFile(data("QDMFile.Txt"), linesOf(lines));

    const ShellResult r = pull();
    QCOMPARE(r.code, 0);
    QCOMPARE(linesIn(data("QDMFile.Txt")), lines);
    QVERIFY2(eventsIn(readFile(mirror())).contains(QString::fromLatin1(dentist) + "|dentist (here)|20270315|"),
             readFile(mirror()).constData());
    const QStringList copies = filesIn(data(), "QDMFile (sync conflict *).Txt");
    QCOMPARE(copies.size(), 1);
    QVERIFY2(r.out.contains("1 message changed on both sides keeps the message file's version; the calendar's is in " +
                            data(copies[0]).toUtf8()),
             r.out.constData());
    // The copy is the message file with the calendar's version in place of
    // this side's; --merge adds it.
    QCOMPARE(linesIn(data(copies[0])), QByteArrayList({lines[0], lines[1], record("N17/03/2027", "dentist (phone)")}));
    const ShellResult merged = shell()({"--merge", data(copies[0]), "--sync-file", mirror()});
    QCOMPARE(merged.code, 0);
    QVERIFY2(merged.out.startsWith("Added 1 line to"), merged.out.constData());
    const QByteArrayList after = linesIn(data("QDMFile.Txt"));
    QCOMPARE(after.size(), 4);
    QVERIFY(after[3].startsWith(record("N17/03/2027", "dentist (phone)") + Sep + "uid="));
    // Merged, it is a message of its own, and an event of its own.
    QCOMPARE(eventsIn(readFile(mirror())).size(), 4);
    QVERIFY(uidOf(after[3]) != dentist);
}

void TestSyncFile::anEmptyOrMissingFileDeletesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing") << QByteArray() << true;
    QTest::newRow("no bytes") << QByteArray() << false;
    QTest::newRow("a calendar of no event")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillday//Quillday//EN\r\nEND:VCALENDAR\r\n") << false;
}

void TestSyncFile::anEmptyOrMissingFileDeletesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, missing);
    firstSync();
    const QByteArray messages = readFile(data("QDMFile.Txt"));
    const QStringList events = eventsIn(readFile(mirror()));
    if (missing)
        QVERIFY(QFile::remove(mirror()));
    else
        writeFile(mirror(), file);
    const ShellResult r = pull();
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("held no event: nothing was deleted"), r.out.constData());
    QCOMPARE(readFile(data("QDMFile.Txt")), messages);
    QCOMPARE(eventsIn(readFile(mirror())), events);
    QCOMPARE(filesIn(data(), "*removed*"), QStringList());
}

void TestSyncFile::aChangeNoRuleExpressesIsReported()
{
    firstSync();
    const QByteArray messages = readFile(data("QDMFile.Txt"));
    const QByteArray mondays = uidOf(linesIn(data("QDMFile.Txt"))[1]);
    const QByteArray theirs = phoneEvent(mondays, "Mondays", "20270104", "FREQ=WEEKLY;BYDAY=MO,TU");
    rewrite(withEvent(readFile(mirror()), mondays, theirs));
    const ShellResult r = pull(1);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("quillday: quillday.ics:") && r.err.contains("\"Mondays\": changed in the calendar as no rule "
                                                                       "of Quillday's can say (BYDAY=MO,TU: more than one "
                                                                       "weekday; a message repeats on one); the message "
                                                                       "stays as it was"),
             r.err.constData());
    QCOMPARE(readFile(data("QDMFile.Txt")), messages);
    // The calendar's version is not sent back over: it stays in the file.
    QVERIFY(readFile(mirror()).contains(theirs));
    const ShellResult again = pull();
    QCOMPARE(again.code, 0);
    QCOMPARE(again.err, QByteArray());
}

void TestSyncFile::anotherMessageFileDeletesNothing()
{
    firstSync();
    const QByteArray ics = readFile(mirror());
    // Another data folder with the same sync file: its state says nothing
    // of this folder's messages, whose events then come in as new ones.
    ShellRun other = shell();
    other.dataDir = m_tmp->filePath("other");
    writeMessages(other.dataDir, {record("D", "elsewhere")});
    const ShellResult r = other({"--pull", "--sync-file", mirror()});
    QCOMPARE(r.code, 0);
    QCOMPARE(linesIn(QDir(other.dataDir).filePath("QDMFile.Txt")).size(), 4);
    QCOMPARE(eventsIn(readFile(mirror())).size(), 4);
    QVERIFY(eventsIn(readFile(mirror())).join('\n').contains("elsewhere"));
    for (const QString &e : eventsIn(ics))
        QVERIFY(eventsIn(readFile(mirror())).contains(e));
}

void TestSyncFile::aFileNotReadWholeChangesNothing()
{
    firstSync();
    const QByteArray messages = readFile(data("QDMFile.Txt"));
    const QByteArray cut = readFile(mirror()).left(readFile(mirror()).lastIndexOf("END:VEVENT"));
    writeFile(mirror(), cut);
    const ShellResult r = pull(1);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith("quillday: " + mirror().toUtf8() + ": it is not an iCalendar file read whole ("), r.err.constData());
    QVERIFY2(r.err.endsWith("). Nothing was changed\n"), r.err.constData());
    QCOMPARE(readFile(data("QDMFile.Txt")), messages);
    QCOMPARE(readFile(mirror()), cut);
}

void TestSyncFile::theCommandsThatChangeMessagesSync()
{
    // SyncFile in quillday.conf, after the keys there.
    QVERIFY(QDir(m_tmp->path()).mkpath("config/quillday"));
    writeFile(m_tmp->filePath("config/quillday/quillday.conf"),
              "[General]\nDataFolder=" + data().toUtf8() + "\nSyncFile=" + mirror().toUtf8() + "\n");
    const QString ics = m_tmp->filePath("new.ics");
    writeFile(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + phoneEvent("x-1", "imported", "20270401") +
                       "END:VCALENDAR\r\n");
    ShellRun run = shell();
    run.dataDir.clear();
    const ShellResult dry = run({"--import-ics", ics, "--dry-run"});
    QCOMPARE(dry.code, 0);
    QVERIFY(!QFile::exists(mirror()));
    const ShellResult r = run({"--import-ics", ics});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(mirror().toUtf8() + " holds 4 events\n"), r.out.constData());
    QVERIFY(eventsIn(readFile(mirror())).join('\n').contains("|imported|20270401|"));
    QCOMPARE(run({"--pull"}).code, 0);
    const ShellResult added = run({"--add", "2027-05-01", "added here"});
    QVERIFY2(added.code == 0 && added.err.isEmpty(), (added.out + added.err).constData());
    QVERIFY(eventsIn(readFile(mirror())).join('\n').contains("|added here|20270501|"));
    // A relative SyncFile names no one file.
    writeFile(m_tmp->filePath("config/quillday/quillday.conf"), "[General]\nSyncFile=quillday.ics\n");
    run.dataDir = data();
    const ShellResult relative = run({"--pull"});
    QCOMPARE(relative.code, 1);
    QVERIFY2(relative.err.contains("is \"quillday.ics\", which is not an absolute path"), relative.err.constData());
}

void TestSyncFile::refusedWhileTheWindowHoldsTheFolder()
{
    // The window holds the folder's lock for its run, and the message file
    // as it read it.
    qd::DataFolderLock window(data());
    QCOMPARE(window.take(), qd::InstanceLock::Taken);
    const QByteArray before = readFile(data("QDMFile.Txt"));
    const ShellResult r = pull(1);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, "quillday: Quillday is running on " + data().toUtf8() +
                        "; its window keeps the sync file. Nothing was changed\n");
    QCOMPARE(readFile(data("QDMFile.Txt")), before);
    QVERIFY(!QFile::exists(mirror()));
}

void TestSyncFile::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("no sync file") << QStringList{"--pull"} << 2 << QByteArray("quillday: --pull needs the sync file: --sync-file FILE, or SyncFile in ");
    QTest::newRow("a value") << QStringList{"--pull", "x.ics"} << 2 << QByteArray("quillday: unexpected argument 'x.ics' after --pull");
    QTest::newRow("not with --list") << QStringList{"--sync-file", "x.ics", "--list"} << 2
                                     << QByteArray("quillday: --sync-file goes with --import-ics or --merge or --add or --pull, not with --list");
    QTest::newRow("no file") << QStringList{"--pull", "--sync-file"} << 2 << QByteArray("quillday: --sync-file needs a file");
    QTest::newRow("the message file") << QStringList{"--pull", "--sync-file", "QDMFile.Txt"} << 1
                                      << QByteArray("quillday: The sync file ");
}

void TestSyncFile::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, error);
    ShellRun run = shell();
    run.workDir = data();
    const QByteArray before = readFile(data("QDMFile.Txt"));
    const ShellResult r = run(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.startsWith(error), r.err.constData());
    QCOMPARE(readFile(data("QDMFile.Txt")), before);
}

QD_TEST_MAIN(QCoreApplication, TestSyncFile)
#include "tst_syncfile.moc"
