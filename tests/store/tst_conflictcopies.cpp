// SPDX-License-Identifier: GPL-3.0-or-later
// The second versions that sync tools leave beside a data file, found by
// their names, and merged: the copy's lines that the file lacks are added
// after the file's own, byte for byte, and nothing is removed.
#include "ConflictCopies.h"
#include "DataFiles.h"
#include "Error.h"
#include "SaveFile.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

// Splits with RawLines, as the inputs of linesMissingFrom are split, so both follow the same rules
// for line ends and Ctrl-Z. Each line is turned into a byte array of its own, because the RawLines
// object ends with this function.
QByteArrayList linesOfBytes(const QByteArray &bytes)
{
    const RawLines lines = RawLines::fromFileBytes(bytes);
    QByteArrayList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << lines.bytes(i).toByteArray();
    return out;
}

} // namespace

// The tests go from recognising a name, through the two steps that work on bytes alone (finding
// the lacking lines and adding them), to mergeConflictCopy, which works on real files and also
// renames the copy.
class TestConflictCopies : public QObject {
    Q_OBJECT
private slots:
    void namesOfConflictCopies_data();
    void namesOfConflictCopies();
    void copiesBesideAFile();
    void linesTheFileLacks_data();
    void linesTheFileLacks();
    void linesAddedAfterTheFilesOwn_data();
    void linesAddedAfterTheFilesOwn();
    void mergeAddsRenamesAndIsNotOfferedAgain();
    void mergeNeverRenamesOverAFile();
    void mergeRefusals();
};

void TestConflictCopies::namesOfConflictCopies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target"); // empty: no conflict copy
    QTest::addColumn<QString>("tool");
    // The stamp is eight digits, a dash and six digits. The id after it may be missing, as in the
    // next row, but a date of seven digits is refused by the last row.
    QTest::newRow("Syncthing") << "QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt" << "QDMFile.Txt" << "Syncthing";
    QTest::newRow("Syncthing, before device ids") << "QDSFile.sync-conflict-20261221-140500.Txt" << "QDSFile.Txt" << "Syncthing";
    QTest::newRow("Nextcloud") << "QDMFile (conflicted copy 2026-12-21 140500).Txt" << "QDMFile.Txt" << "Nextcloud or ownCloud";
    QTest::newRow("Nextcloud, with the user") << "QDSFile (conflicted copy ann 2026-12-21 140500).Txt" << "QDSFile.Txt"
                                              << "Nextcloud or ownCloud";
    // What tells the tools apart is the start of the bracket: "(conflicted copy" gives Nextcloud
    // or ownCloud, while a name before those words gives Dropbox. The rows below show that
    // Dropbox's date may be missing, that capitals do not matter there and that a number may
    // follow the bracket.
    QTest::newRow("Dropbox") << "QDMFile (Ann's conflicted copy 2026-12-21).Txt" << "QDMFile.Txt" << "Dropbox";
    QTest::newRow("Dropbox, a second one that day") << "QDMFile (Ann's conflicted copy 2026-12-21) (1).Txt" << "QDMFile.Txt"
                                                    << "Dropbox";
    QTest::newRow("Dropbox, Conflicted in capitals") << "QDMFile (Ann's Conflicted Copy).Txt" << "QDMFile.Txt" << "Dropbox";
    // Not offered again once merged.
    QTest::newRow("a merged Syncthing copy") << "QDMFile.sync-conflict-20261221-140500-ABCDEFG (merged).Txt" << "" << "";
    QTest::newRow("a merged Nextcloud copy") << "QDMFile (conflicted copy 2026-12-21 140500) (merged).Txt" << "" << "";
    QTest::newRow("a merged Dropbox copy") << "QDMFile (Ann's conflicted copy 2026-12-21) (merged 2).Txt" << "" << "";
    QTest::newRow("the file itself") << "QDMFile.Txt" << "" << "";
    // The pattern is right, but QDJFile.Txt is not among the names that the test passes to
    // conflictCopyOf, so the copy has no target.
    QTest::newRow("a jotter's copy") << "QDJFile.sync-conflict-20261221-140500-ABCDEFG.Txt" << "" << "";
    // The ending is compared with its capitals: ".txt" does not belong to a file ending in ".Txt".
    QTest::newRow("another ending") << "QDMFile.sync-conflict-20261221-140500-ABCDEFG.txt" << "" << "";
    QTest::newRow("a copy of the user's own") << "QDMFile (copy).Txt" << "" << "";
    QTest::newRow("a kept other version") << "QDMFile (changed elsewhere 2026-12-21 14.05).Txt" << "" << "";
    QTest::newRow("a date too short") << "QDMFile.sync-conflict-2026122-140500-ABCDEFG.Txt" << "" << "";
}

