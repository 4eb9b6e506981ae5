// SPDX-License-Identifier: GPL-3.0-or-later
// The data folder can be chosen: --data-dir on every command and on the
// window, else $QUILLDAY_DATA_DIR, else the folder stored in
// $XDG_CONFIG_HOME/quillday/quillday.conf, else the default folder. The real
// program: its shell commands, its login start and its window.
#include "DataFiles.h"
#include "ProgramRun.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

// A folder with one message due every day, its text naming the folder.
void messagesIn(const QString &folder, const QByteArray &name)
{
    writeMessages(folder, {record("D", "in " + name)});
}

} // namespace

class TestShellFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void whichFolderTheCommandsRead_data();
    void whichFolderTheCommandsRead();
    void settingsThatNameNoUsableFolder_data();
    void settingsThatNameNoUsableFolder();
    void loginStartOnTheChosenFolder_data();
    void loginStartOnTheChosenFolder();
    void windowOnTheChosenFolder_data();
    void windowOnTheChosenFolder();

private:
    QString path(const QString &name) const { return m_tmp->filePath(name); }
    void writeSettings(const QByteArray &bytes) const
    {
        QVERIFY(QDir().mkpath(path("config/quillday")));
        writeFile(path("config/quillday/quillday.conf"), bytes);
    }
    // The program with HOME in the temporary folder and no
    // QUILLDAY_DATA_DIR unless given.
    ShellRun program(const QString &dataDirVariable = QString()) const
    {
        ShellRun run;
        run.configHome = path("config");
        run.dataDir = dataDirVariable;
        run.workDir = path("work");
        const QString home = path("home");
        run.adjust = [home](QProcessEnvironment &env) {
            env.insert("HOME", home);
            env.remove("XDG_DATA_HOME");
        };
        return run;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestShellFolders::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    for (const char *folder : {"work", "config", "home/.local/share/Quillday"})
        QVERIFY(QDir().mkpath(path(folder)));
    messagesIn(path("option"), "option");
    messagesIn(path("variable"), "variable");
    messagesIn(path("stored"), "stored");
    messagesIn(path("home/Sync/Quillday"), "home");
    messagesIn(path("home/.local/share/Quillday"), "default");
    messagesIn(path("work/here"), "here");
}

void TestShellFolders::whichFolderTheCommandsRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("variable"); // QUILLDAY_DATA_DIR set
    QTest::addColumn<QByteArray>("settings"); // the settings file; empty: none
    QTest::addColumn<QByteArray>("listed");
    const QByteArray stored = "[General]\nDataFolder=<tmp>/stored\n";
    QTest::newRow("the default folder") << QStringList{"--list"} << false << QByteArray() << QByteArray("in default");
    QTest::newRow("the settings file") << QStringList{"--list"} << false << stored << QByteArray("in stored");
    QTest::newRow("a folder in the home folder") << QStringList{"--list"} << false
                                                 << QByteArray("[General]\nDataFolder=~/Sync/Quillday\n") << QByteArray("in home");
    QTest::newRow("a settings file without the folder") << QStringList{"--list"} << false
                                                        << QByteArray("[General]\nOther=1\n") << QByteArray("in default");
    QTest::newRow("QUILLDAY_DATA_DIR wins over the settings") << QStringList{"--list"} << true << stored << QByteArray("in variable");
    QTest::newRow("--data-dir wins over both") << QStringList{"--list", "--data-dir", "<tmp>/option"} << true << stored
                                               << QByteArray("in option");
    QTest::newRow("--data-dir before the command") << QStringList{"--data-dir=<tmp>/option", "--list"} << false << QByteArray()
                                                   << QByteArray("in option");
    QTest::newRow("--data-dir after slash options") << QStringList{"/P", "--data-dir", "<tmp>/option", "--upcoming", "1"} << false
                                                    << QByteArray() << QByteArray("in option");
    QTest::newRow("--data-dir relative, to the working folder") << QStringList{"--list", "--data-dir", "here"} << true << stored
                                                                << QByteArray("in here");
    // The settings are not read when --data-dir decides.
    QTest::newRow("--data-dir past a broken settings file") << QStringList{"--data-dir", "<tmp>/option", "--list"} << false
                                                            << QByteArray("[General]\nDataFolder=relative/folder\n")
                                                            << QByteArray("in option");
}

void TestShellFolders::whichFolderTheCommandsRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, variable);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, listed);
    for (QString &a : arguments)
        a.replace("<tmp>", m_tmp->path());
    if (!settings.isEmpty())
        writeSettings(settings.replace("<tmp>", QFile::encodeName(m_tmp->path())));
    const ShellResult r = program(variable ? path("variable") : QString())(arguments);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(listed + "\n") && r.out.count("in ") == 1, r.out.constData());
}

