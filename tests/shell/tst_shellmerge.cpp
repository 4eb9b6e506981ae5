// SPDX-License-Identifier: GPL-3.0-or-later
// quillday --merge on the real program: the lines of a sync tool's conflict
// copy that the file lacks are added after the file's own, the copy is
// renamed, and what it printed and its exit code tell what happened. Two
// data folders kept in step by a copying script, edited on both sides: after
// the merge no line of either side is lost.
#include "ConflictCopies.h"
#include "DataFiles.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "MessageList.h"
#include "ProgramRun.h"
#include "ShellRun.h"

#include <QDir>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

// Writes byte-exact message and scheme files into temporary folders, runs the program on them
// through ShellRun, and checks its output, its exit code and the bytes left on disk. init() makes
// the folder that data() and shell() refer to, so both need it to have run first. Cases that
// expect a refusal compare a FolderSnapshot taken before the run with one taken after it. The
// window case and the two-folder case work in temporary folders of their own and borrow only the
// configuration and working folder from shell(); the latter also edits files in this process
// through qd::MessageList.
const QByteArray Hint = "Try 'quillday --help' for more information.\n";

// Splits the file with qd::RawLines, so line counts here follow the program's own idea of a line.
// The lines are copied out because `lines` ends with this function.
QByteArrayList linesIn(const QString &path)
{
    const qd::RawLines lines = qd::RawLines::fromFileBytes(readFile(path));
    QByteArrayList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << lines.bytes(i).toByteArray();
    return out;
}

} // namespace

class TestShellMerge : public QObject {
    Q_OBJECT
private slots:
    void init();
    void mergesTheCopyBesideTheFile_data();
    void mergesTheCopyBesideTheFile();
    void mergesIntoTheFileNamed();
    void refusals_data();
    void refusals();
    void moreMessagesThanTheFileHolds();
    void refusedWhileAWindowHoldsTheFolder();
    void twoSyncedFoldersLoseNoLine();

private:
    // Without a name this gives the folder itself with no trailing slash, which is why the
    // expected messages add '/' themselves.
    QString data(const QString &name = QString()) const { return QDir(m_tmp->filePath("data")).filePath(name); }
    // The working folder is the data folder, so a bare file name in the arguments refers to a file
    // there. A fresh copy is returned, so a test can change its fields without affecting other
    // runs.
    ShellRun shell() const
    {
        ShellRun run;
        run.configHome = m_tmp->filePath("config");
        run.dataDir = data();
        run.workDir = data();
        return run;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

// Qt Test calls this before each test function and again before each data row. Assigning the new
// folder destroys the previous one with its files, so a renamed copy from one row can't reach the
// next.
void TestShellMerge::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_tmp->filePath("config")));
    QVERIFY(QDir().mkpath(data()));
}

void TestShellMerge::mergesTheCopyBesideTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QByteArray>("copyBytes");
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<QByteArray>("said");
    // Repeated lines count: the file has no "three" and the copy has two, so both go in, after
    // "two" although the copy has one of them before it. Hence "Added 2 lines".
    QTest::newRow("Syncthing, the messages")
        << "QDMFile.Txt" << "QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt" << sepBytes("D|one\r\nD|two\r\n")
        << sepBytes("D|one\r\nD|three\r\nD|two\r\nD|three\r\n") << sepBytes("D|one\r\nD|two\r\nD|three\r\nD|three\r\n")
        << QByteArray("Added 2 lines to <file>; the copy is now "
                      "<data>QDMFile.sync-conflict-20261221-140500-ABCDEFG (merged).Txt\n");
    // The file's last line has no line end here. The merge must supply one before adding, or the
    // two schemes would run together into one line.
    QTest::newRow("Nextcloud, the schemes")
        << "QDSFile.Txt" << "QDSFile (conflicted copy 2026-12-21 140500).Txt" << sepBytes("Pastal|Arial|8|0|1|2|3")
        << sepBytes("Mine|Arial|9|0|1|2|3\r\nPastal|Arial|8|0|1|2|3\r\n")
        << sepBytes("Pastal|Arial|8|0|1|2|3\r\nMine|Arial|9|0|1|2|3\r\n")
        << QByteArray("Added 1 line to <file>; the copy is now <data>QDSFile (conflicted copy 2026-12-21 140500) (merged).Txt\n");
    // The copy lacks "one", yet the file keeps it: a merge only adds. With nothing to add, the
    // copy is still renamed.
    QTest::newRow("Dropbox, nothing to add")
        << "QDMFile.Txt" << "QDMFile (Ann's conflicted copy 2026-12-21).Txt" << sepBytes("D|one\r\nD|two\r\n")
        << sepBytes("D|two\r\n") << sepBytes("D|one\r\nD|two\r\n")
        << QByteArray("Added 0 lines to <file>; the copy is now <data>QDMFile (Ann's conflicted copy 2026-12-21) (merged).Txt\n");
}