void TestConflictCopies::namesOfConflictCopies()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, tool);
    const std::optional<ConflictCopy> copy = conflictCopyOf("/d/" + name, {"QDMFile.Txt", "QDSFile.Txt"});
    QCOMPARE(copy.has_value(), !target.isEmpty());
    // Without a copy there is nothing to dereference below, so the row ends here and its tool
    // column is not compared.
    if (!copy)
        return;
    QCOMPARE(copy->path, "/d/" + name);
    QCOMPARE(copy->target, "/d/" + target);
    QCOMPARE(copy->tool, tool);
}

void TestConflictCopies::copiesBesideAFile()
{
    QTemporaryDir dir;
    for (const char *name : {"QDMFile.Txt", "QDSFile.Txt", "QDMFile.sync-conflict-20261222-090000-BBBBBBB.Txt",
                             "QDMFile.sync-conflict-20261221-140500-AAAAAAA.Txt", "QDSFile (conflicted copy 2026-12-21 140500).Txt",
                             "QDMFile.sync-conflict-20261220-080000-CCCCCCC (merged).Txt"})
        writeFile(dir.filePath(name), "x\r\n");
    // The name alone would pass as a Nextcloud copy of QDMFile.Txt, so this checks that the search
    // also looks at what kind of entry it found.
    QVERIFY(QDir(dir.path()).mkpath("QDMFile (conflicted copy 2026-12-21 140500).Txt")); // a folder: no copy
    QStringList found;
    for (const ConflictCopy &c : findConflictCopies(dir.filePath("QDMFile.Txt"))) {
        QCOMPARE(c.target, dir.filePath("QDMFile.Txt"));
        found << QFileInfo(c.path).fileName();
    }
    // The copies come in the order of their names, here the 21st before the 22nd, although they
    // were written the other way round. The merged copy and the one beside QDSFile.Txt are left
    // out.
    QCOMPARE(found, (QStringList{"QDMFile.sync-conflict-20261221-140500-AAAAAAA.Txt",
                                 "QDMFile.sync-conflict-20261222-090000-BBBBBBB.Txt"}));
    QCOMPARE(findConflictCopies(dir.filePath("QDSFile.Txt")).size(), 1);
}

void TestConflictCopies::linesTheFileLacks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<QByteArrayList>("added");
    QTest::newRow("added on the other machine") << sepBytes("D|a\r\nD|b\r\n") << sepBytes("D|a\r\nD|b\r\nD|c\r\n")
                                                << QByteArrayList{sepBytes("D|c")};
    QTest::newRow("in the copy's order") << sepBytes("D|a\r\n") << sepBytes("D|z\r\nD|a\r\nD|m\r\n")
                                         << QByteArrayList{sepBytes("D|z"), sepBytes("D|m")};
    // Removed or changed there: the file keeps its line, the changed one is added.
    QTest::newRow("removed and changed in the copy") << sepBytes("D|a\r\nD|b\r\n") << sepBytes("D|b, changed\r\n")
                                                     << QByteArrayList{sepBytes("D|b, changed")};
    // Lines are matched one for one, not as a set: two in the copy less one in the file leaves one
    // to add. With the counts reversed, three rows down, nothing is left over.
    QTest::newRow("twice in the copy, once in the file") << sepBytes("D|a\r\n") << sepBytes("D|a\r\nD|a\r\n")
                                                         << QByteArrayList{sepBytes("D|a")};
    QTest::newRow("twice in both") << sepBytes("D|a\r\nD|a\r\n") << sepBytes("D|a\r\nD|a\r\n") << QByteArrayList{};
    QTest::newRow("twice in the file, once in the copy") << sepBytes("D|a\r\nD|a\r\n") << sepBytes("D|a\r\n") << QByteArrayList{};
    // Neither the order of the lines nor a missing last line end makes a difference.
    QTest::newRow("the same lines") << sepBytes("D|a\r\nD|b\r\n") << sepBytes("D|b\r\nD|a") << QByteArrayList{};
    // No bytes give no lines. That differs from the row "an empty line" below, where a bare line
    // end counts as one line and is added.
    QTest::newRow("an empty copy") << sepBytes("D|a\r\n") << QByteArray() << QByteArrayList{};
    // Byte for byte: a blank at the end, a lone LF inside and an empty line
    // are lines of their own.
    QTest::newRow("differing by a blank") << sepBytes("D|a\r\n") << sepBytes("D|a \r\n") << QByteArrayList{sepBytes("D|a ")};
    // A lone LF does not end a line, so this is one line of the copy. A lone CR does, which is why
    // "other line ends" finds two lines in its file.
    QTest::newRow("a lone LF inside") << sepBytes("D|a\r\n") << sepBytes("D|a\nb\r\n") << QByteArrayList{sepBytes("D|a\nb")};
    QTest::newRow("an empty line") << sepBytes("D|a\r\n") << sepBytes("\r\nD|a\r\n") << QByteArrayList{QByteArray()};
    // Line ends do not make lines differ; what follows a Ctrl-Z is no line.
    QTest::newRow("other line ends") << sepBytes("D|a\rD|b\r\n") << sepBytes("D|a\r\nD|b") << QByteArrayList{};
    // The literal is split after \x1a because a hex escape takes every hex digit that follows, and
    // the D would become part of it.
    QTest::newRow("after a Ctrl-Z in the copy") << sepBytes("D|a\r\n") << sepBytes("D|a\r\n\x1a" "D|b\r\n") << QByteArrayList{};
}

