// SPDX-License-Identifier: GPL-3.0-or-later
// Where the data files are: $QUILLDAY_DATA_DIR, else Quillday in the user's
// data folder by the XDG base directory rules, else no folder at all and a
// clear error, never a folder under the root or the current folder.
#include "DataDir.h"
#include "Error.h"
#include "TestMain.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace qd;

// Sets environment variables and a settings file, then checks which data folder is chosen, by
// which source, and with which error if there is none. Environment and current folder belong to
// the whole process, so init() saves them and cleanup() puts them back around each row. The
// temporary folder m_work is shared by all rows and keeps what earlier ones left in it, so the
// slots that use the settings file remove it first. The last slot writes the choice with
// storeDataDir() and reads it back.
Q_DECLARE_METATYPE(qd::DataDirSource)

namespace {

using Value = std::optional<QByteArray>; // nothing: the variable is unset

// An empty value and no value are different cases: Value("") leaves the variable set but empty, an
// empty optional removes it. The rows need both, as HOME may be unset or set to nothing.
void setVariable(const char *name, const Value &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

const Value Unset;

} // namespace

// Qt Test runs the slots in the order declared here, and that order matters:
// folderFromTheEnvironment() expects m_work to be empty, while the later slots create a config
// folder in it.
class TestDataDir : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderFromTheEnvironment_data();
    void folderFromTheEnvironment();
    void orderOfTheChoices_data();
    void orderOfTheChoices();
    void storedFolderIsWrittenThroughTheSaveRoutine();

private:
    // Deleted with its contents when the test object goes, and not between rows.
    QTemporaryDir m_work;
    QString m_oldCurrent;
    // An empty optional records that a variable was unset, so cleanup() can unset it again and not
    // leave it set to an empty text.
    QMap<QByteArray, Value> m_saved;
};

void TestDataDir::init()
{
    // A variable that a test sets must be in this list, or its value leaks into the rows that
    // follow.
    for (const char *name : {"QUILLDAY_DATA_DIR", "XDG_DATA_HOME", "HOME", "XDG_CONFIG_HOME"})
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? Value(qgetenv(name)) : Unset);
    // Must be read before the change below, or cleanup() would return to m_work and not to the
    // folder the program started in.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_work.path()));
}

void TestDataDir::cleanup()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        setVariable(it.key().constData(), it.value());
    QDir::setCurrent(m_oldCurrent);
}

void TestDataDir::folderFromTheEnvironment_data()
{
    QTest::addColumn<Value>("quilldayDataDir");
    QTest::addColumn<Value>("dataHome");
    QTest::addColumn<Value>("home");
    // The folder, "<current>/" standing for the current folder; empty: none.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");

    // An empty HOME is reported like an unset one; a relative HOME has its own message below.
    const QString noHome = "No folder for the data files could be found: HOME is not set; "
                           "set HOME, or QUILLDAY_DATA_DIR to the folder to use";
    const QString relativeHome = "No folder for the data files could be found: HOME is not an absolute path; "
                                 "set HOME, or QUILLDAY_DATA_DIR to the folder to use";
    // QUILLDAY_DATA_DIR is the data folder itself, so nothing is appended. XDG_DATA_HOME and HOME
    // only say where to look, and get /Quillday or /.local/share/Quillday added.
    QTest::newRow("QUILLDAY_DATA_DIR wins") << Value("/q/data") << Value("/x") << Value("/h") << "/q/data" << "";
    QTest::newRow("QUILLDAY_DATA_DIR relative, to the current folder")
        << Value("mine") << Unset << Unset << "<current>/mine" << "";
    QTest::newRow("XDG_DATA_HOME") << Unset << Value("/x/share") << Value("/h") << "/x/share/Quillday" << "";
    QTest::newRow("XDG_DATA_HOME without HOME") << Unset << Value("/x/share") << Unset << "/x/share/Quillday" << "";
    QTest::newRow("HOME") << Unset << Unset << Value("/h") << "/h/.local/share/Quillday" << "";
    QTest::newRow("XDG_DATA_HOME empty") << Unset << Value("") << Value("/h") << "/h/.local/share/Quillday" << "";
    // A relative value is not taken.
    QTest::newRow("XDG_DATA_HOME relative") << Unset << Value("share") << Value("/h") << "/h/.local/share/Quillday"
                                            << "";
    QTest::newRow("no HOME") << Unset << Unset << Unset << "" << noHome;
    QTest::newRow("HOME empty") << Unset << Unset << Value("") << "" << noHome;
    QTest::newRow("HOME relative") << Unset << Unset << Value("home") << "" << relativeHome;
    // The relative XDG_DATA_HOME is passed over and HOME is tried next, so the error speaks of
    // HOME.
    QTest::newRow("XDG_DATA_HOME relative, no HOME") << Unset << Value("share") << Unset << "" << noHome;
}

