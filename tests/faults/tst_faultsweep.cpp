// Every system call of a save, made to fail or to kill the program, one at a
// time. The program runs as a child under strace, which fails (EIO, ENOSPC)
// or kills (SIGKILL) the n-th call; a dry run first lists which calls belong
// to the save. After each run every data file must hold either its old or
// its new bytes, the next start must load it, "saved" must mean the new
// bytes and an error box must mean the old ones. A file size limit
// (prlimit --fsize) kills the program in the middle of a write as well.
#include "AppFixture.h"
#include "Constants.h"
#include "Isolation.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace qd;
using namespace qd::testing;

namespace {

// The child's orders, from the parent.
const char *const ActionVar = "QUILLDAY_SWEEP_ACTION";
const char *const FolderVar = "QUILLDAY_SWEEP_FOLDER";
const char *const ResultVar = "QUILLDAY_SWEEP_RESULT";

const QStringList DataFiles = {MessFileName, PrefFileName, JotFileName, SchFileName};
const QByteArray Sep(1, char(FieldSepByte));

// The calls a save is made of; the same set is traced in every run, so the
// n-th call of a kind is the same call in the dry run and the faulty one.
const QStringList Traced = {"openat", "write", "fdatasync", "fsync", "close", "linkat", "rename", "renameat2", "unlink"};

// ---- the child: one real action of the program ------------------------------

void mark(const char *text)
{
    // Bounds the action in the trace.
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, strlen(text));
}

int runAction(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString action = qEnvironmentVariable(ActionVar);
    AppFixture fx;
    fx.useFolder(qEnvironmentVariable(FolderVar));
    TMF &mf = fx.start();
    TAF *af = fx.af();
    mf.show();
    // Later than the run that made the files, so the preferences change.
    fx.clock.set(QDateTime(QDate(2026, 12, 21), QTime(18, 5, 0)));
    QCoreApplication::processEvents();
    const int errorsBefore = int(fx.prompter.errors().size());

    mark("\n@@SWEEP-BEGIN@@\n");
    if (action == "add") {
        mf.Page->setCurrentWidget(mf.AddRemTab);
        mf.AddM->click();
        af->MessIn->setText(QStringLiteral("swept line"));
        af->OKBut->click();
    } else if (action == "remove") {
        mf.Page->setCurrentWidget(mf.AddRemTab);
        mf.AMList->setCurrentIndex(mf.AMList->model()->index(0, 0));
        fx.prompter.answerAsk(true);
        mf.RemoveM->click();
    } else if (action == "scheme") {
        fx.prompter.answerInput(QStringLiteral("Swept"));
        mf.AddSch->click();
    } else if (action == "quit") {
        mf.Jot->appendPlainText(QStringLiteral("typed before the quit"));
        QTest::keyClick(&mf, Qt::Key_Escape);
    }
    mark("\n@@SWEEP-END@@\n");

    const QStringList errors = fx.prompter.errors().mid(errorsBefore);
    QFile result(qEnvironmentVariable(ResultVar));
    if (!result.open(QIODevice::WriteOnly))
        return 3;
    result.write(errors.isEmpty() ? "saved\n" : ("failed\n" + errors.join('\n').toUtf8()));
    result.close();
    fx.stop();
    return 0;
}

