// SPDX-License-Identifier: GPL-3.0-or-later
// Where the shell's commands write, on the real program: the export onto
// every kind of target (a regular file replaced whole; a FIFO, a device and
// the process's own descriptors written in place, as a normal user too),
// never into the data folder; standard output that cannot be written; and a
// terminal, which gets no control characters from a message.
#include "IcsLines.h"
#include "Isolation.h"
#include "ShellRun.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

using namespace qd::testing;

class TestShellOutput : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void init();

    void exportIntoAFifo();
    void exportOntoADevice_data();
    void exportOntoADevice();
    void exportThroughTheProcessDescriptors_data();
    void exportThroughTheProcessDescriptors();
    void exportNeverIntoTheDataFolder_data();
    void exportNeverIntoTheDataFolder();

    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void outputOntoAFullDisk();

    void controlCharactersOnATerminal_data();
    void controlCharactersOnATerminal();

private:
    QString work(const QString &name = {}) const { return QDir(m_tmp->filePath("work")).filePath(name); }
    // The program as a normal user: as root under setpriv, with the test's
    // folders open to that user.
    ShellRun normalUserShell();
    QByteArray reference() const { return shell()({"--export-ics", "-"}).out; }
};

namespace {

const QList<QByteArray> Messages = {record("D", "every day"), record("WMon", "Mondays"),
                                    record("Y29/02/2024", "leap day"), record("N15/03/2025", "once")};

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Two exports are equal but for their time stamps.
QString withoutStamps(const QByteArray &ics)
{
    return QString::fromUtf8(ics).replace(QRegularExpression("DTSTAMP:[0-9TZ]+"), "DTSTAMP");
}

mode_t typeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Everything a descriptor holds now, without waiting for more.
QByteArray drain(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return all;
        all.append(buffer, n);
    }
}

// "sh -c SCRIPT": the program is "$1" and the run's arguments follow it.
QStringList script(const QString &text) { return {"sh", "-c", text, "sh"}; }

// A terminal of the test's own (a pseudo-terminal in raw mode, so that the
// bytes arrive as written) on the program's standard output and error.
struct TerminalRun {
    int code = -1;
    QByteArray screen;
};

TerminalRun onTerminal(const ShellRun &run, const QStringList &arguments)
{
    TerminalRun result;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        result.screen = "no pseudo-terminal";
        return result;
    }
    const QByteArray slaveName = ::ptsname(master);
    // Held open while the program runs, so that what it wrote stays.
    const int slave = ::open(slaveName.constData(), O_RDWR | O_NOCTTY);
    termios raw {};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        ::close(master);
        result.screen = "no pseudo-terminal";
        return result;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    QProcess p;
    p.setProcessEnvironment(run.environment());
    p.setWorkingDirectory(run.workDir);
    p.setStandardOutputFile(QString::fromLocal8Bit(slaveName));
    p.setStandardErrorFile(QString::fromLocal8Bit(slaveName));
    p.start(QStringLiteral(QUILLDAY_BINARY), arguments);
    QDeadlineTimer deadline(patience(std::chrono::minutes(1)));
    // Read as it comes, so that the terminal's buffer never fills.
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        result.screen += drain(master);
        p.waitForFinished(100);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        result.code = p.exitCode();
    }
    result.screen += drain(master);
    ::close(slave);
    ::close(master);
    return result;
}

} // namespace

void TestShellOutput::init()
{
    QVERIFY(startCase());
    writeMessages(dataDir(), Messages);
}

ShellRun TestShellOutput::normalUserShell()
{
    ShellRun run = shell();
    if (!isRoot())
        return run;
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        return run;
    run.prefix = normalUserPrefix();
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    for (const QString &folder : {m_tmp->path(), dataDir(), m_tmp->filePath("config")})
        QFile::setPermissions(folder, open);
    QFile::setPermissions(work(), open | QFileDevice::WriteOther);
    return run;
}

