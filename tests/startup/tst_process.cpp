// The real program as a process: the command line ends it before any window
// shows, with exit code 0.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProcess : public QObject {
    Q_OBJECT
private slots:
    void qnmQuitsAtOnceWhenNothingIsDue();
};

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