void TestShellMerge::mergesTheCopyBesideTheFile()
{
    QFETCH(QString, file);
    QFETCH(QString, copy);
    QFETCH(QByteArray, fileBytes);
    QFETCH(QByteArray, copyBytes);
    QFETCH(QByteArray, merged);
    QFETCH(QByteArray, said);
    writeFile(data(file), fileBytes);
    writeFile(data(copy), copyBytes);
    // Named as the working folder has it, or by its whole path.
    const ShellResult r = shell()({"--merge", copy});
    // Standard error is compared before the exit code, so a failing run reports its message and
    // not just a number.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, said.replace("<file>", data(file).toUtf8()).replace("<data>", data().toUtf8() + '/'));
    QCOMPARE(readFile(data(file)), merged);
    // The copy is renamed with its bytes untouched, so its content can still be looked up after
    // the merge.
    QCOMPARE(readFile(qd::mergedCopyName(data(copy))), copyBytes);
    QVERIFY(!QFile::exists(data(copy)));
    // Two files are the merged file and the renamed copy; a leftover work file under a visible
    // name would make it three.
    QCOMPARE(QDir(data()).entryList(QDir::Files).size(), 2);
}

// Any other file's lines, such as a backup's, go in with --into.
void TestShellMerge::mergesIntoTheFileNamed()
{
    QVERIFY(QDir().mkpath(m_tmp->filePath("backup")));
    const QString backup = m_tmp->filePath("backup/QDMFile.Txt");
    writeFile(backup, sepBytes("D|old\r\nD|kept\r\n"));
    writeFile(data("QDMFile.Txt"), sepBytes("D|kept\r\n"));
    const ShellResult r = shell()({"--into", data("QDMFile.Txt"), "--merge", backup});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // The renamed copy stays in the backup's folder; it isn't moved beside the file merged into.
    QCOMPARE(r.out, "Added 1 line to " + data("QDMFile.Txt").toUtf8() + "; the copy is now " +
                        m_tmp->filePath("backup/QDMFile (merged).Txt").toUtf8() + "\n");
    // "kept" is in both files and isn't doubled; "old" goes last although the backup has it first.
    QCOMPARE(readFile(data("QDMFile.Txt")), sepBytes("D|kept\r\nD|old\r\n"));
}

// Mistakes in the arguments give code 2 and end with Hint. Files that can't be read give code 1
// and the system's reason, without Hint.
void TestShellMerge::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("no conflict copy's name") << QStringList{"--merge", "notes.Txt"} << 2
                                             << QByteArray("--merge: notes.Txt is not named as a sync tool names a conflict copy "
                                                           "of QDMFile.Txt or QDSFile.Txt; name the file to merge into with --into\n" +
                                                           Hint);
    QTest::newRow("into a file of another kind") << QStringList{"--merge", "notes.Txt", "--into", "QDJFile.Txt"} << 2
                                                 << QByteArray("--into: QDJFile.Txt is neither a message file (QDMFile.Txt) nor a "
                                                               "scheme file (QDSFile.Txt)\n" + Hint);
    QTest::newRow("no such copy") << QStringList{"--merge", "QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt"} << 1
                                  << QByteArray("Could not read <data>QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt: "
                                                "No such file or directory\n");
    QTest::newRow("no file to merge into") << QStringList{"--merge", "QDSFile (conflicted copy 2026-12-21 140500).Txt"} << 1
                                           << QByteArray("Could not read <data>QDSFile.Txt: No such file or directory\n");
}

