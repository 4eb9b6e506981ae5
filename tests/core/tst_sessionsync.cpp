// SPDX-License-Identifier: GPL-3.0-or-later
// When the session syncs its sync file, with a sync of the test's own in the
// place of the calendar's: once after the start-up and after each change of
// the message file, with the change saved before it; when the sync file or
// the message file changed on disk, but not after its own write; a sync that
// writes the message file is shown; what it tells comes once, and a sync
// that fails never undoes or repeats the edit that called it.
#include "DataFiles.h"
#include "Error.h"
#include "FileStamp.h"
#include "SaveFile.h"
#include "Session.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

using namespace qd;
using namespace qd::testing;

namespace {

const QDate Today(2026, 12, 20);
const QByteArray A = rec("D", "a"), B = rec("D", "b");
const QByteArray FromCalendar = rec("D", "from the calendar");

DialogChoices daily(const QString &text) { return {RuleKind::Daily, QDate(), text}; }

// The calendar's side of the test: each sync is counted with the message
// file as it then held, writes the sync file anew, and does what the test
// asks of the next one.
struct FakeCalendar {
    QString syncFile;
    QString messageFile;
    QList<QByteArray> seen; // the message file at each sync
    // For the syncs to come: added to the message file, told, thrown.
    QByteArray add;
    QString news, problems, error;
    bool changedUnderIt = false;
    bool leavesNoFile = false; // the message file left as a FIFO, which cannot be read

    SyncReport operator()()
    {
        seen << readFile(messageFile);
        if (changedUnderIt)
            throw FileChangedElsewhere(syncFile);
        if (!error.isEmpty())
            throw QuilldayError(error);
        SyncReport report;
        if (!add.isEmpty()) {
            saveFile(messageFile, seen.last() + std::exchange(add, {}));
            report.messageFileWritten = true;
        }
        if (leavesNoFile) {
            QFile::remove(messageFile);
            ::mkfifo(QFile::encodeName(messageFile).constData(), 0600);
            report.messageFileWritten = true;
        }
        report.syncFileStamp = saveFile(syncFile, "BEGIN:VCALENDAR\r\n" + QByteArray::number(seen.size()) + "\r\n");
        report.news = news;
        report.problems = problems;
        return report;
    }
};

class Told : public SessionListener {
public:
    explicit Told(Session &session) : m_session(session) { session.addListener(this); }
    ~Told() override { m_session.removeListener(this); }
    QStringList texts;
    void syncTold(const QString &text) override { texts << text; }

private:
    Session &m_session;
};

struct Fixture : TestFolder {
    FakeCalendar calendar;
    std::unique_ptr<Session> session;

    explicit Fixture(const QByteArray &messages = A + B)
    {
        writeFile(path(MessFileName), messages);
        calendar.syncFile = path("calendar/quillday.ics");
        calendar.messageFile = path(MessFileName);
        QDir().mkpath(path("calendar"));
        session = std::make_unique<Session>(DataPaths{dir.path()}, DateForms());
        session->keepSyncFile(calendar.syncFile, [this] { return calendar(); });
    }
    void start() { session->startUp(StartOptions(), Today); }
};

} // namespace

class TestSessionSync : public QObject {
    Q_OBJECT
private slots:
    void syncsOnceAfterEachChange_data();
    void syncsOnceAfterEachChange();
    void aSyncThatWritesTheMessageFileIsShown();
    void followsTheSyncFileAndTheMessageFile_data();
    void followsTheSyncFileAndTheMessageFile();
    void toldOnceAndNeverUndoingTheEdit();
    void noSyncWithoutAMessageFileReadWhole();
    void aMessageFileTheSyncLeftUnreadableFailsNoEdit();
};

void TestSessionSync::syncsOnceAfterEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("synced"); // the message file the sync saw
    QTest::newRow("add") << "add" << A + B + rec("D", "typed");
    QTest::newRow("change") << "change" << A + rec("D", "typed");
    QTest::newRow("remove") << "remove" << B;
    QTest::newRow("merge a conflict copy") << "merge" << A + B + rec("D", "from the laptop");
    QTest::newRow("a scheme added: no sync") << "scheme" << QByteArray();
}

void TestSessionSync::syncsOnceAfterEachChange()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, synced);
    Fixture fx;
    fx.start();
    QCOMPARE(fx.calendar.seen, QList<QByteArray>{A + B});
    if (change == "add") {
        fx.session->beginAdd(Today);
        fx.session->finishEdit(daily("typed"));
    } else if (change == "change") {
        QVERIFY(fx.session->beginChange(1));
        fx.session->finishEdit(daily("typed"));
    } else if (change == "remove") {
        fx.session->remove(0);
    } else if (change == "merge") {
        writeFile(fx.path("QDMFile.sync-conflict-20261219-080000-ABCDEFG.Txt"), A + rec("D", "from the laptop"));
        const QList<ConflictCopy> copies = fx.session->newConflictCopies();
        QCOMPARE(copies.size(), 1);
        fx.session->mergeConflictCopy(copies.first());
    } else {
        fx.session->addScheme("Laptop");
    }
    const QList<QByteArray> expected = synced.isEmpty() ? QList<QByteArray>{A + B} : QList<QByteArray>{A + B, synced};
    QCOMPARE(fx.calendar.seen, expected);
    // Its own write of the sync file brings no sync of its own.
    fx.session->followFiles();
    QCOMPARE(fx.calendar.seen, expected);
}

