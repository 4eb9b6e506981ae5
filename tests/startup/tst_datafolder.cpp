// SPDX-License-Identifier: GPL-3.0-or-later
// The real program finds its data folder by the XDG base directory rules: a
// relative XDG_DATA_HOME is not taken, and with no home folder known it
// refuses (a shell command prints why and exits 1; the window shows the
// error box) and writes nothing, neither under the root nor in the current
// folder.
#include "DataFiles.h"
#include "ProgramRun.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd::testing;

namespace {

const QByteArray NoHome = "quillday: No folder for the data files could be found: HOME is not set; "
                          "set HOME, or QUILLDAY_DATA_DIR to the folder to use\n";

// Every file under a folder, with its path below it.
QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void shellWithoutAHome();
    void relativeDataHomeIsNotTaken();
    void windowWithoutAHomeWritesNothing();

private:
    // The program in the work folder, with HOME and XDG_DATA_HOME as given
    // (empty: unset) and no QUILLDAY_DATA_DIR.
    ShellRun program(const QString &home, const QString &dataHome, bool window = false) const;

    std::unique_ptr<QTemporaryDir> m_work, m_home, m_config, m_cache;
};

void TestDataFolder::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    m_cache = std::make_unique<QTemporaryDir>();
}

ShellRun TestDataFolder::program(const QString &home, const QString &dataHome, bool window) const
{
    ShellRun run;
    run.configHome = m_config->path();
    run.workDir = m_work->path();
    run.adjust = [=, this](QProcessEnvironment &env) {
        // Caches that follow HOME (fontconfig's) stay out of the way.
        env.insert("XDG_CACHE_HOME", m_cache->path());
        env.remove("HOME");
        env.remove("XDG_DATA_HOME");
        if (!home.isEmpty())
            env.insert("HOME", home);
        if (!dataHome.isEmpty())
            env.insert("XDG_DATA_HOME", dataHome);
        if (window)
            env.insert("QT_QPA_PLATFORM", "offscreen");
    };
    return run;
}

void TestDataFolder::shellWithoutAHome()
{
    for (const QString &dataHome : {QString(), QStringLiteral("share")}) {
        writeMessages(m_work->filePath("share/Quillday"), {record("D", "in the current folder")});
        const ShellResult r = program(QString(), dataHome)({"--list"});
        QCOMPARE(r.err, NoHome);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QByteArray());
    }
}

// Read by --list and written by the window's start, the folder is the one
// under HOME; the relative one under the current folder is left alone.
void TestDataFolder::relativeDataHomeIsNotTaken()
{
    const QString folder = m_home->filePath(".local/share/Quillday");
    writeMessages(folder, {record("D", "in the home folder")});
    writeMessages(m_work->filePath("share/Quillday"), {record("D", "in the current folder")});
    const QStringList workBefore = filesUnder(m_work->path());

    const ShellResult list = program(m_home->path(), "share")({"--list"});
    QCOMPARE(list.err, QByteArray());
    QCOMPARE(list.out, QByteArray("in the home folder\n"));
    QCOMPARE(list.code, 0);

    // The start creates the three missing files where the message file is.
    writeMessages(folder, {}); // nothing due: /QNM ends the start
    const ShellResult start = program(m_home->path(), "share", true)({"/QNM"});
    QCOMPARE(start.code, 0);
    QCOMPARE(filesUnder(folder), (QStringList{"QDJFile.Txt", "QDMFile.Txt", "QDPFile.Txt", "QDSFile.Txt"}));
    QCOMPARE(filesUnder(m_work->path()), workBefore);
}

// The error box is up until the end of the session closes it; nothing was
// written anywhere in the meantime.
void TestDataFolder::windowWithoutAHomeWritesNothing()
{
    ShellProcess p = program(QString(), "share", true).start({});
    QVERIFY2(p.process, p.failure.constData());
    QTRY_VERIFY_WITH_TIMEOUT(catches(p.process->processId(), SIGTERM), patience(std::chrono::minutes(1)));
    p.process->terminate();
    const ShellResult r = p.finish();
    QCOMPARE(r.code, 0);
    QCOMPARE(filesUnder(m_work->path()), QStringList());
    QCOMPARE(filesUnder(m_home->path()), QStringList());
    QCOMPARE(filesUnder(m_config->path()), QStringList());
}

QD_TEST_MAIN(QCoreApplication, TestDataFolder)
#include "tst_datafolder.moc"