void TestShellMerge::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, error);
    // notes.Txt exists, so its refusal rests on the name alone. QDMFile.Txt exists so that only
    // the copy is absent in "no such copy", and the scheme copy exists so that only its target is
    // absent in the last row.
    writeFile(data("notes.Txt"), "D\x87one\r\n");
    writeFile(data("QDMFile.Txt"), "D\x87two\r\n");
    writeFile(data("QDSFile (conflicted copy 2026-12-21 140500).Txt"), "x\r\n");
    const FolderSnapshot before = FolderSnapshot::take(data());
    const ShellResult r = shell()(arguments);
    QCOMPARE(r.err, "quillday: " + error.replace("<data>", data().toUtf8() + '/'));
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(FolderSnapshot::take(data()), before);
}

// The window could not hold the file: the merge says so and changes nothing.
void TestShellMerge::moreMessagesThanTheFileHolds()
{
    // 65534 lines and 2 more make 65536, one over the limit. The copy's lines must differ from the
    // file's, or they would count as already there and the limit wouldn't be reached.
    writeFile(data("QDMFile.Txt"), dailyRecords(65534));
    const QString copy = data("QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt");
    writeFile(copy, dailyRecords(2, "new "));
    const FolderSnapshot before = FolderSnapshot::take(data());
    const ShellResult r = shell()({"--merge", copy});
    QCOMPARE(r.err, "quillday: Merging " + copy.toUtf8() + " would give " + data("QDMFile.Txt").toUtf8() +
                        " 65536 lines, more than the 65535 it can hold; nothing was merged\n");
    QCOMPARE(r.code, 1);
    // The copy must also keep its name, so that the merge can be tried again.
    QCOMPARE(FolderSnapshot::take(data()), before);
    // One line fewer fits.
    writeFile(copy, dailyRecords(1, "new "));
    // 65534 + 1 = 65535, exactly the limit, which is still allowed.
    QCOMPARE(shell()({"--merge", copy}).code, 0);
    QCOMPARE(linesIn(data("QDMFile.Txt")).size(), 65535);
}

// A window on the folder holds the file as it read it: the merge is refused
// while it runs, and goes through once it has ended.
void TestShellMerge::refusedWhileAWindowHoldsTheFolder()
{
    // Declared before the QProcess so that it is destroyed after it: if a check fails, the window
    // is killed before its folder is removed.
    QTemporaryDir dir;
    writeFile(dir.filePath("QDMFile.Txt"), sepBytes("D|one\r\n"));
    const QString copy = dir.filePath("QDMFile (conflicted copy 2026-12-21 140500).Txt");
    writeFile(copy, sepBytes("D|two\r\n"));
    QProcess window;
    startWindow(window, dir);
    // A failed check inside a helper leaves only the helper, so the test has to stop here itself.
    if (QTest::currentTestFailed())
        return;
    // Taken once the window is up, so that whatever its start writes to the folder isn't blamed on
    // the merge.
    const FolderSnapshot before = FolderSnapshot::take(dir.path());
    ShellRun run = shell();
    run.dataDir = dir.path();
    ShellResult r = run({"--merge", copy});
    QCOMPARE(r.err, "quillday: --merge: Quillday is running on " + dir.path().toUtf8() +
                        " and holds QDMFile.Txt; quit it, then merge again\n");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(FolderSnapshot::take(dir.path()), before);

    window.terminate();
    // terminate() only asks the window to quit; merging before it has ended could be refused
    // again.
    QVERIFY(endsInTime(window));
    r = run({"--merge", copy});
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(dir.filePath("QDMFile.Txt")), sepBytes("D|one\r\nD|two\r\n"));
}