void TestConflictCopies::linesTheFileLacks()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, copy);
    QFETCH(QByteArrayList, added);
    // The order of the arguments matters: the file first, the copy second. With a, b in the file
    // and a, b, c in the copy the result is c; swapped, it would be empty.
    QCOMPARE(linesMissingFrom(RawLines::fromFileBytes(file), RawLines::fromFileBytes(copy)), added);
}

void TestConflictCopies::linesAddedAfterTheFilesOwn_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("merged");
    QTest::newRow("after CR LF") << QByteArray("a\r\n") << QByteArrayList{"b", "c"} << QByteArray("a\r\nb\r\nc\r\n");
    // The last line is given its line end first; otherwise the added one would run on from it as
    // "ab".
    QTest::newRow("a last line without its line end") << QByteArray("a") << QByteArrayList{"b"} << QByteArray("a\r\nb\r\n");
    QTest::newRow("a last line ending in a lone LF") << QByteArray("a\n") << QByteArrayList{"b"} << QByteArray("a\n\r\nb\r\n");
    // The LF that begins the line added stays that line's own.
    QTest::newRow("after a lone CR") << QByteArray("a\r") << QByteArrayList{"\nb"} << QByteArray("a\r\n\nb\r\n");
    // No line end goes in front here, or the file would gain an empty first line.
    QTest::newRow("an empty file") << QByteArray() << QByteArrayList{"b"} << QByteArray("b\r\n");
    // Lines put after the Ctrl-Z would not be read back as lines, so they go before it, and the
    // tail keeps its bytes.
    QTest::newRow("before a Ctrl-Z and what follows it") << QByteArray("a\r\n\x1a tail") << QByteArrayList{"b"}
                                                         << QByteArray("a\r\nb\r\n\x1a tail");
    // With no lines to add, even the missing last line end is left as it is.
    QTest::newRow("nothing to add") << QByteArray("a") << QByteArrayList{} << QByteArray("a");
}

void TestConflictCopies::linesAddedAfterTheFilesOwn()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, merged);
    const QByteArray out = bytesWithLinesAdded(file, lines);
    QCOMPARE(out, merged);
    // Read back: the file's own lines, then the added ones.
    QCOMPARE(linesOfBytes(out), linesOfBytes(file) + lines);
}