void TestDataDir::folderFromTheEnvironment()
{
    QFETCH(Value, quilldayDataDir);
    QFETCH(Value, dataHome);
    QFETCH(Value, home);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    setVariable("QUILLDAY_DATA_DIR", quilldayDataDir);
    setVariable("XDG_DATA_HOME", dataHome);
    setVariable("HOME", home);
    // Taken from currentPath() and not from m_work.path(), as the two can differ when the
    // temporary folder is reached through a symbolic link.
    folder.replace(QStringLiteral("<current>"), QDir::currentPath());

    // With no usable folder dataDirPath() gives an empty text and does not throw; dataDir() is the
    // one that throws.
    QCOMPARE(dataDirPath(), folder);
    // Rows with a folder end here, so paths such as /q/data are only compared as text and
    // dataDir() is not called for them.
    if (error.isEmpty())
        return;
    try {
        dataDir();
        QFAIL("a folder was made");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), error);
    }
    QCOMPARE(noDataDirError().text(), error);
    // A failed choice must leave nothing behind, hidden entries included. A relative HOME or data
    // folder taken by mistake could show up here, since m_work is the current folder.
    QCOMPARE(QDir(m_work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestDataDir::orderOfTheChoices_data()
{
    QTest::addColumn<Value>("option");            // --data-dir
    QTest::addColumn<Value>("quilldayDataDir");
    QTest::addColumn<QByteArray>("settings");     // the settings file; empty: none
    QTest::addColumn<QString>("folder");          // "<current>/" as above
    QTest::addColumn<DataDirSource>("source");
    // Also given to the rows where the option or the variable wins, so they prove that a stored
    // folder is really outranked.
    const QByteArray stored = "[General]\nDataFolder=/stored/Quillday\n";
    QTest::newRow("the option wins") << Value("/option") << Value("/variable") << stored << "/option" << DataDirSource::CommandLine;
    QTest::newRow("the option, relative") << Value("mine") << Unset << QByteArray() << "<current>/mine"
                                          << DataDirSource::CommandLine;
    QTest::newRow("then QUILLDAY_DATA_DIR") << Unset << Value("/variable") << stored << "/variable" << DataDirSource::Environment;
    QTest::newRow("then the settings file") << Unset << Unset << stored << "/stored/Quillday" << DataDirSource::SettingsFile;
    // A leading ~/ is replaced by HOME, which orderOfTheChoices() sets to /h: ~/Sync/Q becomes
    // /h/Sync/Q.
    QTest::newRow("the settings file, below the home folder") << Unset << Unset << QByteArray("[General]\nDataFolder=~/Sync/Q\n")
                                                              << "/h/Sync/Q" << DataDirSource::SettingsFile;
    // QSettings splits an unquoted value at its commas into a list, yet the path must come back
    // whole. This row also has no section header; such a key counts as part of General.
    QTest::newRow("the settings file, with a comma") << Unset << Unset << QByteArray("DataFolder=/a,b/c\n") << "/a,b/c"
                                                     << DataDirSource::SettingsFile;
    QTest::newRow("the settings file, quoted") << Unset << Unset << QByteArray("[General]\nDataFolder=\"/with space/x\"\n")
                                               << "/with space/x" << DataDirSource::SettingsFile;
    // An empty entry counts as none, and the source is then Default and not SettingsFile.
    QTest::newRow("the settings file, empty") << Unset << Unset << QByteArray("[General]\nDataFolder=\n")
                                              << "/h/.local/share/Quillday" << DataDirSource::Default;
    QTest::newRow("then the default folder") << Unset << Unset << QByteArray() << "/h/.local/share/Quillday" << DataDirSource::Default;
}

void TestDataDir::orderOfTheChoices()
{
    QFETCH(Value, option);
    QFETCH(Value, quilldayDataDir);
    QFETCH(QByteArray, settings);
    QFETCH(QString, folder);
    QFETCH(DataDirSource, source);
    setVariable("QUILLDAY_DATA_DIR", quilldayDataDir);
    // Unset here and HOME fixed below, so that the default folder is the same on each machine:
    // /h/.local/share/Quillday.
    setVariable("XDG_DATA_HOME", Unset);
    setVariable("HOME", Value("/h"));
    // Points the settings file into m_work, so the user's own settings are neither read nor
    // changed.
    setVariable("XDG_CONFIG_HOME", QFile::encodeName(m_work.filePath("config")));
    // An earlier row may have left one. The result is ignored because there may be nothing to
    // remove.
    QFile::remove(m_work.filePath("config/quillday/quillday.conf"));
    if (!settings.isEmpty()) {
        QVERIFY(QDir().mkpath(m_work.filePath("config/quillday")));
        // Closed at the end of this block, which puts the bytes on disk before chooseDataDir()
        // reads them.
        QFile f(m_work.filePath("config/quillday/quillday.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }
    folder.replace(QStringLiteral("<current>"), QDir::currentPath());
    // An option that was not given must stay an empty optional: an empty text would be an option
    // with an empty value.
    const std::optional<QString> given = option ? std::optional<QString>(QString::fromUtf8(*option)) : std::nullopt;
    const DataDirChoice choice = chooseDataDir(given);
    QCOMPARE(choice.path, folder);
    QCOMPARE(choice.source, source);
    QCOMPARE(dataDirPath(given), folder);
}

// The choice of the window's "Data folder..." is stored through the save
// routine, other settings kept, and read back as the folder to use.
void TestDataDir::storedFolderIsWrittenThroughTheSaveRoutine()
{
    // The variable outranks the settings file, so if it were set the dataDirPath() check below
    // would not see the stored folder.
    setVariable("QUILLDAY_DATA_DIR", Unset);
    setVariable("HOME", Value("/h"));
    setVariable("XDG_CONFIG_HOME", QFile::encodeName(m_work.filePath("config")));
    QFile::remove(m_work.filePath("config/quillday/quillday.conf"));
    QCOMPARE(settingsFilePath(), m_work.filePath("config/quillday/quillday.conf"));
    QCOMPARE(storedDataDir(), std::nullopt);
    storeDataDir("/first, with a comma");
    // The comma must survive writing as well as reading; orderOfTheChoices_data() only covers
    // reading a hand-written line.
    QCOMPARE(storedDataDir(), std::optional<QString>("/first, with a comma"));
    {
        // The block closes the file before the next storeDataDir() reads it. The stored text has
        // to end with a line break, or the section header would be joined to its last line.
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::Append));
        f.write("[Window]\nWidth=300\n");
    }
    storeDataDir("/home/ann/Sync/Quillday");
    QCOMPARE(dataDirPath(), QString("/home/ann/Sync/Quillday"));
    // Read through plain QSettings, so the kept setting is checked without the routines under
    // test.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    QCOMPARE(settings.value("Window/Width").toInt(), 300);
    // Only the settings file is in its folder: no temporary file or lock.
    QCOMPARE(QDir(m_work.filePath("config/quillday")).entryList(QDir::Files | QDir::Hidden), QStringList{"quillday.conf"});
}

QD_TEST_MAIN(QCoreApplication, TestDataDir)
#include "tst_datadir.moc"
