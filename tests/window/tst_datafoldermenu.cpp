// SPDX-License-Identifier: GPL-3.0-or-later
// "Data folder..." in the page control's popup menu: the window saves what
// it holds first (its jotter and settings travel with the files copied into
// an empty folder), a folder with Quillday's files is used as it is, the old
// files stay, the choice is stored for every later start, and the program
// starts anew on the folder chosen; Cancel, the same folder and a folder
// another Quillday runs on change nothing.
#include "AppFixture.h"
#include "DataDir.h"
#include "DataFiles.h"
#include "InstanceLock.h"
#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

// In name order, since filesIn() sorts by name and the tests compare whole lists: a missing file,
// an extra one or another order fails alike.
const QStringList FourFiles{"QDJFile.Txt", "QDMFile.Txt", "QDPFile.Txt", "QDSFile.Txt"};

QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

} // namespace

class TestDataFolderMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyFolderGetsTheFilesAsSavedNow();
    void folderWithFilesIsUsedAsItIs();
    void nothingChanges_data();
    void nothingChanges();

private:
    QString path(const QString &name) const { return m_tmp->filePath(name); }
    void choose(AppFixture &fx, const QString &folder);

    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_savedConfig, m_savedData;
};

void TestDataFolderMenu::init()
{
    // Both variables are read before they are changed, so that cleanup() can put back what the
    // process was started with.
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
    m_savedData = qgetenv("QUILLDAY_DATA_DIR");
    // Has to come before path() is used, which builds on m_tmp. Assigning the new directory
    // deletes the one of the test before, files and all.
    m_tmp = std::make_unique<QTemporaryDir>();
    // A config home of its own for each test: a choice stored by one is not found by the next, and
    // nothingChanges() can take a missing settings file as proof that nothing was stored.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qunsetenv("QUILLDAY_DATA_DIR");
}

void TestDataFolderMenu::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
    qputenv("QUILLDAY_DATA_DIR", m_savedData);
}

void TestDataFolderMenu::choose(AppFixture &fx, const QString &folder)
{
    // The answer is laid ready before the trigger, because the folder is asked for while trigger()
    // runs. The tests look at the outcome right after this returns, without waiting.
    fx.prompter.answerFolder(folder);
    control<QAction>(*fx.window(), "DataFolder")->trigger();
}

void TestDataFolderMenu::emptyFolderGetsTheFilesAsSavedNow()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "tea"));
    fx.putFile(PrefFileName, linesOf({"Jotter", "RunTimes", "4"}));
    fx.putFile(JotFileName, linesOf({"notes"}));
    MainWindow &mf = fx.start();
    // Typed at the start of the jotter, so "notes" becomes "new notes". Nothing in the test saves
    // it: it reaches the file only if choosing a folder saves first.
    QTest::keyClicks(control<QWidget>(mf, "Jot"), "new ");
    // Only a name so far. The test never makes this folder, so it has to come into being through
    // the choice.
    const QString chosen = path("synced");
    choose(fx, chosen);
    QCOMPARE(fx.prompter.errors(), QStringList());
    QCOMPARE(fx.prompter.lastFolderInitial, fx.folder());
    QCOMPARE(filesIn(chosen), FourFiles);
    // Byte for byte against the old folder, which shows both that the copies were made after the
    // save and that the originals are still there.
    for (const QString &name : FourFiles)
        QCOMPARE(readFile(QDir(chosen).filePath(name)), fx.file(name));
    QCOMPARE(fx.file(JotFileName), linesOf({"new notes", ""}));
    QCOMPARE(fx.file(MessFileName), rec("D", "tea"));
    QCOMPARE(fx.prompter.notices(),
             QStringList("Quillday keeps its files in " + chosen
                         + " from now on; this folder's files were copied there and stay where they were."));
    // Asked afresh, as a later start would ask, so this reads the stored choice and not something
    // the window remembers.
    QCOMPARE(chooseDataDir().path, chosen);
    QCOMPARE(fx.restartedOn, QStringList(chosen));
}

void TestDataFolderMenu::folderWithFilesIsUsedAsItIs()
{
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "here"));
    fx.start();
    const QString chosen = path("other");
    QVERIFY(QDir().mkpath(chosen));
    // The same file with another record than the old folder's: "there" against "here" tells
    // afterwards whose version survived.
    writeFile(QDir(chosen).filePath(MessFileName), rec("D", "there"));
    choose(fx, chosen);
    QCOMPARE(fx.prompter.errors(), QStringList());
    // Still the one file. The three that this folder lacks are not filled in from the old one, so
    // the two sets never mix.
    QCOMPARE(filesIn(chosen), QStringList(MessFileName));
    QCOMPARE(readFile(QDir(chosen).filePath(MessFileName)), rec("D", "there"));
    // Only the message file was put there, so finding all four shows that the window saved into
    // the old folder before it left it.
    QCOMPARE(filesIn(fx.folder()), FourFiles);
    QCOMPARE(chooseDataDir().path, chosen);
    QCOMPARE(fx.restartedOn, QStringList(chosen));
}

void TestDataFolderMenu::nothingChanges_data()
{
    // The answer is a keyword that the test turns into a folder, since the real paths are not
    // known until init() has run. An empty error means that no error box may show.
    QTest::addColumn<QString>("answer"); // "cancel", "same", "in use"
    QTest::addColumn<QString>("error");
    QTest::newRow("Cancel") << "cancel" << QString();
    QTest::newRow("the folder in use now") << "same" << QString();
    QTest::newRow("a folder another Quillday runs on") << "in use" << "Quillday is already running on %1";
}

void TestDataFolderMenu::nothingChanges()
{
    QFETCH(QString, answer);
    QFETCH(QString, error);
    AppFixture fx;
    fx.putFile(MessFileName, rec("D", "here"));
    fx.start();
    const QString other = path("other");
    QVERIFY(QDir().mkpath(other));
    // Declared here so that the lock, where it is taken, is held until the test ends and thus all
    // through the choice. Only the "in use" row takes it.
    DataFolderLock otherRun(other);
    if (answer == "in use")
        QCOMPARE(otherRun.take(), InstanceLock::Taken);
    if (answer == "cancel") {
        // Cancel is the absence of a folder, which choose() cannot pass on with its QString, so
        // this row triggers the action itself.
        fx.prompter.answerFolder(std::nullopt);
        control<QAction>(*fx.window(), "DataFolder")->trigger();
    } else {
        choose(fx, answer == "same" ? fx.folder() : other);
    }
    QCOMPARE(fx.prompter.errors(), error.isEmpty() ? QStringList() : QStringList(error.arg(other)));
    // Holds for every row: the folder stays empty even where it was chosen and refused.
    QCOMPARE(filesIn(other), QStringList());
    QVERIFY(!QFile::exists(settingsFilePath()));
    QCOMPARE(fx.restartedOn, QStringList());
}

QD_TEST_MAIN(QApplication, TestDataFolderMenu)
#include "tst_datafoldermenu.moc"
