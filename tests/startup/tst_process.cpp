// The real program as a process: the command line ends it before any window
// shows, with exit code 0.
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
};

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
    QVERIFY(!second.waitForFinished(2000));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"QDMFile.Txt", "Quillday.lock"}));
    second.kill();
    second.waitForFinished();
}

void TestProcess::lockOfAKilledQuilldayIsTakenOver()
{
    QTemporaryDir dir;
    putEmptyMessageFile(dir);
    QProcess first;
    first.setProcessEnvironment(environmentFor(dir));
    first.start(QStringLiteral(QUILLDAY_BINARY));
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("QDSFile.Txt")), 20000);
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
    {
        QFile f(dir.filePath("QDMFile.Txt"));
        QVERIFY(f.open(QIODevice::WriteOnly)); // no messages at all
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLDAY_DATA_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLDAY_BINARY), {"/qnm"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The other readers ran before the option was examined.
    QVERIFY(QFile::exists(dir.filePath("QDMFile.Txt")));
    QCOMPARE(QFileInfo(dir.filePath("QDMFile.Txt")).size(), 0);
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