// ---- the parent -------------------------------------------------------------

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The four files as a first run and a few edits leave them.
void makeSeed(const QString &folder)
{
    QByteArray messages;
    for (int i = 0; i < 300; ++i)
        messages += "D" + Sep + "message number " + QByteArray::number(i) + "\r\n";
    writeAll(QDir(folder).filePath(MessFileName), messages);
    AppFixture fx;
    fx.useFolder(folder);
    TMF &mf = fx.start();
    mf.Jot->setPlainText(QStringLiteral("a note\nanother note"));
    fx.prompter.answerInput(QStringLiteral("Dawn"));
    mf.AddSch->click();
    mf.PrepExit();
    fx.stop();
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

struct Run {
    QString folder, log, result;
    QProcess *process = nullptr;
};

QProcessEnvironment childEnvironment(const QString &action, const Run &run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ActionVar, action);
    env.insert(FolderVar, run.folder);
    env.insert(ResultVar, run.result);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// One call of the save, as strace counts it: the n-th call of its kind.
struct Target {
    QString call;
    int n = 0;
    QString line;
    QString file; // the data file this save replaces
};

// The calls of the dry run's main thread between the two marks that touch
// a temporary file of the save, a data file being replaced, or the folder.
QList<Target> saveCalls(const QString &log, const QString &folder)
{
    QList<Target> targets;
    const QList<QByteArray> lines = readAll(log).split('\n');
    static const QRegularExpression callLine(QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)$"));
    QString mainPid;
    QHash<QString, int> counts;
    bool inside = false;
    int groupStart = 0;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        const auto m = callLine.match(line);
        if (!m.hasMatch())
            continue;
        if (mainPid.isEmpty())
            mainPid = m.captured(1);
        if (m.captured(1) != mainPid)
            continue;
        const QString call = m.captured(2);
        const int n = ++counts[call];
        if (line.contains(QLatin1String("@@SWEEP-BEGIN@@")))
            inside = true;
        if (line.contains(QLatin1String("@@SWEEP-END@@")))
            break;
        if (!inside || !line.contains(folder))
            continue;
        // Reading a file back is not part of a save.
        const bool readOnlyOpen = call == "openat" && !line.contains("O_TMPFILE") && !line.contains("O_DIRECTORY")
                                  && !line.contains("O_WRONLY") && !line.contains("O_RDWR");
        bool onDataFile = false;
        for (const QString &name : DataFiles)
            onDataFile = onDataFile || line.contains(QStringLiteral("<%1/%2>").arg(folder, name));
        if (readOnlyOpen || (call == "close" && onDataFile))
            continue;
        // A save starts with its temporary file and names its data file
        // when it links or renames it.
        if (call == "openat" && line.contains("O_TMPFILE"))
            groupStart = int(targets.size());
        targets.append({call, n, line, QString()});
        for (const QString &name : DataFiles) {
            if ((call == "linkat" || call == "rename") && line.contains(QStringLiteral("%1/%2").arg(folder, name))) {
                for (int i = groupStart; i < targets.size(); ++i)
                    targets[i].file = name;
            }
        }
    }
    // The folder's own sync after the last rename belongs to that save.
    QString last;
    for (Target &t : targets) {
        if (t.file.isEmpty())
            t.file = last;
        last = t.file;
    }
    return targets;
}

struct Tally {
    int fired = 0, handled = 0, silentLosses = 0, wrongReports = 0, missed = 0, strays = 0;
};

Tally &tally()
{
    static Tally t;
    return t;
}

QStringList strayFiles(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!DataFiles.contains(name) && name != QLatin1String("Quillday.lock"))
            out << name;
    return out;
}

} // namespace

class TestFaultSweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sweep_data();
    void sweep();
    void crashMidWrite_data();
    void crashMidWrite();
    void cleanupTestCase();

private:
    bool startChild(Run &run, const QString &action, const QStringList &prefix);
    // Checks one finished faulty run; returns what went wrong, or nothing.
    QString judge(const Run &run, const FolderSnapshot &old, const FolderSnapshot &fresh, bool killed,
                  const QString &target = QString());

    QTemporaryDir m_work;
    QString m_seed;
};

void TestFaultSweep::initTestCase()
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        QD_CANNOT_RUN("strace is not installed");
    // strace needs ptrace; inside some containers it is refused.
    QProcess probe;
    probe.start("strace", {"-o", "/dev/null", "true"});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QD_CANNOT_RUN("strace cannot trace here: " + probe.readAllStandardError());
    m_seed = m_work.filePath("seed");
    QDir().mkpath(m_seed);
    makeSeed(m_seed);
    for (const QString &name : DataFiles)
        QVERIFY2(QFileInfo(m_seed + '/' + name).size() > 0, qPrintable(name));
}

bool TestFaultSweep::startChild(Run &run, const QString &action, const QStringList &prefix)
{
    run.process = new QProcess(this);
    run.process->setProcessEnvironment(childEnvironment(action, run));
    run.process->setWorkingDirectory(m_work.path());
    run.process->setProcessChannelMode(QProcess::MergedChannels);
    run.process->start(prefix.first(), prefix.mid(1) + QStringList{QCoreApplication::applicationFilePath()});
    return run.process->waitForStarted();
}

