// SPDX-License-Identifier: GPL-3.0-or-later
// Two writes the other fault tests leave out. A start with data files
// missing on a full or read-only disk or folder: the reader that would create
// a missing file fails with the system's reason, nothing is created, the
// files there stay as they were and the quit writes back only what was read;
// once the condition is gone the next start creates the files. And removing
// a colour scheme under a full disk or an unwritable file: the file and the
// list stay whole, and once the condition is gone the same Remove removes
// that one scheme.
#include "FaultConditions.h"
#include "FaultPaths.h"
#include "JotterFile.h"
#include "TextFile.h"

#include <QApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace qd;
using namespace qd::faults;
using namespace qd::testing;

namespace {

enum class Condition { FullDisk, ShortOfRoom, ImmutableFile, ReadOnlyDisk, ReadOnlyFolder };

QString reasonFor(Condition c)
{
    switch (c) {
    case Condition::FullDisk:
    case Condition::ShortOfRoom: return QStringLiteral("No space left on device");
    case Condition::ImmutableFile: return QStringLiteral("Operation not permitted");
    case Condition::ReadOnlyDisk: return QStringLiteral("Read-only file system");
    case Condition::ReadOnlyFolder: return QStringLiteral("Permission denied");
    }
    return {};
}

// Runs the case as a normal user (the read-only folder; root ignores
// permissions) or in a mount namespace of its own (the small disks).
#define RUN_UNDER(condition)                                     \
    do {                                                         \
        if ((condition) == Condition::ReadOnlyFolder) {          \
            if (isRoot())                                        \
                RUN_IN_CHILD(normalUserPrefix());                \
        } else {                                                 \
            RUN_IN_CHILD(privateMountPrefix());                  \
        }                                                        \
    } while (false)

// The files of the first run, as the readers must create them.
QMap<QString, QByteArray> defaultFiles()
{
    return {
        {MessFileName, testing::defaultMessageFile()},
        {PrefFileName, testing::firstRunPrefsFile()},
        {JotFileName, testing::defaultJotterFile()},
        {SchFileName, testing::defaultSchemeFile()},
    };
}

// A set of files from an earlier run.
QMap<QString, QByteArray> earlierFiles()
{
    return {{MessFileName, messageLines(300).join()},
            {PrefFileName, prefsBytes()},
            {JotFileName, jotterLines(200)},
            {SchFileName, schemeLines(200)}};
}

// A case's condition on its folder, set and lifted. set() may find that the
// condition cannot be arranged here: it then says so and the case stops.
class Fault {
public:
    Fault(Condition c, std::optional<SmallDisk> &disk, const QString &folder, const QString &file)
        : m_condition(c), m_disk(disk), m_folder(folder), m_file(file)
    {
    }

    // needBlocks: what the failing write needs, for ShortOfRoom.
    void set(int needBlocks = 0)
    {
        m_cannotRunBefore = cannotRunCount();
        switch (m_condition) {
        case Condition::FullDisk:
            QVERIFY(m_disk->fill());
            QCOMPARE(freeBytes(m_folder), qint64(0));
            break;
        case Condition::ShortOfRoom:
            QVERIFY(needBlocks >= 3);
            QVERIFY(leaveFree(*m_disk, needBlocks - 1));
            break;
        case Condition::ImmutableFile:
            m_immutable.emplace(m_file);
            if (!m_immutable->isSet())
                QD_CANNOT_RUN(("cannot set the immutable flag here: " + m_immutable->error()).toLocal8Bit());
            break;
        case Condition::ReadOnlyDisk:
            QVERIFY(m_disk->makeReadOnly());
            break;
        case Condition::ReadOnlyFolder:
            QVERIFY(!isRoot());
            m_readOnly.emplace(m_folder);
            QVERIFY(m_readOnly->isSet());
            break;
        }
    }

    bool cannotRun() const { return cannotRunCount() > m_cannotRunBefore; }

    void lift()
    {
        switch (m_condition) {
        case Condition::FullDisk:
        case Condition::ShortOfRoom: QVERIFY(m_disk->free()); break;
        case Condition::ImmutableFile: QVERIFY(m_immutable->lift()); break;
        case Condition::ReadOnlyDisk: QVERIFY(m_disk->makeWritable()); break;
        case Condition::ReadOnlyFolder: QVERIFY(m_readOnly->lift()); break;
        }
    }

private:
    Condition m_condition;
    std::optional<SmallDisk> &m_disk;
    QString m_folder;
    QString m_file;
    std::optional<Immutable> m_immutable;
    std::optional<ReadOnlyFolder> m_readOnly;
    int m_cannotRunBefore = 0;
};

void checkOneError(const QStringList &errors, const QString &reason, const QString &path)
{
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(QDir::toNativeSeparators(path)), qPrintable(errors.first()));
    QVERIFY2(!errors.first().contains(QStringLiteral("Unknown error")), qPrintable(errors.first()));
}

} // namespace

