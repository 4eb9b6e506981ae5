// SPDX-License-Identifier: GPL-3.0-or-later
// The save routine: a write either replaces the whole file or fails with the
// system's reason and leaves the old file byte for byte.
#include "Error.h"
#include "DataFiles.h"
#include "Isolation.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace qd;
using namespace qd::testing;

namespace {

// Repeats the letters a to w. As 23 shares no factor with power-of-two block sizes, a lost or
// shifted block changes the content: offset 4096, for instance, holds 'c' (4096 % 23 is 2), not
// 'a'.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

// Turns the outcome of a save into a string, so that tests can compare it: the error's text, or a
// null string on success. Only QuilldayError is caught; any other exception reaches the test.
QString saveError(const QString &path, const QByteArray &bytes)
{
    try {
        saveFile(path, bytes);
    } catch (const QuilldayError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

// The tests share no state: each one makes its own folder or small disk, puts an old file there
// where it needs one, saves over it, and then checks both the reported reason and what is left on
// disk.
class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void replacesTheWholeFile();
    void folderMissingOrNotAFolder();
    void folderWithoutPermission();
    void fullDisk_data();
    void fullDisk();
    void readOnlyDisk();
};

void TestSaveFile::replacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QDMFile.Txt"));
    saveFile(path, "new file\r\n");
    QCOMPARE(readFile(path), QByteArray("new file\r\n"));
    // A long old file followed by a 7-byte save shows that no tail of the old content survives.
    writeFile(path, pattern(10000));
    saveFile(path, "short\r\n");
    QCOMPARE(readFile(path), QByteArray("short\r\n"));
    saveFile(path, QByteArray());
    QCOMPARE(readFile(path), QByteArray());
    // After three saves the target is the only file in the folder. Hidden files are listed too, so
    // a leftover whose name starts with a dot would be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"QDMFile.Txt"});
}

void TestSaveFile::folderMissingOrNotAFolder()
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    writeFile(notAFolder, "keep");
    QString error = saveError(notAFolder + QStringLiteral("/QDMFile.Txt"), "x\r\n");
    QVERIFY2(error.contains(QStringLiteral("plain/QDMFile.Txt: Not a directory")), qPrintable(error));
    QCOMPARE(readFile(notAFolder), QByteArray("keep"));

    error = saveError(dir.filePath(QStringLiteral("gone/QDMFile.Txt")), "x\r\n");
    QVERIFY2(error.contains(QStringLiteral("gone/QDMFile.Txt: No such file or directory")), qPrintable(error));
    // A failed save must not create the missing folder.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("gone"))));
}

// Root ignores permissions, so as root this runs again as nobody.
void TestSaveFile::folderWithoutPermission()
{
    if (isRoot())
        RUN_IN_CHILD(normalUserPrefix());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("QDMFile.Txt"));
    writeFile(path, pattern(300));
    // Only the folder loses its write permission, the file keeps its own. A routine that wrote
    // straight into the old file would therefore succeed here, and the test would notice.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString error = saveError(path, "new\r\n");
    // Restored before the checks, since a failing check returns at once and QTemporaryDir could
    // then not delete the file inside.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(error.contains(QStringLiteral("Permission denied")), qPrintable(error));
    QCOMPARE(readFile(path), pattern(300));
}

// An oldSize of -1 means that there is no file before the save, which differs from an empty one.
void TestSaveFile::fullDisk_data()
{
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<bool>("fits");

    QTest::newRow("fits") << 1000 << 8000 << true;
    QTest::newRow("larger than the disk") << 1000 << 200 * 1024 << false;
    // The disk can hold one file of 40 KiB, since the old one is written first, but not a second
    // beside it. The save must then fail and not give up the old file to make room.
    QTest::newRow("old and new do not fit together") << 40 * 1024 << 40 * 1024 << false;
    QTest::newRow("new file larger than the disk") << -1 << 100 * 1024 << false;
}

void TestSaveFile::fullDisk()
{
    RUN_IN_CHILD(privateMountPrefix());
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    QFETCH(bool, fits);

    SmallDisk disk;
    if (!disk.mounted())
        QD_CANNOT_RUN("cannot mount a small disk here");
    const QString path = disk.path() + QStringLiteral("/QDMFile.Txt");
    const QByteArray old = pattern(oldSize < 0 ? 0 : oldSize);
    if (oldSize >= 0)
        writeFile(path, old);
    // Upper case makes old and new differ in every byte. Without it the row with two 40 KiB files
    // would have identical contents, and an overwritten old file would pass as untouched.
    const QByteArray bytes = pattern(newSize).toUpper();

    const QString error = saveError(path, bytes);
    if (fits) {
        QCOMPARE(error, QString());
        QCOMPARE(readFile(path), bytes);
    } else {
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        if (oldSize >= 0)
            QCOMPARE(readFile(path), old);
        else
            QVERIFY(!QFile::exists(path));
    }
    // No half-written temporary file is left to fill the disk.
    const QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    // One file is expected if there was an old one or the save succeeded. Only the last row, with
    // oldSize -1 and no fit, expects an empty disk.
    QCOMPARE(left, oldSize >= 0 || fits ? QStringList{"QDMFile.Txt"} : QStringList());
}

void TestSaveFile::readOnlyDisk()
{
    RUN_IN_CHILD(privateMountPrefix());
    SmallDisk disk;
    if (!disk.mounted())
        QD_CANNOT_RUN("cannot mount a small disk here");
    const QString path = disk.path() + QStringLiteral("/QDMFile.Txt");
    writeFile(path, pattern(500));
    // The old file has to be written before this point, as the disk takes no writes afterwards.
    // Reading still works, which the last check relies on.
    QVERIFY(disk.makeReadOnly());
    const QString error = saveError(path, "new\r\n");
    QVERIFY2(error.contains(QStringLiteral("Read-only file system")), qPrintable(error));
    QCOMPARE(readFile(path), pattern(500));
}

QD_TEST_MAIN(QCoreApplication, TestSaveFile)
#include "tst_savefile.moc"
