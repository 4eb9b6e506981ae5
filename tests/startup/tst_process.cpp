// The real program as a process: the command line ends it before any window
// shows, with exit code 0; one Quillday at a time; the end of the session.
#include "Isolation.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProcess : public QObject {
    Q_OBJECT
private slots:
    void qnmQuitsAtOnceWhenNothingIsDue();
    void secondQuilldayTouchesNoFile();
    void lockOfAKilledQuilldayIsTakenOver();
    void readOnlyFolderIsNotTakenForASecondQuillday();
    void endOfSessionQuitsLikeTheUser();
};

using namespace qd::testing;

namespace {

QProcessEnvironment environmentFor(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLDAY_DATA_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

void putEmptyMessageFile(const QTemporaryDir &dir)
{
    QFile f(dir.filePath("QDMFile.Txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

QByteArray fileBytes(const QTemporaryDir &dir, const char *name)
{
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Starts the program with its window and waits until its start-up has run:
// the scheme file is the last one the readers create.
void startWindow(QProcess &p, const QTemporaryDir &dir)
{
    p.setProcessEnvironment(environmentFor(dir));
    p.start(QStringLiteral(QUILLDAY_BINARY));
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("QDSFile.Txt")), 20000);
}

} // namespace

void TestProcess::secondQuilldayTouchesNoFile()
{
    QTemporaryDir dir;
    putEmptyMessageFile(dir);
    // This test stands for the Quillday that is already running.
    QLockFile running(dir.filePath("Quillday.lock"));
    QVERIFY(running.tryLock(0));

    QProcess second;
    second.setProcessEnvironment(environmentFor(dir));
    second.start(QStringLiteral(QUILLDAY_BINARY), {"/qnm"});
    QVERIFY(second.waitForStarted());
    // It waits on its notice and reads and writes nothing meanwhile: without
    // the lock it would have created the other three files and quit by /QNM.
    const FolderSnapshot before = FolderSnapshot::take(dir.path());
    QVERIFY(!second.waitForFinished(2000));
    QCOMPARE(before.names(), (QStringList{"QDMFile.Txt", "Quillday.lock"}));
    // Its notice closed (here by the end of the session), it ends with 0.
    second.terminate();
    QVERIFY(second.waitForFinished(10000));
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
    for (const char *name : {"QDMFile.Txt", "QDPFile.Txt", "QDJFile.Txt", "QDSFile.Txt"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const FolderSnapshot before = FolderSnapshot::take(dir.path());
    QProcess p;
    p.setProcessEnvironment(environmentFor(dir));
    p.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    const bool ended = p.waitForFinished(20000);
    if (!ended)
        p.kill();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(ended, "it waited on a notice");
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(FolderSnapshot::take(dir.path()), before);
}

// SIGTERM at the end of the session saves what a quit saves, then ends.
void TestProcess::endOfSessionQuitsLikeTheUser()
{
    QTemporaryDir dir;
    putEmptyMessageFile(dir);
    QProcess p;
    startWindow(p, dir);
    QTest::qWait(500);
    const QByteArray firstPrefs = fileBytes(dir, "QDPFile.Txt");
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // Written back at the quit: the first-run file holds no settings yet.
    QVERIFY(fileBytes(dir, "QDPFile.Txt") != firstPrefs);
    QVERIFY(!QFile::exists(dir.filePath("Quillday.lock")));
}

void TestProcess::lockOfAKilledQuilldayIsTakenOver()
{
    QTemporaryDir dir;
    putEmptyMessageFile(dir);
    QProcess first;
    startWindow(first, dir);
    first.kill(); // no chance to remove its lock
    first.waitForFinished();
    QVERIFY(QFile::exists(dir.filePath("Quillday.lock")));

    QProcess next;
    next.setProcessEnvironment(environmentFor(dir));
    next.start(QStringLiteral(QUILLDAY_BINARY), {"/QNM"});
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
}

void TestProcess::qnmQuitsAtOnceWhenNothingIsDue()
{
    QTemporaryDir dir;
    putEmptyMessageFile(dir); // no messages at all
    QProcess p;
    p.setProcessEnvironment(environmentFor(dir));
    p.start(QStringLiteral(QUILLDAY_BINARY), {"/qnm"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The other readers ran before the option was examined.
    QVERIFY(QFile::exists(dir.filePath("QDMFile.Txt")));
    QCOMPARE(QFileInfo(dir.filePath("QDMFile.Txt")).size(), 0);
}

QD_TEST_MAIN(QCoreApplication, TestProcess)
#include "tst_process.moc"