Q_DECLARE_METATYPE(Condition)

class TestFaultGaps : public QObject {
    Q_OBJECT
private slots:
    void missingAtStart_data();
    void missingAtStart();
    void removeScheme_data();
    void removeScheme();
};

void TestFaultGaps::missingAtStart_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<QStringList>("missing");

    const std::pair<const char *, Condition> conditions[] = {
        {"full disk", Condition::FullDisk},
        {"read-only disk", Condition::ReadOnlyDisk},
        {"read-only folder, normal user", Condition::ReadOnlyFolder},
    };
    // The start reads messages, preferences, jotter and schemes in this
    // order and stops at the first file it cannot create.
    const std::pair<const char *, QStringList> missing[] = {
        {"first run", quitOrder()},
        {"messages", {MessFileName}},
        {"preferences", {PrefFileName}},
        {"jotter", {JotFileName}},
        {"schemes", {SchFileName}},
        {"preferences and schemes", {PrefFileName, SchFileName}},
    };
    for (const auto &[cname, c] : conditions) {
        for (const auto &[mname, m] : missing)
            QTest::addRow("%s, %s missing", cname, mname) << c << m;
    }
}

void TestFaultGaps::missingAtStart()
{
    QFETCH(Condition, condition);
    QFETCH(QStringList, missing);
    RUN_UNDER(condition);

    std::optional<SmallDisk> disk;
    if (condition != Condition::ReadOnlyFolder) {
        disk.emplace(256);
        if (!disk->mounted())
            QD_CANNOT_RUN("cannot mount a small disk here");
    }
    AppFixture fx;
    const QString folder = disk ? disk->path() : fx.dir.path();
    fx.useFolder(folder);

    const QMap<QString, QByteArray> earlier = earlierFiles();
    for (const QString &name : quitOrder()) {
        if (!missing.contains(name))
            fx.putFile(name, earlier.value(name));
    }
    const QString failing = *std::find_if(quitOrder().begin(), quitOrder().end(),
                                          [&](const QString &n) { return missing.contains(n); });
    const QStringList loaded = quitOrder().mid(0, quitOrder().indexOf(failing));

    Fault fault(condition, disk, folder, fx.path(failing));
    QD_CHECKED(fault.set());
    if (fault.cannotRun())
        return;
    const FolderSnapshot before = FolderSnapshot::take(folder);
    const QString reason = reasonFor(condition);

    // The start: one error box for the file it could not create, nothing
    // written, and what came before it loaded.
    fx.clock.set(QDateTime(Today, QTime(9, 0, 0)));
    MainWindow &w = fx.start();
    QD_CHECKED(checkOneError(fx.prompter.errors(), reason, fx.path(failing)));
    QVERIFY2(FolderSnapshot::take(folder) == before, qPrintable(FolderSnapshot::take(folder).differencesFrom(before)));
    QCOMPARE(fx.session().messages().count(), loaded.contains(MessFileName) ? int(messageLines(300).size()) : 0);
    QCOMPARE(control<QLabel>(w, "RunDisp")->text(),
             loaded.contains(PrefFileName) ? QStringLiteral("You have loaded Quillday 6 times.")
                                           : QStringLiteral("RunDisp"));
    if (!loaded.contains(JotFileName))
        QCOMPARE(control<QPlainTextEdit>(w, "Jot")->toPlainText(), QString());
    QCOMPARE(fx.session().schemes().count(), 0); // the schemes come last

    // The quit while the condition lasts: with nothing read it writes
    // nothing and ends; else its first write fails and it stays.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fx.prompter.clear();
    QTest::keyClick(&w, Qt::Key_Escape);
    if (loaded.isEmpty()) {
        QVERIFY2(fx.prompter.errors().isEmpty(), qPrintable(fx.prompter.errors().join(QLatin1Char('\n'))));
        QCOMPARE(fx.processEnds(), 1);
    } else {
        QD_CHECKED(checkOneError(fx.prompter.errors(), reason, fx.path(loaded.first())));
        QCOMPARE(fx.processEnds(), 0);
        QVERIFY(w.isVisible());
    }
    QVERIFY2(FolderSnapshot::take(folder) == before, qPrintable(FolderSnapshot::take(folder).differencesFrom(before)));

    QD_CHECKED(fault.lift());
    if (!loaded.isEmpty()) {
        // With the condition gone the quit writes back what it read, and
        // only that: a file it did not read stays as it was or missing.
        fx.prompter.clear();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY2(fx.prompter.errors().isEmpty(), qPrintable(fx.prompter.errors().join(QLatin1Char('\n'))));
        QCOMPARE(fx.processEnds(), 1);
    }
    QStringList present;
    for (const QString &name : quitOrder()) {
        if (missing.contains(name)) {
            QVERIFY2(!fx.exists(name), qPrintable(name + " was written though it was never read"));
            continue;
        }
        present << name;
        if (name == PrefFileName && loaded.contains(name)) {
            const QByteArray prefs = fx.file(name);
            QCOMPARE(prefs.count("RunTimes\r\n6\r\n"), 1);
            QVERIFY2(prefs.contains("PassiveDate\r\n15/01/2027\r\n"), prefs.constData());
        } else if (name == JotFileName && loaded.contains(name)) {
            QCOMPARE(fx.file(name), earlier.value(name) + "\r\n");
        } else {
            QCOMPARE(fx.file(name), earlier.value(name));
        }
    }
    present.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), present);
    QMap<QString, QByteArray> afterQuit;
    for (const QString &name : present)
        afterQuit.insert(name, fx.file(name));

    // The next start creates the missing files with their first contents
    // and leaves the others alone.
    fx.prompter.clear();
    MainWindow &next = fx.start();
    QVERIFY2(fx.prompter.errors().isEmpty(), qPrintable(fx.prompter.errors().join(QLatin1Char('\n'))));
    const QMap<QString, QByteArray> defaults = defaultFiles();
    for (const QString &name : quitOrder())
        QCOMPARE(fx.file(name), missing.contains(name) ? defaults.value(name) : afterQuit.value(name));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
    QCOMPARE(fx.session().messages().count(), missing.contains(MessFileName) ? 1 : int(messageLines(300).size()));
    QCOMPARE(fx.session().schemes().count(),
             missing.contains(SchFileName) ? 3 : int(earlier.value(SchFileName).count("\r\n")));
    if (missing.contains(PrefFileName))
        QCOMPARE(control<QLabel>(next, "RunDisp")->text(), QStringLiteral("You have loaded Quillday 1 times."));
    if (missing.contains(JotFileName))
        QVERIFY(control<QPlainTextEdit>(next, "Jot")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Welcome to Quillday v3.20\n")));
}