void TestShellOutput::exportIntoAFifo()
{
    const QString fifo = work("calendar.fifo");
    QCOMPARE(::mkfifo(native(fifo).constData(), 0600), 0);
    // The reader is there before the program opens the FIFO, and the export
    // fits into the FIFO's buffer, so the program need not wait for it.
    const int reader = ::open(native(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const ShellResult r = shell()({"--export-ics", fifo});
    const QByteArray read = drain(reader);
    ::close(reader);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(withoutStamps(read), withoutStamps(reference()));
    QCOMPARE(typeOf(fifo), mode_t(S_IFIFO));
    QCOMPARE(entriesOf(work()), QStringList{"calendar.fifo"});
}

void TestShellOutput::exportOntoADevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("ownNode"); // as root, a node of the test's own for the device
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("cause");

    QTest::newRow("full, as a normal user") << "/dev/full" << false << 1 << QByteArray("No space left on device");
    QTest::newRow("null, as a normal user") << "/dev/null" << false << 0 << QByteArray();
    QTest::newRow("full, as root") << "/dev/full" << true << 1 << QByteArray("No space left on device");
    QTest::newRow("null, as root") << "/dev/null" << true << 0 << QByteArray();
}

void TestShellOutput::exportOntoADevice()
{
    QFETCH(QString, device);
    QFETCH(bool, ownNode);
    QFETCH(int, code);
    QFETCH(QByteArray, cause);

    struct stat st {};
    QCOMPARE(::stat(native(device).constData(), &st), 0);
    ShellRun run = shell();
    QString target = device;
    if (ownNode) {
        // Root may replace any file: the device is given a node of its own,
        // so that a fault here cannot harm the system's.
        if (!isRoot())
            QD_CANNOT_RUN("only root makes device nodes");
        target = work("device");
        QCOMPARE(::mknod(native(target).constData(), S_IFCHR | 0666, st.st_rdev), 0);
    } else {
        // A normal user cannot replace the system's node.
        run = normalUserShell();
        if (isRoot() && run.prefix.isEmpty())
            QD_CANNOT_RUN("setpriv is not there to run as a normal user");
    }
    const QStringList before = entriesOf(work());

    const ShellResult r = run({"--export-ics", target});
    QCOMPARE(r.err, cause.isEmpty() ? QByteArray() : "quillday: Could not write " + native(target) + ": " + cause + '\n');
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, QByteArray());

    // Still the same device, and nothing beside it.
    struct stat after {};
    QCOMPARE(::lstat(native(target).constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, mode_t(S_IFCHR));
    QCOMPARE(after.st_rdev, st.st_rdev);
    QCOMPARE(entriesOf(work()), before);
}

void TestShellOutput::exportThroughTheProcessDescriptors_data()
{
    // The script runs the program as "$1"; "$2" is a file of the test's own.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("where");     // where the export arrives: out, err, file, or nowhere
    QTest::addColumn<QByteArray>("before"); // what the file held before
    QTest::addColumn<QByteArray>("error");  // the error line, when it fails

    QTest::newRow("/dev/stdout, a pipe") << R"("$1" --export-ics /dev/stdout)" << "out" << QByteArray() << QByteArray();
    QTest::newRow("/dev/fd/1") << R"("$1" --export-ics /dev/fd/1)" << "out" << QByteArray() << QByteArray();
    QTest::newRow("/proc/self/fd/1") << R"("$1" --export-ics /proc/self/fd/1)" << "out" << QByteArray() << QByteArray();
    QTest::newRow("/dev/stderr") << R"("$1" --export-ics /dev/stderr)" << "err" << QByteArray() << QByteArray();
    QTest::newRow("/dev/stdout into a file") << R"("$1" --export-ics /dev/stdout > "$2")" << "file" << QByteArray("old, longer than nothing")
                                             << QByteArray();
    QTest::newRow("/dev/stdout added to a file") << R"("$1" --export-ics /dev/stdout >> "$2")" << "file"
                                                 << QByteArray("kept before the export\n") << QByteArray();
    QTest::newRow("/dev/fd/3") << R"("$1" --export-ics /dev/fd/3 3> "$2")" << "file" << QByteArray() << QByteArray();
    QTest::newRow("a link to /dev/stdout") << R"(ln -s /dev/stdout "$2.link" && "$1" --export-ics "$2.link" > "$2")"
                                           << "file" << QByteArray() << QByteArray();
    QTest::newRow("process substitution") << R"(exec bash -c '"$1" --export-ics >(cat > "$2"); code=$?; wait $!; exit $code' bash "$1" "$2")"
                                          << "file" << QByteArray() << QByteArray();
    QTest::newRow("a descriptor that is not open") << R"("$1" --export-ics /dev/fd/9 9>&-)" << "nowhere" << QByteArray()
                                                   << QByteArray("Could not write /dev/fd/9: Bad file descriptor");
    QTest::newRow("standard input") << R"("$1" --export-ics /dev/stdin < /dev/null)" << "nowhere" << QByteArray()
                                    << QByteArray("Could not write /dev/stdin: Bad file descriptor");
}

void TestShellOutput::exportThroughTheProcessDescriptors()
{
    QFETCH(QString, command);
    QFETCH(QString, where);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, error);

    const QByteArray expected = reference();
    QVERIFY(expected.startsWith("BEGIN:VCALENDAR"));
    // /dev/stdout is where a normal user's export failed: the case runs as one.
    ShellRun run = normalUserShell();
    if (isRoot() && run.prefix.isEmpty())
        QD_CANNOT_RUN("setpriv is not there to run as a normal user");
    run.prefix += script(command);
    const QString file = work("calendar.ics");
    if (!before.isEmpty()) {
        writeFile(file, before);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther);
    }

    const ShellResult r = run({file});
    const QByteArray inFile = QFileInfo::exists(file) ? readFile(file) : QByteArray();
    if (where == "nowhere") {
        QCOMPARE(r.err, "quillday: " + error + '\n');
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(entriesOf(work()), QStringList());
        return;
    }
    QCOMPARE(r.code, 0);
    // ">>" keeps what the file held; ">" empties it.
    const bool added = command.contains(">>");
    QCOMPARE(withoutStamps(where == "out" ? r.out : where == "err" ? r.err : inFile.mid(added ? before.size() : 0)),
             withoutStamps(expected));
    if (where != "out")
        QCOMPARE(r.out, QByteArray());
    if (where != "err")
        QCOMPARE(r.err, QByteArray());
    if (added)
        QVERIFY(inFile.startsWith(before));
}

