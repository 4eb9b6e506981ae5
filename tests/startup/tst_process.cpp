// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a process: the command line ends it before any window
// shows, with exit code 0; one Quillday at a time; the end of the session.
// Every check reads what the program itself left in its data folder, and
// every wait is for something the program does, never for a set time.
#include "DataFiles.h"
#include "FileWatch.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "ProgramRun.h"

#include <QLockFile>
#include <QSysInfo>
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
    void lockOfAnotherMachineIsTakenOver_data();
    void lockOfAnotherMachineIsTakenOver();
    void olderVersionsLockInTheDataFolder_data();
    void olderVersionsLockInTheDataFolder();
    void twoDataFoldersEachWithAQuillday();
    void lockWithoutARuntimeFolder_data();
    void lockWithoutARuntimeFolder();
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

// Where the program keeps the lock of the folder: this machine's, never in
// the data folder.
QString lockOf(const QTemporaryDir &dir)
{
    const QString path = qd::lockFilePath(dir.path());
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

// A lock that QLockFile wrote on another machine, where a process 4242 runs.
const QByteArray OtherMachinesLock = "4242\nquillday\nother-machine\n0123456789abcdef0123456789abcdef\n"
                                     "fedcba98-7654-3210-fedc-ba9876543210\n";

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

// A start on a folder that another Quillday holds: it reads the lock to see
// whose it is, then shows its notice and waits there, reading and writing
// nothing (without the lock it would have created the missing files and quit
// by /QNM). Its notice closed, here by the end of the session, it ends with 0.
void secondStartShowsItsNotice(const QProcessEnvironment &env, const QString &lock, const QString &folder)
{
    const FolderSnapshot before = FolderSnapshot::take(folder);
    FileWatch lockRead(lock, IN_OPEN);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUILLDAY_BINARY), {"/qnm"});
    QVERIFY(second.waitForStarted(patience(30s)));
    QVERIFY2(lockRead.wait(patience(60s)), "it never looked at the lock");
    QVERIFY(catches(second.processId(), SIGTERM));
    QVERIFY2(!second.waitForFinished(patience(2s)), "it did not wait on its notice");
    QCOMPARE(FolderSnapshot::take(folder), before);
    second.terminate();
    QVERIFY(endsInTime(second));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(FolderSnapshot::take(folder), before);
}

} // namespace

void TestProcess::secondQuilldayTouchesNoFile_data()
{
    QTest::addColumn<int>("lockAge");
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("a lock just made") << 0 << false;
    // However old, the lock of a Quillday that runs is its own.
    QTest::newRow("a lock made an hour ago") << 3600 << false;
    QTest::newRow("the folder named through a link") << 0 << true;
}

void TestProcess::secondQuilldayTouchesNoFile()
{
    QFETCH(int, lockAge);
    QFETCH(bool, throughALink);
    QTemporaryDir dir, links;
    putFile(dir, "QDMFile.Txt");
    // This test stands for the Quillday that is already running.
    QLockFile running(lockOf(dir));
    QVERIFY(running.tryLock(0));
    age(running.fileName(), lockAge);
    QProcessEnvironment env = environmentFor(dir);
    // The same folder named another way meets the same lock.
    if (throughALink) {
        QVERIFY(QFile::link(dir.path(), links.filePath("data")));
        env.insert("QUILLDAY_DATA_DIR", links.filePath("data"));
    }
    secondStartShowsItsNotice(env, running.fileName(), dir.path());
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
    QVERIFY(!QFile::exists(lockOf(dir)));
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
    QVERIFY(QFile::exists(lockOf(dir)));
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));

    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY2(next.waitForFinished(patience(60s)), "it took the dead lock for a running Quillday");
    QCOMPARE(next.exitCode(), 0);
    // It took the lock over, and let it go when it ended.
    QVERIFY(!QFile::exists(lockOf(dir)));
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
    writeFile(lockOf(dir), lock);
    age(lockOf(dir), lockAge);
    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY2(endsInTime(next), "it took the lock for a running Quillday's");
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    // It started as a first Quillday does, and let its lock go at the end.
    QCOMPARE(fileBytes(dir, "QDPFile.Txt"), firstRunPrefsFile());
    QVERIFY(!QFile::exists(lockOf(dir)));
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
    QVERIFY(!QFile::exists(lockOf(dir)));
}

void TestProcess::lockOfAnotherMachineIsTakenOver_data()
{
    QTest::addColumn<bool>("inTheDataFolder");
    QTest::newRow("in this machine's lock folder") << false;
    // Where a Quillday before this version kept it, and where a sync tool
    // brings it from the other machine.
    QTest::newRow("in the data folder, carried by a sync tool") << true;
}

