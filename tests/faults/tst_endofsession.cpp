// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the session with one file that cannot be written: every other
// file is still saved, all failures are told in one box, and the program
// stays for another try. (Escape and the Quit items keep stopping at the
// first failure; tst_unwritable covers them.)
#include "DataFiles.h"
#include "FaultConditions.h"
#include "FaultPaths.h"
#include "InstanceLock.h"
#include "ProgramRun.h"

#include <QApplication>
#include <QProcess>

#include <csignal>

using namespace std::chrono_literals;
using namespace qd;
using namespace qd::faults;
using namespace qd::testing;

class TestEndOfSession : public QObject {
    Q_OBJECT
private slots:
    void everyOtherFileIsSaved_data();
    void everyOtherFileIsSaved();
    void sigtermSavesTheJotterPastAnUnwritableMessageFile();
};

void TestEndOfSession::everyOtherFileIsSaved_data()
{
    QTest::addColumn<QString>("target");
    for (const QString &name : quitOrder())
        QTest::addRow("%s cannot be written", qPrintable(name)) << name;
}

void TestEndOfSession::everyOtherFileIsSaved()
{
    QFETCH(QString, target);
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "tea"));
    fx.putFile(PrefFileName, linesOf({"RunTimes", "6"}));
    fx.putFile(JotFileName, "notes\r\n");
    fx.putFile(SchFileName, defaultSchemeFile());
    MainWindow &mf = fx.start();
    QVERIFY(fx.prompter.errors().isEmpty());
    control<QPlainTextEdit>(mf, "Jot")->setPlainText(QStringLiteral("typed before the logout"));
    const QByteArray before = fx.file(target);

    Immutable locked(fx.path(target));
    if (!locked.isSet())
        QD_CANNOT_RUN(("cannot set the immutable flag here: " + locked.error()).toLocal8Bit());
    QVERIFY(!guarded(fx.prompter, [&] { mf.endOfSession(); }));

    // One box, naming the file and the system's reason; the program stays.
    const QStringList errors = fx.prompter.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(target) && errors[0].contains("Operation not permitted"), qPrintable(errors[0]));
    QCOMPARE(fx.processEnds(), 0);
    QCOMPARE(fx.file(target), before);
    if (target != PrefFileName)
        QVERIFY2(fx.file(PrefFileName).contains("RunTimes\r\n7\r\n"), fx.file(PrefFileName).constData());
    if (target != JotFileName)
        QCOMPARE(fx.file(JotFileName), QByteArray("typed before the logout\r\n"));
    if (target != MessFileName)
        QCOMPARE(fx.file(MessFileName), rec("D", "tea"));
    if (target != SchFileName)
        QCOMPARE(fx.file(SchFileName), defaultSchemeFile());

    // Once the file can be written, the next end of the session saves it
    // too and ends the program.
    QVERIFY(locked.lift());
    fx.prompter.clear();
    QVERIFY(guarded(fx.prompter, [&] { mf.endOfSession(); }));
    QCOMPARE(fx.processEnds(), 1);
    if (target == JotFileName)
        QCOMPARE(fx.file(JotFileName), QByteArray("typed before the logout\r\n"));
    if (target == PrefFileName)
        QVERIFY(fx.file(PrefFileName).contains("RunTimes\r\n7\r\n"));
}

// The real program at logout: SIGTERM with the message file locked.
void TestEndOfSession::sigtermSavesTheJotterPastAnUnwritableMessageFile()
{
    QTemporaryDir dir;
    const QString messages = dir.filePath(MessFileName);
    writeFile(messages, rec("D", "tea"));
    writeFile(dir.filePath(PrefFileName), linesOf({"Jotter", "RunTimes", "6"}));
    writeFile(dir.filePath(JotFileName), "notes\r\n");
    Immutable locked(messages);
    if (!locked.isSet())
        QD_CANNOT_RUN(("cannot set the immutable flag here: " + locked.error()).toLocal8Bit());

    QProcess p;
    startWindow(p, dir);
    if (QTest::currentTestFailed())
        return;

    ::kill(pid_t(p.processId()), SIGTERM);
    // The jotter and the preferences come after the message file in the
    // quit's order: both are saved all the same.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(dir.filePath(JotFileName)), QByteArray("notes\r\n\r\n"), patience(60s));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(dir.filePath(PrefFileName)).contains("RunTimes\r\n7\r\n"), patience(60s));
    QCOMPARE(readFile(messages), rec("D", "tea"));
    // It waits on its box for another try instead of ending.
    QVERIFY(!p.waitForFinished(patience(1s)));

    QVERIFY(locked.lift());
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(patience(60s)));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFile::exists(dir.filePath(LockFileName)));
    QVERIFY(!QFile::exists(lockFilePath(dir.path())));
}

QD_TEST_MAIN(QApplication, TestEndOfSession)
#include "tst_endofsession.moc"