void TestFaultGaps::removeScheme_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<int>("size"); // of the scheme file

    // Writes below Qt's 16 KiB buffer reach the disk only when the file is
    // closed; the large file goes past it.
    constexpr int small = 10000, large = 38000;
    QTest::newRow("full disk, small") << Condition::FullDisk << small;
    QTest::newRow("full disk, large") << Condition::FullDisk << large;
    QTest::newRow("short of room, large") << Condition::ShortOfRoom << large;
    QTest::newRow("immutable file") << Condition::ImmutableFile << small;
    QTest::newRow("read-only disk") << Condition::ReadOnlyDisk << small;
    QTest::newRow("read-only folder, normal user") << Condition::ReadOnlyFolder << small;
}

void TestFaultGaps::removeScheme()
{
    QFETCH(Condition, condition);
    QFETCH(int, size);
    RUN_UNDER(condition);

    std::optional<SmallDisk> disk;
    if (condition != Condition::ReadOnlyFolder)
        disk.emplace(256);
    const bool needsDisk = condition != Condition::ReadOnlyFolder && condition != Condition::ImmutableFile;
    if (needsDisk && !disk->mounted())
        QD_CANNOT_RUN("cannot mount a small disk here");

    Trial trial(Path::RemoveScheme, SchFileName, size);
    const QString folder = disk && disk->mounted() ? disk->path() : trial.fx.dir.path();
    QD_CHECKED(trial.arrange(folder));
    const FolderSnapshot before = FolderSnapshot::take(folder);

    Fault fault(condition, disk, folder, trial.fx.path(SchFileName));
    // The file less one line needs as many blocks as the file.
    const int needed = (trial.targetBytes().size() + Block - 1) / Block;
    QD_CHECKED(fault.set(needed));
    if (fault.cannotRun())
        return;

    trial.act();
    QD_CHECKED(trial.checkFailed(before, reasonFor(condition)));

    QD_CHECKED(fault.lift());
    trial.fx.prompter.clear();
    trial.act();
    QD_CHECKED(trial.checkSucceeded());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), before.names());
    QD_CHECKED(trial.checkReadBack());
}

QD_TEST_MAIN(QApplication, TestFaultGaps)
#include "tst_faultgaps.moc"
