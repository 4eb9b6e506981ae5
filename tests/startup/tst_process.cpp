// The real program as a process: the command line ends it before any window
// shows, with exit code 0; one Quillday at a time; the end of the session.
// Every check reads what the program itself left in its data folder, and
// every wait is for something the program does, never for a set time.
#include "DataFiles.h"
#include "FileWatch.h"
#include "Isolation.h"
#include "ProgramRun.h"

#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace std::chrono_literals;

class TestProcess : public QObject {
    Q_OBJECT
private slots:
    void qnmQuitsAtOnceWhenNothingIsDue();
    void secondQuilldayTouchesNoFile_data();
    void secondQuilldayTouchesNoFile();
    void lockOfAKilledQuilldayIsTakenOver();
    void lockWithoutAHolderIsTakenOver_data();
    void lockWithoutAHolderIsTakenOver();
    void readOnlyFolderIsNotTakenForASecondQuillday();
    void endOfSessionSavesTheJotterAndPreferences_data();
    void endOfSessionSavesTheJotterAndPreferences();
};

using namespace qd::testing;

namespace {

void putFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes = QByteArray())
{
    writeFile(dir.filePath(name), bytes);
}

QByteArray fileBytes(const QTemporaryDir &dir, const char *name) { return readFile(dir.filePath(name)); }

// The value line after a key line of a preferences file.
QString prefValue(const QByteArray &prefs, const QString &key)
{
    const QStringList lines = QString::fromLatin1(prefs).split(QStringLiteral("\r\n"));
    const qsizetype at = lines.indexOf(key);
    return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QStringLiteral("<no %1>").arg(key);
}

// Dates a file's last change this many seconds back (negative: ahead).
void age(const QString &path, int seconds)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

void TestProcess::secondQuilldayTouchesNoFile_data()
{
    QTest::addColumn<int>("lockAge");
    QTest::newRow("a lock just made") << 0;
    // However old, the lock of a Quillday that runs is its own.
    QTest::newRow("a lock made an hour ago") << 3600;
}

void TestProcess::secondQuilldayTouchesNoFile()
{
    QFETCH(int, lockAge);
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt");
    // This test stands for the Quillday that is already running.
    QLockFile running(dir.filePath("Quillday.lock"));
    QVERIFY(running.tryLock(0));
    age(dir.filePath("Quillday.lock"), lockAge);
    const FolderSnapshot before = FolderSnapshot::take(dir.path());
    FileWatch lockRead(dir.filePath("Quillday.lock"), IN_OPEN);

    QProcess second;
    second.setProcessEnvironment(environmentFor(dir));
    second.start(QStringLiteral(QUILLDAY_BINARY), {"/qnm"});
    QVERIFY(second.waitForStarted());
    // It reads the lock to see whose it is, then shows its notice and waits
    // there, reading and writing nothing: without the lock it would have
    // created the other three files and quit by /QNM.
    QVERIFY2(lockRead.wait(patience(60s)), "it never looked at the lock");
    QVERIFY(catches(second.processId(), SIGTERM));
    QVERIFY2(!second.waitForFinished(patience(2s)), "it did not wait on its notice");
    QCOMPARE(FolderSnapshot::take(dir.path()), before);
    // Its notice closed (here by the end of the session), it ends with 0.
    second.terminate();
    QVERIFY(second.waitForFinished(patience(60s)));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(FolderSnapshot::take(dir.path()), before);
}

// A folder where no lock can be made is not another Quillday: the program
// starts, and with nothing due /QNM ends it at once.
void TestProcess::readOnlyFolderIsNotTakenForASecondQuillday()
{
    if (isRoot())
        RUN_IN_CHILD(normalUserPrefix());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"QDMFile.Txt", "QDPFile.Txt", "QDJFile.Txt", "QDSFile.Txt"})
        putFile(dir, name);
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const FolderSnapshot before = FolderSnapshot::take(dir.path());
    QProcess p;
    p.setProcessEnvironment(environmentFor(dir));
    p.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    const bool ended = p.waitForFinished(patience(60s));
    if (!ended)
        p.kill();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(ended, "it waited on a notice");
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(FolderSnapshot::take(dir.path()), before);
}

void TestProcess::endOfSessionSavesTheJotterAndPreferences_data()
{
    QTest::addColumn<QByteArray>("jotter");
    QTest::addColumn<QByteArray>("saved");
    // The jotter file as the program reads it and as its own save writes
    // the text back: every line with CR LF, and one CR LF after the text.
    QTest::newRow("two lines") << QByteArray("first note\r\nsecond note\r\n") << QByteArray("first note\r\nsecond note\r\n\r\n");
    QTest::newRow("last line without its line end") << QByteArray("first note\r\nsecond note")
                                                    << QByteArray("first note\r\nsecond note\r\n\r\n");
}

