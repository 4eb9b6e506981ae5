// SPDX-License-Identifier: GPL-3.0-or-later
// Every system call of a save, made to fail or to kill the program, one at a
// time. The program runs as a child; when it is about to act, strace takes
// hold of its main thread and fails (EIO, ENOSPC) or kills (SIGKILL) the n-th
// call from there on. A dry run first lists which calls belong to the save.
// Counting from the action, not from the start of the process, is what
// makes the aim exact: how many calls the start-up makes depends on timers
// and on how busy the machine is, the action's own calls do not. After each run every data file must hold either its old or
// its new bytes, the next start must load it, "saved" must mean the new
// bytes and an error box must mean the old ones. A file size limit
// (prlimit --fsize) kills the program in the middle of a write as well.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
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
#include <sys/syscall.h>
#include <unistd.h>

using namespace qd;
using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

// The child's orders, from the parent.
const char *const ActionVar = "QUILLDAY_SWEEP_ACTION";
const char *const FolderVar = "QUILLDAY_SWEEP_FOLDER";
const char *const ResultVar = "QUILLDAY_SWEEP_RESULT";
const char *const TracedVar = "QUILLDAY_SWEEP_TRACED"; // strace will be attached

const QStringList DataFiles = {MessFileName, PrefFileName, JotFileName, SchFileName};

// The calls a save is made of; the same set is traced in every run, so the
// n-th call of a kind is the same call in the dry run and the faulty one.
const QStringList Traced = {"openat", "write", "fdatasync", "fsync", "close", "linkat", "rename", "renameat2", "unlink"};

// The child says on its output that it is ready to act, then waits until
// strace answers getppid() with this number, which no process id can be:
// from then on every call of the thread passes through strace.
const char *const ReadyLine = "@@SWEEP-READY@@";
const char *const Handshake = "getppid";
constexpr long TracerAnswer = 1000000007;

// ---- the child: one real action of the program ------------------------------

void mark(const char *text)
{
    // Bounds the action in the trace.
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, strlen(text));
}

// Waits (making no call that is traced) until strace holds this thread.
bool waitForTracer()
{
    const int milliseconds = patience(std::chrono::minutes(4));
    std::printf("\n%s\n", ReadyLine);
    std::fflush(stdout);
    for (int i = 0; i < milliseconds; ++i) {
        if (::syscall(SYS_getppid) == TracerAnswer)
            return true;
        ::usleep(1000);
    }
    return false;
}