QString TestFaultSweep::judge(const Run &run, const FolderSnapshot &old, const FolderSnapshot &fresh, bool killed,
                              const QString &target)
{
    Tally &t = tally();
    const FolderSnapshot now = FolderSnapshot::take(run.folder);
    const QByteArray result = readAll(run.result);
    const bool saved = result.startsWith("saved");
    const bool failed = result.startsWith("failed");
    QStringList problems;
    if (!killed && !saved && !failed)
        problems << "the program ended without a result: " + QString::fromUtf8(run.process->readAll().right(2000));
    for (const QString &name : DataFiles) {
        const QByteArray h = now.hash(name);
        const bool isOld = h == old.hash(name), isNew = h == fresh.hash(name);
        if (!isOld && !isNew) {
            ++t.silentLosses;
            problems << name + " holds neither its old nor its new bytes";
        } else if (saved && !isNew) {
            ++t.silentLosses;
            problems << name + " was reported saved but holds its old bytes";
        }
    }
    // An error box for the save of a file means that file was not replaced.
    if (failed && !target.isEmpty() && now.hash(target) != old.hash(target)) {
        ++t.wrongReports;
        problems << "an error was reported but " + target + " holds its new bytes";
    }
    const QStringList strays = strayFiles(run.folder);
    if (!strays.isEmpty()) {
        ++t.strays;
        // A kill between naming the temporary file and renaming it can leave
        // one behind; after a reported error there must be none.
        if (!killed)
            problems << "left behind: " + strays.join(", ");
    }
    // The next start loads what is there, without an error.
    {
        AppFixture next;
        next.useFolder(run.folder);
        next.start();
        if (!next.prompter.errors().isEmpty())
            problems << "the next start failed: " + next.prompter.errors().join(" / ");
        next.stop();
    }
    return problems.join("; ");
}

void TestFaultSweep::sweep_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("OK in the dialog") << "add";
    QTest::newRow("Remove") << "remove";
    QTest::newRow("adding a scheme") << "scheme";
    QTest::newRow("the quit") << "quit";
}

void TestFaultSweep::sweep()
{
    QFETCH(QString, action);
    const QString base = m_work.filePath(action);
    const FolderSnapshot old = FolderSnapshot::take(m_seed);

    // The dry run: which calls make up the save, and the bytes it leaves.
    Run dry {base + "-dry", base + "-dry.log", base + "-dry.result"};
    copyFolder(m_seed, dry.folder);
    const QStringList strace = {"strace", "-f", "-y", "-qq", "-e", "signal=none", "-e", "trace=" + Traced.join(',')};
    QVERIFY(startChild(dry, action, strace + QStringList{"-o", dry.log}));
    QVERIFY(dry.process->waitForFinished(120000));
    QCOMPARE(readAll(dry.result), QByteArray("saved\n"));
    const FolderSnapshot fresh = FolderSnapshot::take(dry.folder);
    QVERIFY2(fresh != old, "the action changed no file");
    const QList<Target> targets = saveCalls(dry.log, dry.folder);
    QVERIFY2(targets.size() >= 6, qPrintable(QString::number(targets.size())));

    struct Fault {
        QString name, tamper; // what strace does to the call
        bool kills;
    };
    const QList<Fault> faults = {{"EIO", "error=EIO", false}, {"ENOSPC", "error=ENOSPC", false}, {"KILL", "signal=KILL", true}};

    // Run the faulty copies a few at a time.
    struct Job {
        Target target;
        Fault fault;
        Run run;
    };
    QList<Job> jobs;
    for (const Target &target : targets)
        for (const Fault &fault : faults) {
            const QString tag = QStringLiteral("%1-%2-%3-%4").arg(base, target.call).arg(target.n).arg(fault.name);
            jobs.append({target, fault, {tag, tag + ".log", tag + ".result"}});
        }
    QStringList problems;
    const int parallel = qBound(2, QThread::idealThreadCount(), 8);
    for (int from = 0; from < jobs.size(); from += parallel) {
        const int to = qMin(int(jobs.size()), from + parallel);
        for (int i = from; i < to; ++i) {
            Job &job = jobs[i];
            copyFolder(m_seed, job.run.folder);
            const QString inject = QStringLiteral("inject=%1:%2:when=%3").arg(job.target.call, job.fault.tamper).arg(job.target.n);
            QVERIFY(startChild(job.run, action, strace + QStringList{"-e", inject, "-o", job.run.log}));
        }
        for (int i = from; i < to; ++i) {
            Job &job = jobs[i];
            QVERIFY(job.run.process->waitForFinished(120000));
            // The fault must have hit the call it was aimed at.
            bool hit = false;
            for (const QByteArray &line : readAll(job.run.log).split('\n'))
                if (line.contains("INJECTED") && line.contains(job.run.folder.toUtf8()))
                    hit = true;
            // strace ends itself with the signal that ended the program.
            if (job.fault.kills)
                hit = job.run.process->exitStatus() == QProcess::CrashExit && !QFile::exists(job.run.result);
            if (!hit) {
                ++tally().missed;
                problems << QStringLiteral("%1 #%2 %3: the fault did not fire").arg(job.target.call).arg(job.target.n).arg(job.fault.name);
                continue;
            }
            ++tally().fired;
            const QString wrong = judge(job.run, old, fresh, job.fault.kills, job.target.file);
            if (wrong.isEmpty())
                ++tally().handled;
            else
                problems << QStringLiteral("%1 #%2 %3 (%4): %5")
                                .arg(job.target.call).arg(job.target.n).arg(job.fault.name, job.target.line.left(160), wrong);
            delete job.run.process;
            job.run.process = nullptr;
        }
    }
    qInfo("%s: %d calls of the save, %d faults injected", qPrintable(action), int(targets.size()), int(jobs.size()));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

void TestFaultSweep::crashMidWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("OK in the dialog") << "add" << MessFileName;
    QTest::newRow("Remove") << "remove" << MessFileName;
    QTest::newRow("adding a scheme") << "scheme" << SchFileName;
    QTest::newRow("the quit") << "quit" << MessFileName;
}

