// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk under every action that writes a data file: OK in the message
// dialog, Remove, adding a scheme and the quit. Each fails with the system's
// reason, leaves the old file and the user's input as they were, and once
// there is room again the same action saves exactly once.
#include "FaultConditions.h"
#include "FaultPaths.h"

#include <QApplication>


using namespace qd;
using namespace qd::faults;
using namespace qd::testing;

class TestDiskFull : public QObject {
    Q_OBJECT
private slots:
    void fullDisk_data();
    void fullDisk();
};

void TestDiskFull::fullDisk_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("target"); // the file that does not fit
    QTest::addColumn<int>("size");       // its size
    QTest::addColumn<bool>("noRoom");    // no block free at all, else one block less than it needs

    // Well inside 3 and 10 blocks, so that a line more or less needs as many.
    constexpr int small = 10000, large = 38000;
    static_assert(small < QtBuffer && large > QtBuffer);
    for (const Write &w : everyWrite()) {
        for (bool noRoom : {true, false}) {
            for (int size : {small, large}) {
                QTest::addRow("%s, %s, %s", w.name, noRoom ? "no room" : "short of room", size == small ? "small" : "large")
                    << w.path << w.target << size << noRoom;
            }
        }
    }
    // The quit writes messages, preferences, jotter, schemes and stops at
    // the first that fails, so for a later file the earlier ones must fit:
    // the preferences can fail on a full disk only after an empty message
    // file, the jotter and the schemes only with a little room left.
    QTest::newRow("closing the window, messages, no room, small") << Path::Close << MessFileName << small << true;
    QTest::newRow("quit, preferences, no room, small") << Path::Quit << PrefFileName << 0 << true;
    const std::pair<const char *, QString> later[] = {{"jotter", JotFileName}, {"schemes", SchFileName}};
    for (const auto &[name, target] : later) {
        for (int size : {small, large}) {
            QTest::addRow("quit, %s, short of room, %s", name, size == small ? "small" : "large")
                << Path::Quit << target << size << false;
        }
    }
}

void TestDiskFull::fullDisk()
{
    RUN_IN_CHILD(privateMountPrefix());
    QFETCH(Path, path);
    QFETCH(QString, target);
    QFETCH(int, size);
    QFETCH(bool, noRoom);

    SmallDisk disk(256);
    if (!disk.mounted())
        QD_CANNOT_RUN("cannot mount a small disk here");

    Trial trial(path, target, size);
    QD_CHECKED(trial.arrange(disk.path()));
    const FolderSnapshot before = FolderSnapshot::take(disk.path());

    if (noRoom) {
        QVERIFY(disk.fill());
        QCOMPARE(freeBytes(disk.path()), qint64(0));
    } else {
        // One block less than the new file needs; the files the quit writes
        // before it take one block each and fit.
        const int needed = (trial.targetBytes().size() + Block - 1) / Block;
        QVERIFY(needed >= 3);
        QVERIFY(leaveFree(disk, needed - 1));
    }

    trial.act();
    QD_CHECKED(trial.checkFailed(before, QStringLiteral("No space left on device")));

    QVERIFY(disk.free());
    trial.fx.prompter.clear();
    trial.act();
    QD_CHECKED(trial.checkSucceeded());
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before.names());
    QD_CHECKED(trial.checkReadBack());
}

QD_TEST_MAIN(QApplication, TestDiskFull)
#include "tst_diskfull.moc"