int runAction(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString action = qEnvironmentVariable(ActionVar);
    AppFixture fx;
    fx.useFolder(qEnvironmentVariable(FolderVar));
    MainWindow &mf = fx.start();
    MessageDialog *af = fx.dialog();
    mf.show();
    // Later than the run that made the files, so the preferences change.
    fx.clock.set(QDateTime(QDate(2026, 12, 21), QTime(18, 5, 0)));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    const int errorsBefore = int(fx.prompter.errors().size());

    if (qEnvironmentVariableIsSet(TracedVar) && !waitForTracer())
        return 4;
    mark("\n@@SWEEP-BEGIN@@\n");
    if (action == "add") {
        control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
        control<QPushButton>(mf, "AddM")->click();
        control<QLineEdit>(af, "MessIn")->setText(QStringLiteral("swept line"));
        control<QPushButton>(af, "OKBut")->click();
    } else if (action == "remove") {
        control<QTabWidget>(mf, "Page")->setCurrentWidget(control<QWidget>(mf, "AddRemTab"));
        control<QListView>(mf, "AMList")->setCurrentIndex(control<QListView>(mf, "AMList")->model()->index(0, 0));
        fx.prompter.answerAsk(true);
        control<QPushButton>(mf, "RemoveM")->click();
    } else if (action == "scheme") {
        fx.prompter.answerInput(QStringLiteral("Swept"));
        control<QPushButton>(mf, "AddSch")->click();
    } else if (action == "quit") {
        control<QPlainTextEdit>(mf, "Jot")->appendPlainText(QStringLiteral("typed before the quit"));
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

// A file the program did not write is empty here.
QByteArray readAll(const QString &path)
{
    return QFile::exists(path) ? readFile(path) : QByteArray();
}

// The four files as a first run and a few edits leave them.
void makeSeed(const QString &folder)
{
    QByteArray messages;
    for (int i = 0; i < 300; ++i)
        messages += "D" + Sep + "message number " + QByteArray::number(i) + "\r\n";
    writeFile(QDir(folder).filePath(MessFileName), messages);
    AppFixture fx;
    fx.useFolder(folder);
    MainWindow &mf = fx.start();
    control<QPlainTextEdit>(mf, "Jot")->setPlainText(QStringLiteral("a note\nanother note"));
    fx.prompter.answerInput(QStringLiteral("Dawn"));
    control<QPushButton>(mf, "AddSch")->click();
    quitByMenu(mf);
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
    QProcess *process = nullptr; // the program
    QProcess *tracer = nullptr;  // strace, attached when the program is ready
    bool traced = false;
};

QProcessEnvironment childEnvironment(const QString &action, const Run &run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ActionVar, action);
    env.insert(FolderVar, run.folder);
    env.insert(ResultVar, run.result);
    if (run.traced)
        env.insert(TracedVar, "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A killed child cannot remove its own temporary folders: they go into
    // the work folder, which this test removes.
    env.insert("TMPDIR", QFileInfo(run.folder).absolutePath());
    return env;
}

// One call of the save, as strace counts it: the n-th call of its kind.
struct Target {
    QString call;
    int n = 0;
    QString line;
    QString file; // the data file this save replaces
};

// The calls of the traced thread, one line each, as strace counts them
// (without the handshake).
QList<QString> tracedCalls(const QString &log)
{
    QList<QString> calls;
    static const QRegularExpression callLine(QStringLiteral("^\\w+\\("));
    for (const QByteArray &raw : readAll(log).split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (callLine.match(line).hasMatch() && !line.startsWith(QLatin1String(Handshake) + '('))
            calls << line;
    }
    return calls;
}

QString callName(const QString &line) { return line.left(line.indexOf(QLatin1Char('('))); }

// A call as it reads in any run: without the run's folder, the names the
// kernel and QSaveFile make up, descriptor numbers and the result.
QString callShape(QString line, const QString &folder)
{
    line = line.left(line.lastIndexOf(QLatin1String(" = ")));
    line.replace(folder, QLatin1String("<folder>"));
    static const QRegularExpression inode(QStringLiteral("/#\\d+>")), suffix(QStringLiteral("\\.[A-Za-z0-9]{6}\""));
    static const QRegularExpression fd(QStringLiteral("\\b\\d+<")), procFd(QStringLiteral("/proc/self/fd/\\d+"));
    line.replace(inode, QStringLiteral("/#N>"));
    line.replace(suffix, QStringLiteral(".XXXXXX\""));
    line.replace(fd, QStringLiteral("N<"));
    line.replace(procFd, QStringLiteral("/proc/self/fd/N"));
    return line.trimmed();
}

// The calls of the dry run between the two marks that touch a temporary
// file of the save, a data file being replaced, or the folder.
QList<Target> saveCalls(const QString &log, const QString &folder)
{
    QList<Target> targets;
    QHash<QString, int> counts;
    bool inside = false;
    int groupStart = 0;
    for (const QString &line : tracedCalls(log)) {
        const QString call = callName(line);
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
    // Starts the program and, once it is ready to act, strace on it.
    QString startTraced(Run &run, const QString &action, const QStringList &strace);
    // Waits for the program and its strace to end; returns what went wrong.
    QString finishTraced(Run &run);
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
    if (!probe.waitForFinished(patience(60s)) || probe.exitCode() != 0)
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
    const QStringList command = prefix + QStringList{QCoreApplication::applicationFilePath()};
    run.process->start(command.first(), command.mid(1));
    return run.process->waitForStarted();
}

QString TestFaultSweep::startTraced(Run &run, const QString &action, const QStringList &strace)
{
    run.traced = true;
    if (!startChild(run, action, {}))
        return "the program did not start";
    QByteArray seen;
    while (!seen.contains(ReadyLine)) {
        if (run.process->state() == QProcess::NotRunning || !run.process->waitForReadyRead(patience(120s)))
            return "the program did not get ready: " + QString::fromUtf8(seen.right(2000) + run.process->readAll());
        seen += run.process->readAll();
    }
    run.tracer = new QProcess(this);
    run.tracer->setProcessChannelMode(QProcess::MergedChannels);
    // strace tampers only with calls it traces: the handshake is traced too.
    run.tracer->start("strace", strace + QStringList{"-qq", "-y", "-e", "signal=none",
                                                    "-e", QStringLiteral("inject=%1:retval=%2").arg(Handshake).arg(TracerAnswer),
                                                    "-o", run.log, "-p", QString::number(run.process->processId())});
    if (!run.tracer->waitForStarted())
        return "strace did not start";
    return QString();
}

QString TestFaultSweep::finishTraced(Run &run)
{
    // strace ends with the program it holds, having written the whole log,
    // or at once when it cannot take hold of it.
    const bool traced = run.tracer->waitForFinished(patience(120s));
    QString wrong;
    if (traced && run.tracer->exitCode() != 0)
        wrong = "strace could not take hold of the program: " + QString::fromUtf8(run.tracer->readAll());
    else if (!traced || !run.process->waitForFinished(patience(120s)))
        wrong = "the program or strace did not end";
    if (!wrong.isEmpty()) {
        run.process->kill();
        run.tracer->kill();
        run.process->waitForFinished();
        run.tracer->waitForFinished();
    }
    return wrong;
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
    const QStringList strace = {"-e", "trace=" + (Traced + QStringList{Handshake}).join(',')};
    QString setup = startTraced(dry, action, strace);
    if (setup.isEmpty())
        setup = finishTraced(dry);
    if (setup.startsWith("strace could not"))
        QD_CANNOT_RUN(setup.toUtf8());
    QVERIFY2(setup.isEmpty(), qPrintable(setup));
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
            const QString failed = startTraced(job.run, action, strace + QStringList{"-e", inject});
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        for (int i = from; i < to; ++i) {
            Job &job = jobs[i];
            const QString failed = finishTraced(job.run);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            // The fault must have hit the very call it was aimed at: an
            // error shows on the call strace tampered with, a kill leaves
            // the call unfinished as the last one of the trace.
            const QList<QString> calls = tracedCalls(job.run.log);
            QString struck;
            for (const QString &line : calls)
                if (line.endsWith(QLatin1String("(INJECTED)")))
                    struck = line;
            if (job.fault.kills) {
                struck = calls.isEmpty() || !calls.last().endsWith(QLatin1String("= ?")) ? QString() : calls.last();
                if (job.run.process->exitStatus() != QProcess::CrashExit || QFile::exists(job.run.result))
                    struck.clear();
            }
            const QString aim = callShape(job.target.line, dry.folder);
            if (struck.isEmpty() || callShape(struck, job.run.folder) != aim) {
                ++tally().missed;
                problems << QStringLiteral("%1 #%2 %3: the fault did not hit %4 but %5")
                                .arg(job.target.call).arg(job.target.n).arg(job.fault.name, aim.left(160),
                                     struck.isEmpty() ? QStringLiteral("nothing") : callShape(struck, job.run.folder).left(160));
            } else {
                ++tally().fired;
                const QString wrong = judge(job.run, old, fresh, job.fault.kills, job.target.file);
                if (wrong.isEmpty())
                    ++tally().handled;
                else
                    problems << QStringLiteral("%1 #%2 %3 (%4): %5")
                                    .arg(job.target.call).arg(job.target.n).arg(job.fault.name, job.target.line.left(160), wrong);
            }
            delete job.run.process;
            delete job.run.tracer;
            job.run.process = job.run.tracer = nullptr;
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
    QVERIFY(plain.process->waitForFinished(patience(120s)));
    QCOMPARE(readAll(plain.result), QByteArray("saved\n"));
    const qint64 size = QFileInfo(plain.folder + '/' + file).size();
    delete plain.process;
    // Only the largest file is cut: the prefs, jotter and scheme files are
    // far smaller than the message file.
    for (const qint64 limit : {qint64(1), size / 2, size - 1}) {
        Run run {base + QString::number(limit), base + ".log", base + QString::number(limit) + ".result"};
        copyFolder(m_seed, run.folder);
        QVERIFY(startChild(run, action, {"prlimit", "--fsize=" + QString::number(limit), "--core=0", "--"}));
        QVERIFY(run.process->waitForFinished(patience(120s)));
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
    return execTests(&test, argc, argv);
}

#include "tst_faultsweep.moc"