void TestSessionSync::aSyncThatWritesTheMessageFileIsShown()
{
    Fixture fx;
    fx.calendar.add = FromCalendar;
    fx.start();
    QCOMPARE(fx.session->day().total(), 3);
    // The list is the file as the sync left it: the next edit is made on it
    // at once, not on a file changed under it.
    fx.session->beginAdd(Today);
    const int stored = fx.session->finishEdit(daily("typed"));
    QCOMPARE(stored, 3);
    QCOMPARE(readFile(fx.path(MessFileName)), A + B + FromCalendar + rec("D", "typed"));
    QCOMPARE(fx.calendar.seen.size(), 2);
}

void TestSessionSync::followsTheSyncFileAndTheMessageFile_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<int>("syncs");
    QTest::newRow("nothing changed") << "" << 1;
    QTest::newRow("the sync file replaced") << "sync file" << 2;
    QTest::newRow("the sync file written anew, the same bytes") << "same bytes" << 2;
    QTest::newRow("the sync file removed") << "no sync file" << 2;
    QTest::newRow("the message file changed") << "message file" << 2;
    QTest::newRow("the jotter changed: no sync") << "jotter" << 1;
}

void TestSessionSync::followsTheSyncFileAndTheMessageFile()
{
    QFETCH(QString, elsewhere);
    QFETCH(int, syncs);
    Fixture fx;
    fx.start();
    if (elsewhere == "sync file")
        writeFile(fx.calendar.syncFile, "BEGIN:VCALENDAR\r\nfrom the server\r\n");
    else if (elsewhere == "same bytes") {
        // As vdirsyncer does after a sync: a new file renamed over the old.
        replaceFile(fx.calendar.syncFile, readFile(fx.calendar.syncFile));
    }
    else if (elsewhere == "no sync file")
        QVERIFY(QFile::remove(fx.calendar.syncFile));
    else if (elsewhere == "message file")
        writeFile(fx.path(MessFileName), A + B + FromCalendar);
    else if (elsewhere == "jotter")
        writeFile(fx.path(JotFileName), "notes\r\n");
    fx.session->followFiles();
    QCOMPARE(fx.calendar.seen.size(), syncs);
    if (elsewhere == "message file")
        QCOMPARE(fx.calendar.seen.last(), A + B + FromCalendar);
    fx.session->followFiles();
    QCOMPARE(fx.calendar.seen.size(), syncs);
    QVERIFY(fx.session->followedFiles().contains(fx.calendar.syncFile));
}

void TestSessionSync::toldOnceAndNeverUndoingTheEdit()
{
    Fixture fx;
    Told told(*fx.session);
    fx.calendar.news = "2 messages were removed";
    fx.calendar.problems = "an event stays out";
    fx.start();
    QCOMPARE(told.texts, (QStringList{"2 messages were removed", "an event stays out"}));

    // News every time, the same problems not again.
    fx.session->remove(0);
    QCOMPARE(told.texts.mid(2), QStringList{"2 messages were removed"});

    // A sync that fails: the edit is saved all the same, and done once.
    fx.calendar.news.clear();
    fx.calendar.error = "The sync file is no iCalendar file";
    fx.session->beginAdd(Today);
    QCOMPARE(fx.session->finishEdit(daily("typed")), 1);
    QVERIFY(!fx.session->editing());
    QCOMPARE(readFile(fx.path(MessFileName)), B + rec("D", "typed"));
    QCOMPARE(told.texts.mid(3), QStringList{"The sync file is no iCalendar file"});
    fx.session->remove(0);
    QCOMPARE(told.texts.size(), 4);

    // Mended, and the problem back: told again.
    fx.calendar.error.clear();
    fx.calendar.problems.clear();
    fx.session->beginAdd(Today);
    fx.session->finishEdit(daily("second"));
    QCOMPARE(told.texts.size(), 4);
    fx.calendar.problems = "an event stays out";
    fx.session->remove(0);
    QCOMPARE(told.texts.mid(4), QStringList{"an event stays out"});

    // A file changed under the sync: nothing told, and the next look at the
    // files syncs again.
    const qsizetype syncs = fx.calendar.seen.size();
    fx.calendar.changedUnderIt = true;
    fx.session->beginAdd(Today);
    fx.session->finishEdit(daily("third"));
    QCOMPARE(fx.calendar.seen.size(), syncs + 1);
    fx.calendar.changedUnderIt = false;
    writeFile(fx.calendar.syncFile, "BEGIN:VCALENDAR\r\nfrom the server\r\n");
    fx.session->followFiles();
    QCOMPARE(fx.calendar.seen.size(), syncs + 2);
    QCOMPARE(told.texts.size(), 5);
    QCOMPARE(readFile(fx.path(MessFileName)), rec("D", "second") + rec("D", "third"));
}

void TestSessionSync::noSyncWithoutAMessageFileReadWhole()
{
    Fixture fx;
    QVERIFY(QFile::remove(fx.path(MessFileName)));
    QVERIFY(QDir().mkdir(fx.path(MessFileName))); // not a file: the start cannot read it
    try {
        fx.start();
    } catch (const QuilldayError &) {
    }
    QVERIFY(fx.calendar.seen.isEmpty());
    fx.session->followFiles();
    QVERIFY(fx.calendar.seen.isEmpty());
}

void TestSessionSync::aMessageFileTheSyncLeftUnreadableFailsNoEdit()
{
    Fixture fx;
    Told told(*fx.session);
    fx.start();
    fx.calendar.leavesNoFile = true;
    fx.session->beginAdd(Today);
    QCOMPARE(fx.session->finishEdit(daily("typed")), 2);
    QVERIFY(!fx.session->editing());
    QCOMPARE(fx.calendar.seen.last(), A + B + rec("D", "typed"));
    QCOMPARE(told.texts.size(), 1);
    QVERIFY2(told.texts.first().contains("not a regular file"), qPrintable(told.texts.first()));
}

QD_TEST_MAIN(QCoreApplication, TestSessionSync)
#include "tst_sessionsync.moc"
