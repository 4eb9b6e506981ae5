// SPDX-License-Identifier: GPL-3.0-or-later
// A save never replaces a change it has not read: the save routine compares
// the file on disk with what this run last read or wrote, and leaves a file
// that another program changed as that program left it. For the files
// written only at the quit, the other version is kept beside the file.
#include "DataFiles.h"
#include "Error.h"
#include "KeptCopy.h"
#include "SaveFile.h"
#include "TestMain.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qd;
using namespace qd::testing;

namespace {

const QByteArray Read = "D\x87one\r\n";

// What another program does to the file between this run's read and save.
enum class Elsewhere {
    Nothing,
    WrittenInPlaceSameSizeAndTime, // other bytes, size and modification time put back as they were
    Appended,
    ReplacedByRenameSameBytes,
    ReplacedByRenameOtherBytes,
    Touched,
    Removed,
};

void setModified(const QString &path, qint64 ns)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

qint64 modifiedNs(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void act(Elsewhere what, const QString &path)
{
    switch (what) {
    case Elsewhere::Nothing:
        break;
    case Elsewhere::WrittenInPlaceSameSizeAndTime: {
        const qint64 before = modifiedNs(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite)); // in place: the same inode
        QCOMPARE(f.write("D\x87two\r\n"), qint64(Read.size()));
        f.close();
        setModified(path, before);
        break;
    }
    case Elsewhere::Appended: {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("D\x87two added elsewhere\r\n");
        break;
    }
    case Elsewhere::ReplacedByRenameSameBytes:
    case Elsewhere::ReplacedByRenameOtherBytes:
        writeFile(path + ".new", what == Elsewhere::ReplacedByRenameSameBytes ? Read : QByteArray("D\x87synced\r\n"));
        QCOMPARE(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
        break;
    case Elsewhere::Touched:
        setModified(path, modifiedNs(path) + 3'000'000'000);
        break;
    case Elsewhere::Removed:
        QVERIFY(QFile::remove(path));
        break;
    }
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestChangedElsewhere : public QObject {
    Q_OBJECT
private slots:
    void saveComparesFirst_data();
    void saveComparesFirst();
    void stampOfASaveIsTheNextSavesExpectation();
    void fileMadeWhereNoneWasIsKept();
    void somethingElseInThePlaceIsKept();
    void changedElsewhereNames();
    void otherVersionIsKeptBeside_data();
    void otherVersionIsKeptBeside();
    void earlierKeptCopiesAreNeverWrittenOver();
};

void TestChangedElsewhere::saveComparesFirst_data()
{
    QTest::addColumn<Elsewhere>("elsewhere");
    QTest::addColumn<bool>("saved");
    QTest::newRow("unchanged") << Elsewhere::Nothing << true;
    // The bytes decide: neither the size nor the time gives this one away.
    QTest::newRow("written in place, same size and time") << Elsewhere::WrittenInPlaceSameSizeAndTime << false;
    QTest::newRow("a line appended") << Elsewhere::Appended << false;
    QTest::newRow("replaced by a rename, other bytes") << Elsewhere::ReplacedByRenameOtherBytes << false;
    QTest::newRow("removed") << Elsewhere::Removed << false;
    // Nothing that was in the file would be lost by these.
    QTest::newRow("replaced by a rename, the same bytes") << Elsewhere::ReplacedByRenameSameBytes << true;
    QTest::newRow("touched") << Elsewhere::Touched << true;
}

void TestChangedElsewhere::saveComparesFirst()
{
    QFETCH(Elsewhere, elsewhere);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath("QDMFile.Txt");
    writeFile(path, Read);
    FileStamp stamp;
    QCOMPARE(readFileBytes(path, &stamp), Read);

    act(elsewhere, path);
    const QByteArray before = readFile(path);
    const QByteArray mine = "D\x87one\r\nD\x87mine\r\n";
    try {
        const FileStamp written = saveFile(path, mine, stamp);
        QVERIFY2(saved, "saved over a change made elsewhere");
        QCOMPARE(readFile(path), mine);
        QVERIFY(stillAsStamped(path, written));
    } catch (const FileChangedElsewhere &e) {
        QVERIFY2(!saved, "refused a save over an unchanged file");
        QCOMPARE(e.text(), "Could not save " + QDir::toNativeSeparators(path) +
                               ": another program changed it since Quillday read it");
        QCOMPARE(e.path(), path);
        // Left as the other program left it, with no temporary file beside.
        QCOMPARE(readFile(path), before);
        QCOMPARE(filesIn(dir), elsewhere == Elsewhere::Removed ? QStringList() : QStringList{"QDMFile.Txt"});
    }
}

// Each save's stamp is what the next save expects: a run of edits goes
// through, and the first change from outside stops the next one.
void TestChangedElsewhere::stampOfASaveIsTheNextSavesExpectation()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QDSFile.Txt");
    FileStamp stamp = saveFile(path, "first\r\n", FileStamp::absent());
    FileStamp read;
    readFileBytes(path, &read);
    QVERIFY(read.sameContentAs(stamp));
    QCOMPARE(read.inode, stamp.inode);
    QCOMPARE(read.modifiedNs, stamp.modifiedNs);
    for (const QByteArray &bytes : {QByteArray("second\r\n"), QByteArray(), QByteArray("third\r\n")})
        stamp = saveFile(path, bytes, stamp);
    QCOMPARE(readFile(path), QByteArray("third\r\n"));
    writeFile(path, "fourth, elsewhere\r\n");
    QVERIFY_THROWS_EXCEPTION(FileChangedElsewhere, saveFile(path, "fifth\r\n", stamp));
    QCOMPARE(readFile(path), QByteArray("fourth, elsewhere\r\n"));
}

void TestChangedElsewhere::fileMadeWhereNoneWasIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QDJFile.Txt");
    writeFile(path, "made elsewhere\r\n");
    QVERIFY_THROWS_EXCEPTION(FileChangedElsewhere, saveFile(path, "mine\r\n", FileStamp::absent()));
    QCOMPARE(readFile(path), QByteArray("made elsewhere\r\n"));
    QCOMPARE(filesIn(dir), QStringList{"QDJFile.Txt"});
}

// A FIFO put in the file's place is not read (nothing waits for a writer),
// and nothing replaces it.
void TestChangedElsewhere::somethingElseInThePlaceIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QDMFile.Txt");
    writeFile(path, Read);
    FileStamp stamp;
    readFileBytes(path, &stamp);
    QVERIFY(QFile::remove(path));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    try {
        saveFile(path, "mine\r\n", stamp);
        QFAIL("saved over a FIFO");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), "Could not check " + QDir::toNativeSeparators(path) + ": it is not a regular file");
    }
    QVERIFY(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
    QCOMPARE(filesIn(dir), QStringList{"QDMFile.Txt"});
}