// SIGTERM at the end of the session saves what a quit saves, then ends: the
// jotter's text and the preferences with this run counted.
void TestProcess::endOfSessionSavesTheJotterAndPreferences()
{
    QFETCH(QByteArray, jotter);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt");
    putFile(dir, "QDPFile.Txt", "Clock\r\nRunTimes\r\n41\r\n");
    putFile(dir, "QDJFile.Txt", jotter);
    QProcess p;
    startWindow(p, dir);
    if (QTest::currentTestFailed())
        return;
    // Nothing but the missing scheme file is written at start.
    QCOMPARE(fileBytes(dir, "QDJFile.Txt"), jotter);
    QCOMPARE(prefValue(fileBytes(dir, "QDPFile.Txt"), "RunTimes"), QStringLiteral("41"));

    p.terminate();
    QVERIFY(p.waitForFinished(patience(60s)));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(fileBytes(dir, "QDJFile.Txt"), saved);
    const QByteArray prefs = fileBytes(dir, "QDPFile.Txt");
    QVERIFY2(prefs.startsWith("Clock\r\n"), prefs.constData());
    QCOMPARE(prefValue(prefs, "RunTimes"), QStringLiteral("42"));
    // The moment of this quit: a time, " on " and the date of the quit.
    const QString passive = prefValue(prefs, "PassiveDate");
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d?\\D\\d\\d\\D\\d\\d")).match(prefValue(prefs, "LastLoaded")).hasMatch(), prefs.constData());
    QVERIFY2(prefValue(prefs, "LastLoaded").endsWith(QStringLiteral(" on ") + passive), prefs.constData());
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));
}

void TestProcess::lockOfAKilledQuilldayIsTakenOver()
{
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt");
    QProcess first;
    startWindow(first, dir);
    if (QTest::currentTestFailed())
        return;
    first.kill(); // no chance to remove its lock
    first.waitForFinished(patience(60s));
    QVERIFY(QFile::exists(dir.filePath("Quillday.lock")));

    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY2(next.waitForFinished(patience(60s)), "it took the dead lock for a running Quillday");
    QCOMPARE(next.exitCode(), 0);
    // It took the lock over, and let it go when it ended.
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));
}

void TestProcess::lockWithoutAHolderIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<int>("lockAge");
    // A run that died between making its lock and writing its process id
    // into it, or a lock damaged since: no process can be asked about it.
    QTest::newRow("empty, an hour old") << QByteArray() << 3600;
    QTest::newRow("garbled, an hour old") << QByteArray("not\na lock\n\x87\n") << 3600;
    QTest::newRow("empty, dated an hour ahead") << QByteArray() << -3600;
    // Just made, it may be a Quillday that is still writing it: taken over
    // once it has stayed so for a few seconds.
    QTest::newRow("empty, just made") << QByteArray() << 0;
}

void TestProcess::lockWithoutAHolderIsTakenOver()
{
    QFETCH(QByteArray, lock);
    QFETCH(int, lockAge);
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt"); // nothing due: /QNM ends the start
    putFile(dir, "Quillday.lock", lock);
    age(dir.filePath("Quillday.lock"), lockAge);
    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY2(endsInTime(next), "it took the lock for a running Quillday's");
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    // It started as a first Quillday does, and let its lock go at the end.
    QCOMPARE(fileBytes(dir, "QDPFile.Txt"), firstRunPrefsFile());
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));
}

void TestProcess::qnmQuitsAtOnceWhenNothingIsDue()
{
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt"); // no messages at all
    QProcess p;
    p.setProcessEnvironment(environmentFor(dir));
    p.start(QStringLiteral(QUILLDAY_BINARY), {"/qnm"});
    QVERIFY(p.waitForFinished(patience(60s)));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The other readers ran before the option was examined, each creating
    // its file with the defaults; the quit by /QNM writes nothing back, so
    // the run is not counted.
    QCOMPARE(fileBytes(dir, "QDPFile.Txt"), firstRunPrefsFile());
    QCOMPARE(fileBytes(dir, "QDJFile.Txt"), defaultJotterFile());
    QVERIFY(QFileInfo(dir.filePath("QDSFile.Txt")).size() > 0);
    QCOMPARE(fileBytes(dir, "QDMFile.Txt"), QByteArray());
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));
}

QD_TEST_MAIN(QCoreApplication, TestProcess)
#include "tst_process.moc"