// Qt never takes over a lock written on another machine, whose process it
// cannot look at: such a lock kept Quillday from starting at all.
void TestProcess::lockOfAnotherMachineIsTakenOver()
{
    QFETCH(bool, inTheDataFolder);
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt"); // nothing due: /QNM ends the start
    const QString lock = inTheDataFolder ? dir.filePath("Quillday.lock") : lockOf(dir);
    writeFile(lock, OtherMachinesLock);
    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY2(endsInTime(next), "it took the other machine's lock for a Quillday of its own");
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(fileBytes(dir, "QDPFile.Txt"), firstRunPrefsFile());
    QVERIFY(!QFile::exists(lock));
    QVERIFY(!QFile::exists(lockOf(dir)));
}

void TestProcess::olderVersionsLockInTheDataFolder_data()
{
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray thisMachine = host + "\n" + QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n";
    QTest::addColumn<QByteArray>("lock"); // empty: held by a process that runs
    QTest::addColumn<bool>("runs");
    QTest::newRow("of a run that ended") << QByteArray("99999999\nquillday\n" + thisMachine) << false;
    QTest::newRow("garbled") << QByteArray("not\na lock\n\x87\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("of an older Quillday that runs") << QByteArray() << true;
}

// The lock an older Quillday made in the data folder is ignored and removed,
// unless that Quillday still runs on this machine: it would write its copy
// of the files over this one's.
void TestProcess::olderVersionsLockInTheDataFolder()
{
    QFETCH(QByteArray, lock);
    QFETCH(bool, runs);
    QTemporaryDir dir;
    putFile(dir, "QDMFile.Txt");
    std::unique_ptr<QLockFile> older;
    if (runs) {
        // This test stands for the older Quillday.
        older = std::make_unique<QLockFile>(dir.filePath("Quillday.lock"));
        QVERIFY(older->tryLock(0));
    } else {
        putFile(dir, "Quillday.lock", lock);
        age(dir.filePath("Quillday.lock"), 3600);
    }
    if (runs) {
        secondStartShowsItsNotice(environmentFor(dir), dir.filePath("Quillday.lock"), dir.path());
        QVERIFY(!QFile::exists(lockOf(dir)));
        return;
    }
    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY(endsInTime(next));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    QVERIFY(!QFile::exists(lockOf(dir)));
    QCOMPARE(fileBytes(dir, "QDPFile.Txt"), firstRunPrefsFile());
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));
}

// One Quillday per data folder: two folders, a Quillday on each at once.
void TestProcess::twoDataFoldersEachWithAQuillday()
{
    QTemporaryDir first, second;
    putFile(first, "QDMFile.Txt");
    putFile(second, "QDMFile.Txt");
    QProcess a, b;
    startWindow(a, first);
    if (QTest::currentTestFailed())
        return;
    startWindow(b, second);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::exists(lockOf(first)));
    QVERIFY(QFile::exists(lockOf(second)));
    QVERIFY(lockOf(first) != lockOf(second));
    // Nothing of the lock travels with the files.
    for (const QTemporaryDir *dir : {&first, &second})
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"QDJFile.Txt", "QDMFile.Txt", "QDPFile.Txt", "QDSFile.Txt"}));
    a.terminate();
    b.terminate();
    QVERIFY(endsInTime(a));
    QVERIFY(endsInTime(b));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QVERIFY(!QFile::exists(lockOf(first)));
    QVERIFY(!QFile::exists(lockOf(second)));
}

void TestProcess::lockWithoutARuntimeFolder_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR; "<unset>", or a folder
    QTest::newRow("XDG_RUNTIME_DIR unset") << "<unset>";
    QTest::newRow("XDG_RUNTIME_DIR relative") << "run/user";
    QTest::newRow("XDG_RUNTIME_DIR naming no folder") << "/nonexistent/run/user";
}

// Without a runtime folder the lock is kept in the cache folder, still
// outside the data folder, and still keeps a second Quillday away.
void TestProcess::lockWithoutARuntimeFolder()
{
    QFETCH(QString, runtime);
    QTemporaryDir dir, cache;
    putFile(dir, "QDMFile.Txt");
    QProcessEnvironment env = environmentFor(dir);
    if (runtime == "<unset>")
        env.remove("XDG_RUNTIME_DIR");
    else
        env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CACHE_HOME", cache.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(QUILLDAY_BINARY));
    QVERIFY(first.waitForStarted(patience(30s)));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("QDSFile.Txt")) || first.state() == QProcess::NotRunning, patience(60s));
    QCOMPARE(first.state(), QProcess::Running);
    const QStringList locks = QDir(cache.filePath("quillday")).entryList({"Quillday-*.lock"}, QDir::Files);
    QCOMPARE(locks.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));

    secondStartShowsItsNotice(env, cache.filePath("quillday/" + locks.first()), dir.path());
    first.terminate();
    QVERIFY(endsInTime(first));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(QDir(cache.filePath("quillday")).entryList({"Quillday-*.lock"}, QDir::Files), QStringList());
}

QD_TEST_MAIN(QCoreApplication, TestProcess)
#include "tst_process.moc"
