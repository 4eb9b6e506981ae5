// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X server with a window manager (Xvfb and
// openbox), its keys pressed with xdotool, while this test, another process,
// changes its files as an editor or a sync tool does: before an Add and
// while its dialog is open (both lines end in the file), between an edit and
// the quit and just before the quit (nothing of the other change is lost), a
// replacement by rename that the window shows, and a jotter changed
// elsewhere (both versions kept, at the quit with its box and at the end of
// the session without one); messages added by `quillday --add` run as its
// own process, which the window shows and never writes back twice; and
// "Data folder...", after which the same
// process opens its window anew on the folder chosen. What the window shows
// is read as a user would take it: the day's messages selected and copied
// (xclip reads the copy).
// Without Xvfb, openbox, xdotool or xclip the program exits 77 (skipped).
#include "DataFiles.h"
#include "FileWatch.h"
#include "OneDay.h"
#include "ShellRun.h"
#include "TestMain.h"
#include "XDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;
using qd::testing::FileWatch;
using qd::testing::linesOf;
using qd::testing::patience;
using qd::testing::readFile;
using qd::testing::rec;
using qd::testing::replaceFile;
using qd::testing::Sep;
using qd::testing::writeFile;

namespace {

const QStringList Tools = {"xdotool", "xclip"};
const QByteArray DailyMessages = rec("D", "bins") + rec("D", "post");
const QByteArray Elsewhere = rec("D", "two added elsewhere");

} // namespace

class TestSharedFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void addWithAChangeElsewhere_data();
    void addWithAChangeElsewhere();
    void changeBetweenAnEditAndTheQuit_data();
    void changeBetweenAnEditAndTheQuit();
    void replacementByRenameIsShown();
    void jotterChangedElsewhereKeepsBothVersions_data();
    void jotterChangedElsewhereKeepsBothVersions();
    void shellAddsAreShownAndKeptOnce();
    void dataFolderItemStartsAnewOnTheFolder();

private:
    QString x(const QString &tool, const QStringList &args) { return m_desktop.x(tool, args); }
    QString path(const QString &name) const { return m_data->filePath(name); }
    // Starts the program; its main window once it is on the screen, or 0.
    qulonglong startProgram(const QByteArray &prefs);
    void keys(qulonglong window, const QStringList &keys);
    // The window of that title once it shows, or 0.
    qulonglong waitForWindow(const QString &title);
    bool waitUntilGone(const QString &title);
    // Adds a message through the dialog (Ctrl+Tab to Add/Remove, Alt+A), with
    // before run once the dialog shows and before OK.
    void addThroughTheDialog(qulonglong main, const QString &text, const std::function<void()> &whileOpen = {});
    // What the Today page lists, as copied from it (its first stop holds the
    // focus when the window opens).
    QString dayShown(qulonglong main);
    // Another program's changes: written in place, or a new file renamed over
    // the old one.
    void rewrite(const QString &name, const QByteArray &bytes) { writeFile(path(name), bytes); }
    void replace(const QString &name, const QByteArray &bytes);
    // Until the program has opened the file once more (its watch read it).
    bool programReads(FileWatch &watch) { return watch.wait(patience(60s)); }
    void quitProgram(qulonglong window);
    bool programEnds();
    QStringList keptJotters() const;
    // The program as a shell command on the window's folder and settings.
    qd::testing::ShellResult shellCommand(const QStringList &arguments) const;
    // What the Today page lists once it is expected (or the last it listed
    // when that never came).
    QString waitUntilShown(qulonglong main, const QString &expected);

    qd::testing::XDesktop m_desktop;
    QProcess m_program;
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestSharedFolder::initTestCase()
{
    QD_START_DESKTOP(m_desktop, Tools);
}

void TestSharedFolder::cleanupTestCase()
{
    cleanup();
    m_desktop.stop();
}

void TestSharedFolder::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    writeFile(path("QDMFile.Txt"), DailyMessages);
    writeFile(path("QDJFile.Txt"), linesOf({"notes"}));
}

void TestSharedFolder::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