// The file size limit is hit part way through the new file's bytes: the
// kernel kills the program (SIGXFSZ) in the middle of the write.
void TestFaultSweep::crashMidWrite()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    if (QStandardPaths::findExecutable("prlimit").isEmpty())
        QD_CANNOT_RUN("prlimit is not installed");
    const FolderSnapshot old = FolderSnapshot::take(m_seed);
    const QString base = m_work.filePath("fsize-" + action);
    // A run without a limit tells the size of the new file.
    Run plain {base + "-plain", QString(), base + "-plain.result"};
    copyFolder(m_seed, plain.folder);
    QVERIFY(startChild(plain, action, {"env"}));
    QVERIFY(plain.process->waitForFinished(120000));
    QCOMPARE(readAll(plain.result), QByteArray("saved\n"));
    const qint64 size = QFileInfo(plain.folder + '/' + file).size();
    delete plain.process;
    // Only the largest file is cut: the prefs, jotter and scheme files are
    // far smaller than the message file.
    for (const qint64 limit : {qint64(1), size / 2, size - 1}) {
        Run run {base + QString::number(limit), base + ".log", base + QString::number(limit) + ".result"};
        copyFolder(m_seed, run.folder);
        QVERIFY(startChild(run, action, {"prlimit", "--fsize=" + QString::number(limit), "--core=0", "--"}));
        QVERIFY(run.process->waitForFinished(120000));
        QCOMPARE(run.process->exitStatus(), QProcess::CrashExit);
        ++tally().fired;
        const QString wrong = judge(run, old, old, true);
        if (wrong.isEmpty())
            ++tally().handled;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(FolderSnapshot::take(run.folder).hash(file), old.hash(file));
        delete run.process;
    }
}

void TestFaultSweep::cleanupTestCase()
{
    const Tally &t = tally();
    qInfo("faults injected: %d, survived: %d, silent losses: %d, wrong reports: %d, missed: %d, "
          "runs leaving a temporary file after a kill: %d",
          t.fired, t.handled, t.silentLosses, t.wrongReports, t.missed, t.strays);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ActionVar))
        return runAction(argc, argv);
    QApplication app(argc, argv);
    TestFaultSweep test;
    const int result = QTest::qExec(&test, argc, argv);
    if (result == 0 && cannotRunCount() > 0)
        return CannotRunExitCode;
    return result;
}

#include "tst_faultsweep.moc"
