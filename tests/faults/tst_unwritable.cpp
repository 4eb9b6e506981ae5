// SPDX-License-Identifier: GPL-3.0-or-later
// A data file or folder that cannot be written, under every action that
// writes: an immutable file, an immutable folder, a disk mounted read-only
// and a folder without write permission for a normal user. Each action fails
// with the system's reason, leaves every file and the user's input as they
// were, and once the condition is gone the same action saves exactly once.
#include "FaultConditions.h"
#include "FaultPaths.h"

#include <QApplication>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace qd;
using namespace qd::faults;
using namespace qd::testing;

namespace {

enum class Condition { ImmutableFile, ImmutableFolder, ReadOnlyDisk, ReadOnlyFolder };

} // namespace

Q_DECLARE_METATYPE(Condition)

class TestUnwritable : public QObject {
    Q_OBJECT
private slots:
    void unwritable_data();
    void unwritable();
};

void TestUnwritable::unwritable_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("target"); // the file whose write fails

    const struct {
        const char *name;
        Condition condition;
    } conditions[] = {
        {"immutable file", Condition::ImmutableFile},
        {"immutable folder", Condition::ImmutableFolder},
        {"read-only disk", Condition::ReadOnlyDisk},
        {"read-only folder, normal user", Condition::ReadOnlyFolder},
    };
    for (const auto &c : conditions) {
        for (const Write &w : everyWrite())
            QTest::addRow("%s, %s", c.name, w.name) << c.condition << w.path << w.target;
    }
    // The quit gets past the files that can be written and stops at the one
    // that cannot.
    QTest::newRow("immutable file, quit, preferences") << Condition::ImmutableFile << Path::Quit << PrefFileName;
    QTest::newRow("immutable file, quit, jotter") << Condition::ImmutableFile << Path::Quit << JotFileName;
    QTest::newRow("immutable file, quit, schemes") << Condition::ImmutableFile << Path::Quit << SchFileName;
    QTest::newRow("immutable file, closing the window, jotter") << Condition::ImmutableFile << Path::Close << JotFileName;
    QTest::newRow("read-only disk, closing the window") << Condition::ReadOnlyDisk << Path::Close << MessFileName;
}

void TestUnwritable::unwritable()
{
    QFETCH(Condition, condition);
    QFETCH(Path, path);
    QFETCH(QString, target);

    // Root ignores permissions: the read-only folder is tried as a normal user.
    if (condition == Condition::ReadOnlyFolder) {
        if (isRoot())
            RUN_IN_CHILD(normalUserPrefix());
    } else {
        RUN_IN_CHILD(privateMountPrefix());
    }

    std::optional<SmallDisk> disk;
    if (condition != Condition::ReadOnlyFolder)
        disk.emplace(256);
    if (condition == Condition::ReadOnlyDisk && !disk->mounted())
        QD_CANNOT_RUN("cannot mount a small disk here");

    Trial trial(path, target, 1000);
    // The immutable flag needs a file system that keeps it; tmpfs does on
    // recent kernels, else the temporary folder may.
    const QString folder = disk && disk->mounted() ? disk->path() : trial.fx.dir.path();
    QD_CHECKED(trial.arrange(folder));
    const FolderSnapshot before = FolderSnapshot::take(folder);

    // Declared after the trial, so the condition is lifted before its folder goes.
    std::optional<Immutable> immutable;
    std::optional<ReadOnlyFolder> readOnly;
    QString reason;
    switch (condition) {
    case Condition::ImmutableFile:
    case Condition::ImmutableFolder:
        immutable.emplace(condition == Condition::ImmutableFile ? trial.fx.path(target) : folder);
        if (!immutable->isSet())
            QD_CANNOT_RUN(("cannot set the immutable flag here: " + immutable->error()).toLocal8Bit());
        reason = QStringLiteral("Operation not permitted");
        break;
    case Condition::ReadOnlyDisk:
        QVERIFY(disk->makeReadOnly());
        reason = QStringLiteral("Read-only file system");
        break;
    case Condition::ReadOnlyFolder:
        QVERIFY(!isRoot());
        readOnly.emplace(folder);
        QVERIFY(readOnly->isSet());
        reason = QStringLiteral("Permission denied");
        break;
    }

    trial.act();
    QD_CHECKED(trial.checkFailed(before, reason));

    if (immutable)
        QVERIFY(immutable->lift());
    if (readOnly)
        QVERIFY(readOnly->lift());
    if (condition == Condition::ReadOnlyDisk)
        QVERIFY(disk->makeWritable());
    trial.fx.prompter.clear();
    trial.act();
    QD_CHECKED(trial.checkSucceeded());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), before.names());
    QD_CHECKED(trial.checkReadBack());
}

QD_TEST_MAIN(QApplication, TestUnwritable)
#include "tst_unwritable.moc"