void TestShellOutput::exportNeverIntoTheDataFolder_data()
{
    // The target as given (relative to the work folder), the links made in
    // the work folder first ("name=target"), and what the refusal says.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QByteArray>("why");

    const QString data = "../data/";
    const QByteArray dataFile = "is one of Quillday's data files";
    const QByteArray inFolder = "is in Quillday's data folder";
    QTest::newRow("the lock file") << data + "Quillday.lock" << QStringList{} << inFolder;
    QTest::newRow("a new name in the data folder") << data + "new.ics" << QStringList{} << inFolder;
    QTest::newRow("a folder below it") << data + "below/new.ics" << QStringList{} << inFolder;
    QTest::newRow("a link to the lock file") << "lock.ics" << QStringList{"lock.ics=" + data + "Quillday.lock"} << inFolder;
    QTest::newRow("a dangling link into the data folder") << "new.ics" << QStringList{"new.ics=" + data + "new.ics"} << inFolder;
    QTest::newRow("a dangling link to a data file not made yet")
        << "jotter.ics" << QStringList{"jotter.ics=" + data + "QDJFile.Txt"} << dataFile;
    QTest::newRow("a link to a link to a data file")
        << "a.ics" << QStringList{"b.ics=" + data + "QDMFile.Txt", "a.ics=b.ics"} << dataFile;
    QTest::newRow("a link to an absent name through a linked folder")
        << "c.ics" << QStringList{"folder=../data", "c.ics=folder/new.ics"} << inFolder;
    QTest::newRow("through a linked folder: a data file") << "folder/QDMFile.Txt" << QStringList{"folder=../data"} << dataFile;
    QTest::newRow("through a linked folder: the lock") << "folder/Quillday.lock" << QStringList{"folder=../data"} << inFolder;
    QTest::newRow("through a linked folder: a new name") << "folder/new.ics" << QStringList{"folder=../data"} << inFolder;
}

void TestShellOutput::exportNeverIntoTheDataFolder()
{
    QFETCH(QString, target);
    QFETCH(QStringList, links);
    QFETCH(QByteArray, why);

    QVERIFY(QDir(dataDir()).mkpath("below"));
    QLockFile lock(QDir(dataDir()).filePath("Quillday.lock"));
    QVERIFY(lock.tryLock(0));
    for (const QString &link : links) {
        const QStringList parts = link.split('=');
        QCOMPARE(::symlink(native(parts[1]).constData(), native(work(parts[0])).constData()), 0);
    }
    const FolderSnapshot before = FolderSnapshot::take(dataDir());
    const QStringList entries = entriesOf(dataDir());

    // The data folder named as it is, and through a link to it.
    for (const QString &folder : {dataDir(), work("data-link")}) {
        if (folder != dataDir())
            QCOMPARE(::symlink(native(dataDir()).constData(), native(folder).constData()), 0);
        ShellRun run = shell();
        run.dataDir = folder;
        const ShellResult r = run({"--export-ics", target});
        QCOMPARE(r.err, "quillday: --export-ics: " + target.toUtf8() + ' ' + why +
                            "\nTry 'quillday --help' for more information.\n");
        QCOMPARE(r.code, 2);
        QCOMPARE(FolderSnapshot::take(dataDir()), before);
        QCOMPARE(entriesOf(dataDir()), entries);
        QCOMPARE(entriesOf(QDir(dataDir()).filePath("below")), QStringList());
    }
}