void TestChangedElsewhere::changedElsewhereNames()
{
    const QDateTime moment(QDate(2026, 12, 21), QTime(14, 5, 59));
    QCOMPARE(changedElsewhereName("/d/QDJFile.Txt", moment), QString("/d/QDJFile (changed elsewhere 2026-12-21 14.05).Txt"));
    QCOMPARE(changedElsewhereName("/d/QDPFile.Txt", moment, 2), QString("/d/QDPFile (changed elsewhere 2026-12-21 14.05) (2).Txt"));
    QCOMPARE(changedElsewhereName("/d/notes", moment), QString("/d/notes (changed elsewhere 2026-12-21 14.05)"));
}

void TestChangedElsewhere::otherVersionIsKeptBeside_data()
{
    QTest::addColumn<QByteArray>("other"); // what another program left; "<none>": it removed the file
    QTest::addColumn<bool>("kept");
    QTest::newRow("changed") << QByteArray("their note\r\n") << true;
    QTest::newRow("changed to what this run writes") << QByteArray("my note\r\n\r\n") << false;
    QTest::newRow("removed") << QByteArray("<none>") << false;
    QTest::newRow("not changed") << QByteArray("old note\r\n") << false;
}

void TestChangedElsewhere::otherVersionIsKeptBeside()
{
    QFETCH(QByteArray, other);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath("QDJFile.Txt");
    writeFile(path, "old note\r\n");
    FileStamp stamp;
    readFileBytes(path, &stamp);
    if (other == "<none>")
        QVERIFY(QFile::remove(path));
    else
        writeFile(path, other);

    const QDateTime moment(QDate(2026, 12, 21), QTime(14, 5));
    const QByteArray mine = "my note\r\n\r\n";
    const SavedKeeping saved = saveKeepingOtherVersion(path, mine, stamp, moment);
    QCOMPARE(readFile(path), mine);
    QVERIFY(stillAsStamped(path, saved.stamp));
    const QString keptPath = dir.filePath("QDJFile (changed elsewhere 2026-12-21 14.05).Txt");
    QCOMPARE(saved.kept, kept ? QStringList{keptPath} : QStringList());
    if (kept)
        QCOMPARE(readFile(keptPath), other);
    QCOMPARE(filesIn(dir).size(), kept ? 2 : 1);
}

// Two quits in the same minute, and a copy that another machine's run kept
// under the same name: each other version gets a name of its own.
void TestChangedElsewhere::earlierKeptCopiesAreNeverWrittenOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QDPFile.Txt");
    const QDateTime moment(QDate(2026, 12, 21), QTime(14, 5));
    writeFile(changedElsewhereName(path, moment), "kept on the other machine\r\n");
    writeFile(path, "theirs, first\r\n");
    KeptCopy first = keepOtherVersion(path, moment);
    writeFile(path, "theirs, second\r\n");
    KeptCopy second = keepOtherVersion(path, moment);
    QCOMPARE(first.path, changedElsewhereName(path, moment, 2));
    QCOMPARE(second.path, changedElsewhereName(path, moment, 3));
    QCOMPARE(readFile(changedElsewhereName(path, moment)), QByteArray("kept on the other machine\r\n"));
    QCOMPARE(readFile(first.path), QByteArray("theirs, first\r\n"));
    QCOMPARE(readFile(second.path), QByteArray("theirs, second\r\n"));
    // The file itself is left for the save that follows, which expects
    // exactly the version that was kept.
    QCOMPARE(readFile(path), QByteArray("theirs, second\r\n"));
    QVERIFY(!second.keptVersion.sameContentAs(first.keptVersion));
    saveFile(path, "mine\r\n", second.keptVersion);
    QCOMPARE(readFile(path), QByteArray("mine\r\n"));
}

QD_TEST_MAIN(QCoreApplication, TestChangedElsewhere)
#include "tst_changedelsewhere.moc"