qulonglong TestSharedFolder::startProgram(const QByteArray &prefs)
{
    writeFile(path("QDPFile.Txt"), prefs);
    if (!m_desktop.startProgram(m_program, QStringLiteral(QUILLDAY_BINARY), m_data->path()))
        return 0;
    return m_desktop.waitForWindow({"--classname", "^quillday$"}, &m_program);
}

void TestSharedFolder::keys(qulonglong window, const QStringList &keys)
{
    x("xdotool", QStringList{"windowactivate", "--sync", QString::number(window), "key", "--delay", "40"} + keys);
}

qulonglong TestSharedFolder::waitForWindow(const QString &title)
{
    return m_desktop.waitForWindow({"--name", title}, &m_program);
}

bool TestSharedFolder::waitUntilGone(const QString &title)
{
    return m_desktop.waitUntilGone({"--name", title});
}

void TestSharedFolder::addThroughTheDialog(qulonglong main, const QString &text, const std::function<void()> &whileOpen)
{
    keys(main, {"ctrl+Tab", "alt+a"});
    const qulonglong dialog = waitForWindow("^Add a message$");
    QVERIFY2(dialog, "the dialog did not show");
    if (whileOpen)
        whileOpen();
    x("xdotool", {"windowactivate", "--sync", QString::number(dialog), "type", "--delay", "40", text});
    x("xdotool", {"key", "Return"});
    QVERIFY(waitUntilGone("^Add a message$"));
}

QString TestSharedFolder::dayShown(qulonglong main)
{
    keys(main, {"ctrl+a", "ctrl+c"});
    return x("xclip", {"-o", "-selection", "clipboard"});
}

void TestSharedFolder::replace(const QString &name, const QByteArray &bytes)
{
    replaceFile(path(name), bytes);
}

bool TestSharedFolder::programEnds()
{
    return m_program.waitForFinished(patience(60s)) && m_program.exitStatus() == QProcess::NormalExit
        && m_program.exitCode() == 0;
}

void TestSharedFolder::quitProgram(qulonglong window)
{
    keys(window, {"Escape"});
    QVERIFY(programEnds());
}

QStringList TestSharedFolder::keptJotters() const
{
    return QDir(m_data->path()).entryList({"QDJFile (changed elsewhere *).Txt"}, QDir::Files);
}

qd::testing::ShellResult TestSharedFolder::shellCommand(const QStringList &arguments) const
{
    qd::testing::ShellRun run;
    run.configHome = m_data->filePath("config");
    run.dataDir = m_data->path();
    return run(arguments);
}

QString TestSharedFolder::waitUntilShown(qulonglong main, const QString &expected)
{
    const QDeadlineTimer deadline(patience(60s));
    QString shown = dayShown(main);
    while (shown != expected && !deadline.hasExpired()) {
        QTest::qWait(50);
        shown = dayShown(main);
    }
    return shown;
}

void TestSharedFolder::addWithAChangeElsewhere_data()
{
    QTest::addColumn<bool>("whileOpen");
    QTest::newRow("changed before Add") << false;
    QTest::newRow("changed while the dialog is open") << true;
}

