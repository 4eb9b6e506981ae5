// SPDX-License-Identifier: GPL-3.0-or-later
// Data files that are no regular file: a FIFO in a file's place, a link to
// /dev/zero, a folder. Each is reported as a file that cannot be read, before
// a byte of it is read: nothing waits for a writer that never comes or reads
// without end, and none of them is written back. A run that would wait or
// read for ever is bounded in time and memory, so that it fails instead of
// hanging the suite or filling the machine's memory.
#include "DataFiles.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "MessageFile.h"
#include "ProgramRun.h"
#include "ShellRun.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace qd;
using namespace qd::testing;

namespace {

// prlimit runs the command in its own place, so that a kill reaches the
// program itself.
const QStringList Bounded = {"prlimit", "--as=4000000000"};

// Puts a thing of this kind at path: "fifo", "device" (a link to
// /dev/zero), "folder", "link to a fifo".
bool makeSpecial(const QString &path, const QString &kind)
{
    const QByteArray p = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(p.constData(), 0644) == 0;
    if (kind == "device")
        return ::symlink("/dev/zero", p.constData()) == 0;
    if (kind == "folder")
        return QDir().mkdir(path);
    const QByteArray fifo = p + ".fifo";
    return ::mkfifo(fifo.constData(), 0644) == 0 && ::symlink(fifo.constData(), p.constData()) == 0;
}

QString notRegular(const QString &path)
{
    return QStringLiteral("Could not read %1: it is not a regular file").arg(QDir::toNativeSeparators(path));
}

// Files of an earlier run; nothing is due today, so /QNM would end the start.
void putEarlierRun(const QString &dir)
{
    writeFile(QDir(dir).filePath(MessFileName), rec("N01/01/2020", "long gone"));
    writeFile(QDir(dir).filePath(PrefFileName), linesOf({"Clock", "RunTimes", "41"}));
    writeFile(QDir(dir).filePath(JotFileName), linesOf({"notes"}));
    writeFile(QDir(dir).filePath(SchFileName), defaultSchemeFile());
}

} // namespace

class TestSpecialFiles : public QObject {
    Q_OBJECT
private slots:
    void readersRefuse_data();
    void readersRefuse();
    void windowStartReportsAndEnds_data();
    void windowStartReportsAndEnds();
    void shellCommandsReport_data();
    void shellCommandsReport();
};

void TestSpecialFiles::readersRefuse_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("kind");
    for (const char *reader : {"whole file", "line by line", "text lines", "message file"}) {
        for (const char *kind : {"fifo", "device", "folder", "link to a fifo"})
            QTest::addRow("%s, %s", reader, kind) << QString::fromLatin1(reader) << QString::fromLatin1(kind);
    }
}

// Every reader of the data files, the one that creates a missing file first
// among them.
void TestSpecialFiles::readersRefuse()
{
    RUN_IN_CHILD(Bounded);
    QFETCH(QString, reader);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    QVERIFY(makeSpecial(path, kind));
    try {
        if (reader == "whole file")
            readFileBytes(path);
        else if (reader == "line by line")
            forEachLineOfFile(path, [](int, QByteArrayView) { return true; });
        else if (reader == "text lines")
            readTextFile(path);
        else
            loadMessageFile(path);
        QFAIL("it was read");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), notRegular(path));
    }
}

void TestSpecialFiles::windowStartReportsAndEnds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("messages a fifo, normal start") << MessFileName << "fifo" << QStringList{};
    QTest::newRow("messages a fifo, login start") << MessFileName << "fifo" << QStringList{"/P", "/QNM"};
    QTest::newRow("preferences a fifo, login start") << PrefFileName << "fifo" << QStringList{"/P", "/QNM"};
    QTest::newRow("jotter a link to /dev/zero, normal start") << JotFileName << "device" << QStringList{};
}

// The real program: its start shows the error and goes on, so that the end
// of the session ends it; the file in question is neither read nor written.
void TestSpecialFiles::windowStartReportsAndEnds()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    putEarlierRun(dir.path());
    const QString path = dir.filePath(name);
    QVERIFY(QFile::remove(path));
    QVERIFY(makeSpecial(path, kind));
    const FolderSnapshot before = FolderSnapshot::take(dir.path());

    QProcess p;
    p.setProcessEnvironment(environmentFor(dir));
    const QStringList command = Bounded + QStringList{QStringLiteral(QUILLDAY_BINARY)} + arguments;
    p.start(command.first(), command.mid(1));
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(p.processId(), SIGTERM), patience(std::chrono::minutes(1)));
    p.terminate();
    QVERIFY2(endsInTime(p), "it hung on the file");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const FolderSnapshot after = FolderSnapshot::take(dir.path());
    QCOMPARE(after.hash(name), before.hash(name));
    QVERIFY(!QFile::exists(dir.filePath(LockFileName)));
    QVERIFY(!QFile::exists(lockFilePath(dir.path())));
    // A failed step skips the readers after it: the message file's failure
    // leaves every file as it was.
    if (name == MessFileName)
        QCOMPARE(after, before);
}

void TestSpecialFiles::shellCommandsReport_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("kind");
    for (const QStringList &command : {QStringList{"--list"}, QStringList{"--upcoming", "7"},
                                       QStringList{"--export-ics", "-"}}) {
        for (const char *kind : {"fifo", "device", "link to a fifo"})
            QTest::addRow("%s, %s", qPrintable(command.first()), kind) << command << QString::fromLatin1(kind);
    }
}

void TestSpecialFiles::shellCommandsReport()
{
    QFETCH(QStringList, command);
    QFETCH(QString, kind);
    QTemporaryDir dir, config;
    const QString path = dir.filePath(MessFileName);
    QVERIFY(makeSpecial(path, kind));
    ShellRun run;
    run.dataDir = dir.path();
    run.configHome = config.path();
    run.prefix = Bounded;
    const ShellResult r = run(command);
    QCOMPARE(r.err, "quillday: " + notRegular(path).toUtf8() + "\n");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
}

QD_TEST_MAIN(QCoreApplication, TestSpecialFiles)
#include "tst_specialfiles.moc"