void TestConflictCopies::mergeAddsRenamesAndIsNotOfferedAgain()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QDMFile.Txt");
    const QString copy = dir.filePath("QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt");
    writeFile(target, sepBytes("D|one\r\nD|two\r\n"));
    // "three" stands twice here and not at all in the file, so both are added. They go to the end
    // in the copy's order, not to the places they had in the copy.
    writeFile(copy, sepBytes("D|one\r\nD|three\r\nD|two\r\nD|three\r\n"));
    const MergeResult r = mergeConflictCopy(copy, target);
    QCOMPARE(r.added, 2);
    QCOMPARE(readFile(target), sepBytes("D|one\r\nD|two\r\nD|three\r\nD|three\r\n"));
    QCOMPARE(r.copyNowAt, dir.filePath("QDMFile.sync-conflict-20261221-140500-ABCDEFG (merged).Txt"));
    QCOMPARE(readFile(r.copyNowAt), sepBytes("D|one\r\nD|three\r\nD|two\r\nD|three\r\n"));
    QVERIFY(!QFile::exists(copy));
    // The stamp returned describes the file as merged, so it can be compared with the file on disk
    // later.
    QVERIFY(stillAsStamped(target, r.stamp));
    QVERIFY(findConflictCopies(target).isEmpty());

    // The same copy come back (a sync tool bringing it from the other
    // machine): it adds nothing and changes nothing.
    writeFile(copy, sepBytes("D|one\r\nD|three\r\nD|two\r\nD|three\r\n"));
    const QByteArray before = readFile(target);
    const MergeResult again = mergeConflictCopy(copy, target);
    // The file now holds both "three" lines, so each line of the copy finds its match. The copy is
    // renamed all the same, and takes "(merged 2)" because the first merge's copy still has the
    // plain name.
    QCOMPARE(again.added, 0);
    QCOMPARE(readFile(target), before);
    QCOMPARE(again.copyNowAt, dir.filePath("QDMFile.sync-conflict-20261221-140500-ABCDEFG (merged 2).Txt"));
}

void TestConflictCopies::mergeNeverRenamesOverAFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QDSFile.Txt");
    const QString copy = dir.filePath("QDSFile (conflicted copy 2026-12-21 140500).Txt");
    writeFile(target, "a\r\n");
    writeFile(copy, "b\r\n");
    writeFile(mergedCopyName(copy), "an earlier merged copy\r\n");
    writeFile(mergedCopyName(copy, 2), "another\r\n");
    // Both "(merged)" and "(merged 2)" are taken, so the number goes up to the first free name,
    // and the two earlier copies must keep their bytes.
    const MergeResult r = mergeConflictCopy(copy, target);
    QCOMPARE(r.copyNowAt, dir.filePath("QDSFile (conflicted copy 2026-12-21 140500) (merged 3).Txt"));
    QCOMPARE(readFile(mergedCopyName(copy)), QByteArray("an earlier merged copy\r\n"));
    QCOMPARE(readFile(mergedCopyName(copy, 2)), QByteArray("another\r\n"));
    QCOMPARE(readFile(target), QByteArray("a\r\nb\r\n"));
}

void TestConflictCopies::mergeRefusals()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("QDMFile.Txt");
    const QString copy = dir.filePath("QDMFile (conflicted copy 2026-12-21 140500).Txt");
    writeFile(target, "a\r\nb\r\n");
    writeFile(copy, "c\r\nd\r\n");
    // Gives the text of the error, or "merged" if none was thrown, so a merge that should have
    // been refused shows up as a differing text in the comparison.
    auto refusal = [](auto &&merge) {
        try {
            merge();
        } catch (const QuilldayError &e) {
            return e.text();
        }
        return QString("merged");
    };
    // More lines than the file can hold: nothing is merged, the copy stays.
    QCOMPARE(refusal([&] { mergeConflictCopy(copy, target, 3); }),
             "Merging " + copy + " would give " + target + " 4 lines, more than the 3 it can hold; nothing was merged");
    QCOMPARE(refusal([&] { mergeConflictCopy(target, target); }), target + " is the file to merge into itself");
    // A missing target is an error and is not treated as an empty file to be filled from the copy.
    QCOMPARE(refusal([&] { mergeConflictCopy(copy, dir.filePath("gone.Txt")); }),
             "Could not read " + dir.filePath("gone.Txt") + ": No such file or directory");
    QCOMPARE(readFile(target), QByteArray("a\r\nb\r\n"));
    QCOMPARE(readFile(copy), QByteArray("c\r\nd\r\n"));
    // Still just the two files after three refusals: the copy was not renamed and gone.Txt was not
    // created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

QD_TEST_MAIN(QCoreApplication, TestConflictCopies)
#include "tst_conflictcopies.moc"