void TestSharedFolder::addWithAChangeElsewhere()
{
    QFETCH(bool, whileOpen);
    const qulonglong main = startProgram(linesOf({"RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    auto change = [this] { rewrite("QDMFile.Txt", DailyMessages + Elsewhere); };
    if (!whileOpen)
        change();
    addThroughTheDialog(main, "typed", whileOpen ? std::function<void()>(change) : std::function<void()>());
    quitProgram(main);
    const QByteArray file = readFile(path("QDMFile.Txt"));
    QVERIFY2(file.startsWith(DailyMessages + Elsewhere) && file.endsWith(Sep + "typed\r\n") && file.count("\r\n") == 4,
             file.constData());
    QVERIFY(x("xdotool", {"search", "--name", "^Quillday$"}).isEmpty()); // no box was left
}

void TestSharedFolder::changeBetweenAnEditAndTheQuit_data()
{
    QTest::addColumn<bool>("readFirst");
    QTest::newRow("read by the window before the quit") << true;
    QTest::newRow("just before the quit") << false;
}

void TestSharedFolder::changeBetweenAnEditAndTheQuit()
{
    QFETCH(bool, readFirst);
    const qulonglong main = startProgram(linesOf({"RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    addThroughTheDialog(main, "typed");
    const QByteArray withTyped = readFile(path("QDMFile.Txt"));
    QVERIFY(withTyped.endsWith(Sep + "typed\r\n"));
    if (readFirst) {
        rewrite("QDMFile.Txt", withTyped + Elsewhere);
        FileWatch opened(path("QDMFile.Txt"), IN_OPEN);
        QVERIFY(programReads(opened));
    } else {
        replace("QDMFile.Txt", withTyped + Elsewhere);
    }
    quitProgram(main);
    QCOMPARE(readFile(path("QDMFile.Txt")), withTyped + Elsewhere);
}

void TestSharedFolder::replacementByRenameIsShown()
{
    const qulonglong main = startProgram(linesOf({"RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    QCOMPARE(dayShown(main), QString("bins\npost"));
    replace("QDMFile.Txt", DailyMessages + Elsewhere);
    QTRY_COMPARE_WITH_TIMEOUT(dayShown(main), QString("bins\npost\ntwo added elsewhere"), patience(60s));
    // The file that took its place is followed in its turn.
    rewrite("QDMFile.Txt", rec("D", "only this"));
    QTRY_COMPARE_WITH_TIMEOUT(dayShown(main), QString("only this"), patience(60s));
    quitProgram(main);
    QCOMPARE(readFile(path("QDMFile.Txt")), rec("D", "only this"));
}

void TestSharedFolder::jotterChangedElsewhereKeepsBothVersions_data()
{
    QTest::addColumn<bool>("endOfSession");
    QTest::newRow("Escape") << false;
    QTest::newRow("end of the session") << true;
}

void TestSharedFolder::jotterChangedElsewhereKeepsBothVersions()
{
    QFETCH(bool, endOfSession);
    const qulonglong main = startProgram(linesOf({"Jotter", "RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    // From the day's messages: Today, Date>>, Print, then the jotter.
    keys(main, QStringList(4, "Tab") << "m" << "y" << "space");
    const QByteArray theirs = linesOf({"written on the laptop"});
    replace("QDJFile.Txt", theirs);
    if (endOfSession) {
        QVERIFY(::kill(pid_t(m_program.processId()), SIGTERM) == 0);
        QVERIFY(programEnds());
    } else {
        keys(main, {"Escape"});
        // One box names the version kept; Enter closes it and the program ends.
        const qulonglong box = waitForWindow("^Quillday$");
        QVERIFY2(box, "no box told of the version kept");
        x("xdotool", {"windowactivate", "--sync", QString::number(box), "key", "Return"});
        QVERIFY(programEnds());
    }
    QCOMPARE(readFile(path("QDJFile.Txt")), linesOf({"my notes", ""}));
    const QStringList kept = keptJotters();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(path(kept.first())), theirs);
}

// `quillday --add` for today's date and for every day while the window is
// open on the same folder: each prints its display line, the window shows
// each message on its Today page, and after Escape the file holds every
// line once, as the shell wrote it.
void TestSharedFolder::shellAddsAreShownAndKeptOnce()
{
    struct Seen {
        QList<qd::testing::ShellResult> adds;
        QStringList shown;
        bool ended = false;
        QByteArray file;
    } seen;
    // Today's date is the clock's: a run across midnight is run again.
    const QDate today = qd::testing::onOneDay([&](QDate day) {
        cleanup();
        init();
        seen = Seen();
        const qulonglong main = startProgram(linesOf({"RunTimes", "0"}));
        if (!main)
            return;
        seen.shown << dayShown(main);
        seen.adds << shellCommand({"--add", day.toString(Qt::ISODate), "added from the shell"});
        seen.shown << waitUntilShown(main, "bins\npost\nadded from the shell");
        seen.adds << shellCommand({"--add", "daily", "every day from the shell"});
        seen.shown << waitUntilShown(main, "bins\npost\nadded from the shell\nevery day from the shell");
        keys(main, {"Escape"});
        seen.ended = programEnds();
        seen.file = readFile(path("QDMFile.Txt"));
    });
    QVERIFY2(today.isValid(), "the date kept changing");
    QVERIFY2(!seen.shown.isEmpty(), "the window did not show");
    QCOMPARE(seen.shown.size(), 3);
    QCOMPARE(seen.shown.first(), QString("bins\npost"));
    const QByteArray dated = today.toString("dd/MM/yyyy").toLatin1();
    QCOMPARE(seen.adds.at(0).err, QByteArray());
    QCOMPARE(seen.adds.at(0).code, 0);
    QCOMPARE(seen.adds.at(0).out, "[N] " + dated + " > added from the shell\n");
    QCOMPARE(seen.shown.at(1), QString("bins\npost\nadded from the shell"));
    QCOMPARE(seen.adds.at(1).err, QByteArray());
    QCOMPARE(seen.adds.at(1).code, 0);
    QCOMPARE(seen.adds.at(1).out, QByteArray("[D]  > every day from the shell\n"));
    QCOMPARE(seen.shown.at(2), QString("bins\npost\nadded from the shell\nevery day from the shell"));
    QVERIFY(seen.ended);
    QCOMPARE(seen.file, DailyMessages + rec("N" + dated, "added from the shell") + rec("D", "every day from the shell"));
}

// "Data folder..." from the pages' popup menu (a right click on the tabs),
// the folder typed into the chooser: the files go there, the choice is
// stored, and the same process opens its window anew on that folder.
void TestSharedFolder::dataFolderItemStartsAnewOnTheFolder()
{
    const qulonglong main = startProgram(linesOf({"Jotter", "RunTimes", "4"}));
    QVERIFY2(main, "the window did not show");
    const QString chosen = m_data->filePath("synced");
    QVERIFY(QDir().mkpath(chosen));
    x("xdotool", {"mousemove", "--window", QString::number(main), "40", "12", "click", "3"});
    // Jotter, Clock, Start at login, Data folder...
    x("xdotool", {"key", "--delay", "80", "Down", "Down", "Down", "Down", "Return"});
    const qulonglong chooser = waitForWindow("^Data folder$");
    QVERIFY2(chooser, "the folder chooser did not show");
    x("xdotool", {"windowactivate", "--sync", QString::number(chooser), "key", "ctrl+a"});
    x("xdotool", {"type", "--delay", "20", chosen});
    x("xdotool", {"key", "--delay", "200", "Escape", "Return"});
    const qulonglong box = waitForWindow("^Quillday$");
    QVERIFY2(box, "no box told of the folder");
    x("xdotool", {"windowactivate", "--sync", QString::number(box), "key", "Return"});
    // The same process, started anew (its command line says so), with a
    // window again (the server may give it the old one's id).
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(m_program.processId()));
    auto startedAnew = [&] {
        commandLine.close();
        return commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("--data-dir");
    };
    QTRY_VERIFY_WITH_TIMEOUT(startedAnew() || m_program.state() != QProcess::Running, patience(60s));
    QVERIFY(startedAnew());
    const qulonglong again = waitForWindow("^Quillday v");
    QVERIFY2(again, "no window on the folder chosen");
    QCOMPARE(QDir(chosen).entryList(QDir::Files, QDir::Name),
             (QStringList{"QDJFile.Txt", "QDMFile.Txt", "QDPFile.Txt", "QDSFile.Txt"}));
    QCOMPARE(readFile(QDir(chosen).filePath("QDMFile.Txt")), DailyMessages);
    QVERIFY(readFile(m_data->filePath("config/quillday/quillday.conf")).contains(QFile::encodeName(chosen)));
    quitProgram(again);
    // The old folder keeps its files; the new one was read and saved anew.
    QCOMPARE(readFile(path("QDMFile.Txt")), DailyMessages);
    QVERIFY(readFile(path("QDPFile.Txt")).contains("\r\n5\r\n"));
    QVERIFY(readFile(QDir(chosen).filePath("QDPFile.Txt")).contains("\r\n6\r\n"));
}

QD_TEST_MAIN(QCoreApplication, TestSharedFolder)
#include "tst_sharedfolder.moc"
