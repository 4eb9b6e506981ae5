// SPDX-License-Identifier: GPL-3.0-or-later
// "Data folder...": a folder that holds Quillday's files is used as it is,
// one without them gets the four files copied first, the old folder keeps
// every file, and the choice is what every later start takes.
#include "DataFiles.h"
#include "DataFolderChoice.h"
#include "Error.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

// In the order the files are copied.
const QStringList Four{"QDMFile.Txt", "QDPFile.Txt", "QDJFile.Txt", "QDSFile.Txt"};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestDataFolderChoice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chosenFolder_data();
    void chosenFolder();
    void refusals_data();
    void refusals();
    void quilldayDataDirStillWins();

private:
    QString path(const QString &name) const { return m_tmp->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_savedConfig, m_savedData;
};

void TestDataFolderChoice::init()
{
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
    m_savedData = qgetenv("QUILLDAY_DATA_DIR");
    m_tmp = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qunsetenv("QUILLDAY_DATA_DIR");
    QVERIFY(QDir().mkpath(path("old")));
    writeFile(path("old/QDMFile.Txt"), sepBytes("D|a message\r\n"));
    writeFile(path("old/QDPFile.Txt"), "Clock\r\nRunTimes\r\n7\r\n");
    writeFile(path("old/QDJFile.Txt"), "a note\r\n");
    writeFile(path("old/QDSFile.Txt"), sepBytes("Mine|Arial|9|0|1|2|3\r\n"));
}

void TestDataFolderChoice::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
    qputenv("QUILLDAY_DATA_DIR", m_savedData);
}

void TestDataFolderChoice::chosenFolder_data()
{
    QTest::addColumn<QStringList>("there"); // what the chosen folder holds; "<missing>": it does not exist
    QTest::addColumn<QStringList>("copied");
    QTest::newRow("an empty folder") << QStringList{} << Four;
    QTest::newRow("a missing folder") << QStringList{"<missing>"} << Four;
    QTest::newRow("a folder of another program's files") << QStringList{"notes.md"} << Four;
    QTest::newRow("a folder with Quillday's files") << Four << QStringList{};
    QTest::newRow("a folder with only the message file") << QStringList{"QDMFile.Txt"} << QStringList{};
    QTest::newRow("the folder in use now") << QStringList{"<old>"} << QStringList{};
}

void TestDataFolderChoice::chosenFolder()
{
    QFETCH(QStringList, there);
    QFETCH(QStringList, copied);
    QString chosen = path("Sync/Quillday");
    if (there == QStringList{"<old>"})
        chosen = path("old");
    else if (there != QStringList{"<missing>"}) {
        QVERIFY(QDir().mkpath(chosen));
        for (const QString &name : there)
            writeFile(QDir(chosen).filePath(name), "theirs: " + name.toUtf8() + "\r\n");
    }
    const FolderSnapshot old = FolderSnapshot::take(path("old"));

    const DataFolderUse use = useDataFolder(path("old"), chosen);
    QCOMPARE(use.folder, chosen);
    QCOMPARE(use.copied, copied);
    for (const QString &name : copied)
        QCOMPARE(readFile(QDir(chosen).filePath(name)), readFile(path("old/" + name)));
    for (const QString &name : there) {
        if (!name.startsWith('<'))
            QCOMPARE(readFile(QDir(chosen).filePath(name)), "theirs: " + name.toUtf8() + "\r\n");
    }
    // The old folder keeps every file, byte for byte.
    QCOMPARE(FolderSnapshot::take(path("old")), old);
    // And every later start takes the chosen folder.
    QCOMPARE(storedDataDir(), std::optional<QString>(chosen));
    QCOMPARE(use.nextStart.path, chosen);
    QCOMPARE(use.nextStart.source, DataDirSource::SettingsFile);
    QCOMPARE(dataDirPath(), chosen);
}

void TestDataFolderChoice::refusals_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("a file in the folder's place") << "file";
    QTest::newRow("another Quillday runs on it") << "running";
    QTest::newRow("a file of the old folder cannot be read") << "unreadable";
}

// Refused: nothing is stored, and the chosen folder is left as it was.
void TestDataFolderChoice::refusals()
{
    QFETCH(QString, why);
    const QString chosen = path("chosen");
    std::unique_ptr<DataFolderLock> running;
    QString expected;
    if (why == "file") {
        writeFile(chosen, "a file");
        expected = chosen + " is not a folder";
    } else if (why == "running") {
        QVERIFY(QDir().mkpath(chosen));
        running = std::make_unique<DataFolderLock>(chosen);
        QCOMPARE(running->take(), InstanceLock::Taken);
        expected = "Quillday is already running on " + chosen;
    } else {
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QFile::remove(path("old/QDJFile.Txt")));
        QVERIFY(QDir().mkpath(path("old/QDJFile.Txt"))); // a folder: no regular file
        expected = "Could not read " + path("old/QDJFile.Txt") + ": it is not a regular file";
    }
    try {
        useDataFolder(path("old"), chosen);
        QFAIL("the folder was taken");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), expected);
    }
    QCOMPARE(storedDataDir(), std::nullopt);
    if (why != "file")
        QCOMPARE(filesIn(chosen), QStringList());
}

// The choice is stored, but while QUILLDAY_DATA_DIR is set it names the
// folder every start takes: the caller can say so.
void TestDataFolderChoice::quilldayDataDirStillWins()
{
    qputenv("QUILLDAY_DATA_DIR", QFile::encodeName(path("old")));
    const DataFolderUse use = useDataFolder(path("old"), path("chosen"));
    QCOMPARE(use.copied, Four);
    QCOMPARE(storedDataDir(), std::optional<QString>(path("chosen")));
    QCOMPARE(use.nextStart.path, path("old"));
    QCOMPARE(use.nextStart.source, DataDirSource::Environment);
}

QD_TEST_MAIN(QCoreApplication, TestDataFolderChoice)
#include "tst_datafolderchoice.moc"