// Two machines' data folders kept in step by a script that syncs as
// Syncthing does. Each side's edits are saved by the message list the
// window uses (its own save routine); both sides change the file before they
// are synced again, so the sync tool keeps one version and the other as a
// conflict copy. Once that is merged and synced, the file on both sides
// holds every line either side had, and nothing offers the copy again.
void TestShellMerge::twoSyncedFoldersLoseNoLine()
{
    if (QStandardPaths::findExecutable("python3").isEmpty())
        QD_CANNOT_RUN("python3 is not installed");
    QTemporaryDir tmp;
    const QString laptop = tmp.filePath("laptop"), desktop = tmp.filePath("desktop"), state = tmp.filePath("state.json");
    QVERIFY(QDir().mkpath(laptop));
    QVERIFY(QDir().mkpath(desktop));
    // QVERIFY in the lambda returns from the lambda only, hence the currentTestFailed() check
    // after each call. All the calls share one state file, which must outlive them.
    auto sync = [&] {
        QProcess p;
        p.start("python3", {SYNC_FOLDERS, state, laptop, desktop});
        QVERIFY(p.waitForFinished(patience(60s)));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    };
    writeFile(QDir(laptop).filePath("QDMFile.Txt"),
              sepBytes("D|water the plants\r\nWMon|bins out\r\nY24/12/2026|presents\r\nD|water the plants\r\n"));
    sync();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readFile(QDir(desktop).filePath("QDMFile.Txt")), readFile(QDir(laptop).filePath("QDMFile.Txt")));

    // U+2021 is the character that Windows-1252 stores as byte 0x87, the separator refusals()
    // writes raw.
    const QChar sep(0x2021);
    qd::MessageList onLaptop(QDir(laptop).filePath("QDMFile.Txt")), onDesktop(QDir(desktop).filePath("QDMFile.Txt"));
    onLaptop.read();
    onLaptop.add("D" + QString(sep) + "added on the laptop");
    // The replacement comes before removeAt(0), which would shift the later indexes down. If added
    // lines go to the end, the laptop is left with one "water the plants" and the desktop, after
    // its own edits, with three.
    onLaptop.replaceAt(1, "WTue" + QString(sep) + "bins out, Tuesdays now");
    onLaptop.removeAt(0);
    onDesktop.read();
    onDesktop.add("D" + QString(sep) + "added on the desktop");
    onDesktop.add("D" + QString(sep) + "water the plants");
    onDesktop.removeAt(2);
    // Collected after the edits and before the next sync, while both versions are still in place.
    // A line removed on one side but kept on the other is in the set, so the merge has to bring it
    // back: "presents" from the laptop, the Monday bins from the desktop.
    QSet<QByteArray> everyLine;
    for (const QString &side : {laptop, desktop}) {
        for (const QByteArray &line : linesIn(QDir(side).filePath("QDMFile.Txt")))
            everyLine << line;
    }
    QByteArrayList laptopLines = linesIn(onLaptop.path()), desktopLines = linesIn(onDesktop.path());

    sync();
    if (QTest::currentTestFailed())
        return;
    const QList<qd::ConflictCopy> copies = qd::findConflictCopies(QDir(laptop).filePath("QDMFile.Txt"));
    QCOMPARE(copies.size(), 1);
    // The desktop must see the conflict copy too, so that the later check there shows that its
    // renaming was synced.
    QCOMPARE(qd::findConflictCopies(QDir(desktop).filePath("QDMFile.Txt")).size(), 1);

    ShellRun run = shell();
    // The folder is named by --data-dir in this run, so the one set by shell() is cleared.
    run.dataDir.clear();
    const ShellResult r = run({"--data-dir", laptop, "--merge", copies.first().path});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.code, 0);
    // The number isn't checked, as it depends on which side's version kept the file's name.
    QVERIFY2(r.out.startsWith("Added "), r.out.constData());
    sync();
    if (QTest::currentTestFailed())
        return;

    for (const QString &side : {laptop, desktop}) {
        const QString file = QDir(side).filePath("QDMFile.Txt");
        const QByteArrayList merged = linesIn(file);
        for (const QByteArray &line : std::as_const(everyLine))
            QVERIFY2(merged.contains(line), line.constData());
        // Each side's own lines, as often as that side had them.
        for (const QByteArrayList &own : {laptopLines, desktopLines}) {
            // Containing a line isn't enough for repeated ones: with three "water the plants" on
            // one side and one on the other, the merged file needs at least three.
            for (const QByteArray &line : own)
                QVERIFY2(merged.count(line) >= own.count(line), line.constData());
        }
        QVERIFY(qd::findConflictCopies(file).isEmpty());
    }
    QCOMPARE(readFile(QDir(desktop).filePath("QDMFile.Txt")), readFile(QDir(laptop).filePath("QDMFile.Txt")));
}

// A QCoreApplication is enough, as the window runs in a process of its own.
QD_TEST_MAIN(QCoreApplication, TestShellMerge)
#include "tst_shellmerge.moc"