void TestShellFolders::settingsThatNameNoUsableFolder_data()
{
    QTest::addColumn<QByteArray>("settings"); // "<folder>": a folder in the file's place
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("a relative folder") << QByteArray("[General]\nDataFolder=Sync/Quillday\n")
                                       << QByteArray("The data folder in <conf> is \"Sync/Quillday\", which is not an absolute "
                                                     "path: write the whole path, beginning with / or ~/");
    QTest::newRow("a folder in the file's place") << QByteArray("<folder>")
                                                  << QByteArray("Could not read <conf>: it is not a regular file");
}

// Rather than a different folder, a clear error: the commands that read
// the folder say why and exit 1.
void TestShellFolders::settingsThatNameNoUsableFolder()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, error);
    const QString conf = path("config/quillday/quillday.conf");
    if (settings == "<folder>")
        QVERIFY(QDir().mkpath(conf));
    else
        writeSettings(settings);
    const ShellResult r = program()({"--list"});
    QCOMPARE(r.err, "quillday: " + error.replace("<conf>", QFile::encodeName(conf)) + "\n");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    // Commands that need no folder are not stopped by it.
    QCOMPARE(program()({"--version"}).code, 0);
}

void TestShellFolders::loginStartOnTheChosenFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("stored"); // the settings file names the folder
    QTest::newRow("--data-dir") << QStringList{"/P", "/QNM", "--data-dir", "<folder>"} << false;
    QTest::newRow("--data-dir first") << QStringList{"--data-dir=<folder>", "/QNM"} << false;
    QTest::newRow("the settings file") << QStringList{"/P", "/QNM"} << true;
}

// The login start decides on the chosen folder: with nothing due there it
// quits at once (no display is needed, none is given), with something due it
// would open the window.
void TestShellFolders::loginStartOnTheChosenFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, stored);
    const QString folder = path("login");
    writeMessages(folder, {record("N2999-01-01", "not today")});
    for (const char *name : {"QDPFile.Txt", "QDJFile.Txt", "QDSFile.Txt"})
        writeFile(QDir(folder).filePath(name), QByteArray());
    for (QString &a : arguments)
        a.replace("<folder>", folder);
    if (stored)
        writeSettings("[General]\nDataFolder=" + QFile::encodeName(folder) + "\n");
    // QUILLDAY_DATA_DIR names a folder where today's message would open the window.
    ShellRun run = program(stored ? QString() : path("variable"));
    const ShellResult r = run(arguments);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // With today's message in it, the same start needs the window.
    writeMessages(folder, {record("D", "today")});
    const ShellResult due = run(arguments);
    QVERIFY2(due.err.startsWith("quillday: no display is available"), due.err.constData());
    QCOMPARE(due.code, 1);
}

void TestShellFolders::windowOnTheChosenFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("stored");
    QTest::newRow("--data-dir") << QStringList{"--data-dir", "<folder>"} << false;
    QTest::newRow("--data-dir= among other arguments") << QStringList{"-x", "--data-dir=<folder>", "junk"} << false;
    QTest::newRow("the settings file") << QStringList{} << true;
}

// The window starts on the chosen folder (a new one is made with the four
// files), and QUILLDAY_DATA_DIR's folder, or the default one, is left alone.
void TestShellFolders::windowOnTheChosenFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, stored);
    const QString folder = path("new/data");
    for (QString &a : arguments)
        a.replace("<folder>", folder);
    if (stored)
        writeSettings("[General]\nDataFolder=" + QFile::encodeName(folder) + "\n");
    const QString other = stored ? path("home/.local/share/Quillday") : path("variable");
    const QStringList before = QDir(other).entryList(QDir::Files);

    QProcess p;
    ShellRun run = program(stored ? QString() : path("variable"));
    QProcessEnvironment env = run.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(path("work"));
    p.start(QStringLiteral(QUILLDAY_BINARY), arguments);
    QVERIFY(p.waitForStarted(patience(30s)));
    const QString schemes = QDir(folder).filePath("QDSFile.Txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(schemes) || p.state() == QProcess::NotRunning, patience(60s));
    QCOMPARE(p.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(catches(p.processId(), SIGTERM), patience(60s));
    p.terminate();
    QVERIFY(endsInTime(p));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"QDJFile.Txt", "QDMFile.Txt", "QDPFile.Txt", "QDSFile.Txt"}));
    QCOMPARE(QDir(other).entryList(QDir::Files), before);
}

QD_TEST_MAIN(QCoreApplication, TestShellFolders)
#include "tst_shellfolders.moc"