void TestShellOutput::outputThatCannotBeWritten_data()
{
    // The shell's redirection of standard output; FULL stands for a device
    // like /dev/full.
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("error"); // the last line on standard error

    const QByteArray full = "quillday: Could not write to standard output: No space left on device\n";
    const QByteArray closed = "quillday: Could not write to standard output: Bad file descriptor\n";
    const QList<QStringList> printing = {
        {"--list", "2025-03-15"}, {"--upcoming", "3", "--from", "2025-03-15"}, {"--help"}, {"-v"},
        {"--autostart", "status"}, {"--export-ics", "-"}};
    for (const QStringList &arguments : printing) {
        QTest::addRow("full: %s", qPrintable(arguments.join(' '))) << "> FULL" << arguments << 1 << full;
        QTest::addRow("closed: %s", qPrintable(arguments.join(' '))) << ">&-" << arguments << 1 << closed;
    }
    QTest::newRow("full: --export-ics /dev/stdout") << "> FULL" << QStringList{"--export-ics", "/dev/stdout"} << 1
                                                    << QByteArray("quillday: Could not write /dev/stdout: No space left on device\n");
    // A command that prints nothing needs no standard output.
    QTest::newRow("closed: --export-ics FILE") << ">&-" << QStringList{"--export-ics", "calendar.ics"} << 0 << QByteArray();
}

void TestShellOutput::outputThatCannotBeWritten()
{
    QFETCH(QString, redirect);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, error);
    if (redirect.contains("FULL")) {
        // A program that replaced /dev/stdout's file would replace the
        // system's /dev/full as root: root gets a node of the test's own.
        QString full = "/dev/full";
        if (isRoot()) {
            struct stat st {};
            QCOMPARE(::stat("/dev/full", &st), 0);
            full = work("full");
            QCOMPARE(::mknod(native(full).constData(), S_IFCHR | 0666, st.st_rdev), 0);
        }
        redirect.replace("FULL", full);
    }
    ShellRun run = shell();
    run.prefix = script("exec \"$@\" " + redirect);
    const ShellResult r = run(arguments);
    QVERIFY2(r.err.endsWith(error), r.err.constData());
    if (code == 0)
        QCOMPARE(r.err, QByteArray());
    else
        QCOMPARE(r.err.count(error), 1);
    QCOMPARE(r.code, code);
}

void TestShellOutput::outputOntoAFullDisk()
{
    RUN_IN_CHILD(privateMountPrefix());
    SmallDisk disk;
    if (!disk.mounted())
        QD_CANNOT_RUN("no tmpfs could be mounted here");
    QVERIFY(disk.fill());
    const QString listing = disk.filePath("upcoming.txt");
    ShellRun run = shell();
    run.prefix = script("exec \"$@\" > \"" + listing + '"');
    const ShellResult r = run({"--upcoming", "100", "--from", "2025-01-01"});
    QCOMPARE(r.err, QByteArray("quillday: Could not write to standard output: No space left on device\n"));
    QCOMPARE(r.code, 1);
    // The same command where there is room prints every day.
    QVERIFY(disk.free());
    QCOMPARE(run({"--upcoming", "100", "--from", "2025-01-01"}).code, 0);
    QCOMPARE(readFile(listing).count("  every day\n"), 100);
}

void TestShellOutput::controlCharactersOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("prefix"); // before the text on each line of output
    QTest::addColumn<QByteArray>("heading");
    QTest::newRow("--list") << QStringList{"--list", "2025-03-15"} << QByteArray() << QByteArray();
    QTest::newRow("--upcoming") << QStringList{"--upcoming", "1", "--from", "2025-03-15"} << QByteArray("  ")
                                << QByteArray("2025-03-15 Saturday\n");
}

void TestShellOutput::controlCharactersOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, heading);
    // An escape sequence that clears the screen, a bell, a line feed inside
    // the text, a tab, DEL, and byte 0x9D, which reads as the C1 control
    // that starts an operating-system command; then a record in error whose
    // cause quotes an escape sequence that sets the window's title.
    writeMessages(dataDir(), {record("D", "a\x1b[2Jb\x07" "c\nd\te\x7f" "f\x9dg"), record("M\x1b]0;owned\x07", "x")});
    const QByteArray raw = "a\x1b[2Jb\x07" "c\nd\te\x7f" "f\xc2\x9dg";
    const QByteArray shown = QString::fromUtf8("a\uFFFD[2Jb\uFFFDc\uFFFDd\te\uFFFDf\uFFFDg").toUtf8();
    const QByteArray stop = "quillday: " + native(QDir(dataDir()).filePath("QDMFile.Txt")) + ":2: '";
    const QByteArray cause = "' is not a valid integer value\n";

    // A pipe gets the text as it is.
    const ShellResult piped = shell()(arguments);
    QCOMPARE(piped.out, heading + prefix + raw + '\n');
    QCOMPARE(piped.err, stop + "\x1b]0;owned\x07" + cause);
    QCOMPARE(piped.code, 1);

    const TerminalRun terminal = onTerminal(shell(), arguments);
    QCOMPARE(terminal.screen, heading + prefix + shown + '\n' + stop +
                                  QString::fromUtf8("\uFFFD]0;owned\uFFFD").toUtf8() + cause);
    QCOMPARE(terminal.code, 1);
}

QD_TEST_MAIN(QCoreApplication, TestShellOutput)
#include "tst_shelloutput.moc"
