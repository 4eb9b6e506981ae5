// SPDX-License-Identifier: GPL-3.0-or-later
// A test program whose case cannot be set up must end with the skip code, so
// that CTest lists it as not run: whether the case says so with
// QD_CANNOT_RUN or with a plain QSKIP, in initTestCase or in one data row.
// A failure still counts as a failure. And CTest reads 77 as "skipped" for
// every test the build registers, which this test asks a CTest of its own,
// away from the log of the suite's run under way.
#include "FileWatch.h"
#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using namespace qd::testing;

namespace {

const char *const ModeVar = "QUILLDAY_SKIPCODE_MODE";

QString mode() { return qEnvironmentVariable(ModeVar); }

// Copies the build's CTest files into the folder `to`, each at its place: a
// CTest run there lists the same tests, and writes its log (which every run
// of CTest starts afresh, even one that only lists) there, not into the
// log of the suite's own run in the build's Testing folder.
bool copyTestFiles(const QString &build, const QString &to)
{
    const QDir from(build);
    int copied = 0;
    QDirIterator it(build, {QStringLiteral("CTestTestfile.cmake")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(from.relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
        ++copied;
    }
    return copied > 0;
}

} // namespace

// The program under test: what it does depends on the mode it is run in.
class Sample : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (mode() == "cannot-run-at-start")
            QD_CANNOT_RUN("the tool is not installed");
        if (mode() == "plain-skip-at-start")
            QSKIP("the tool is not installed");
    }
    void rows_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void rows()
    {
        QFETCH(int, n);
        if (n == 2 && mode() == "cannot-run-row")
            QD_CANNOT_RUN("no small disk here");
        if (n == 2 && mode() == "plain-skip-row")
            QSKIP("no small disk here");
        QVERIFY(n > 0);
    }
    void fails()
    {
        if (mode() == "fails")
            QFAIL("a real fault");
    }
    void cannotRunAfterAFailure()
    {
        if (mode() == "fails")
            QD_CANNOT_RUN("no small disk here");
    }
};

class TestSkipCode : public QObject {
    Q_OBJECT
private slots:
    void exitCode_data();
    void exitCode();
    void everyTestReadsTheSkipCode();
};

void TestSkipCode::exitCode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::newRow("all pass") << "pass" << QStringList() << 0;
    QTest::newRow("cannot run, at the start") << "cannot-run-at-start" << QStringList() << CannotRunExitCode;
    QTest::newRow("plain skip, at the start") << "plain-skip-at-start" << QStringList() << CannotRunExitCode;
    QTest::newRow("cannot run, one row") << "cannot-run-row" << QStringList() << CannotRunExitCode;
    QTest::newRow("plain skip, one row") << "plain-skip-row" << QStringList() << CannotRunExitCode;
    QTest::newRow("one case run alone") << "plain-skip-row" << QStringList{"rows:two"} << CannotRunExitCode;
    QTest::newRow("a log of the caller's own") << "plain-skip-row" << QStringList{"-o", "-,tap"} << CannotRunExitCode;
    QTest::newRow("a failure and a skip") << "fails" << QStringList() << 1;
}

void TestSkipCode::exitCode()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ModeVar, mode);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(p.waitForFinished(patience(60s)));
    const QByteArray output = p.readAll();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == code, output.constData());
    // The usual report is still there, once.
    QCOMPARE(output.count("Finished testing of Sample"), arguments.contains("-o") ? 0 : 1);
}

// Every test, whichever folder registers it, is shown as skipped on 77. The
// log of the suite's run, which may be the run of this very test, stays whole.
void TestSkipCode::everyTestReadsTheSkipCode()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    QVERIFY2(copyTestFiles(QStringLiteral(QUILLDAY_BUILD_DIR), own.path()), "the build's CTest files could not be copied");
    // The suite's CTest writes its log (LastTest.log, LastTest.log.tmp
    // while the run goes on) from its start to its end: a log file opened,
    // created or renamed there now is another CTest's.
    const QString suiteLogs = QStringLiteral(QUILLDAY_BUILD_DIR "/Testing/Temporary");
    QVERIFY(QDir().mkpath(suiteLogs));
    FileWatch suiteLog(suiteLogs, IN_OPEN | IN_CREATE | IN_MOVED_TO);
    QVERIFY(suiteLog.isValid());

    QProcess ctest;
    ctest.start(QStringLiteral(QUILLDAY_CTEST), {"--test-dir", own.path(), "--show-only=json-v1"});
    QVERIFY(ctest.waitForFinished(patience(60s)));
    QCOMPARE(ctest.exitCode(), 0);
    const QStringList touched = suiteLog.seen().filter(QRegularExpression(QStringLiteral("^LastTest")));
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(", ")));
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object().value("tests").toArray();
    QVERIFY(tests.size() > 20);
    QStringList without;
    for (const QJsonValue &test : tests) {
        bool skips = false;
        for (const QJsonValue &property : test.toObject().value("properties").toArray())
            skips = skips || (property.toObject().value("name") == "SKIP_RETURN_CODE" && property.toObject().value("value").toInt() == CannotRunExitCode);
        if (!skips)
            without << test.toObject().value("name").toString();
    }
    QVERIFY2(without.isEmpty(), qPrintable(without.join(", ")));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!mode().isEmpty()) {
        Sample sample;
        return execTests(&sample, argc, argv);
    }
    TestSkipCode tc;
    return execTests(&tc, argc, argv);
}

#include "tst_skipcode.moc"
