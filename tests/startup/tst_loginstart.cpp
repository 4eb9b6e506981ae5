// SPDX-License-Identifier: GPL-3.0-or-later
// The login start decided before any widget exists: for every case the
// decision with the files alone (the core), the whole start-up through the
// window, and the real program started with no display at all must agree.
// Quitting early is right exactly when the window's start-up ends by an
// option having shown no box and changed no file; then the program exits 0
// without a display. Otherwise it takes the normal start, which without a
// display says so in one line and exits 1.
#include "AppFixture.h"
#include "DataFiles.h"
#include "Dates.h"
#include "InstanceLock.h"
#include "Isolation.h"
#include "LoginStart.h"
#include "OneDay.h"
#include "ShellRun.h"

#include <QDir>
#include <QLockFile>
#include <QtTest>

#include <functional>

using namespace qd;
using namespace qd::testing;

namespace {

using Files = QMap<QString, QByteArray>;
// A case's files, for the day it runs on: the real program reads the real
// clock, so the dates in the files are days from the one it sees.
using FilesOn = std::function<Files(QDate today)>;
using MessagesOn = std::function<QByteArray(QDate today)>;

QByteArray dateText(QDate d) { return d.toString(QStringLiteral("dd/MM/yyyy")).toLatin1(); }

Files earlierRun(const QByteArray &messages, QDate lastQuit)
{
    return {{MessFileName, messages},
            {PrefFileName, linesOf({"Clock", "Jotter", "RunTimes", "7", "LastLoaded", "08:00:00 on x", "PassiveDate",
                                    dateText(lastQuit)})},
            {JotFileName, "notes\r\n"},
            {SchFileName, defaultSchemeFile()}};
}

// The files of an earlier run that last quit daysAgo days before today.
FilesOn earlierRun(MessagesOn messages, int daysAgo)
{
    return [=](QDate today) { return earlierRun(messages(today), today.addDays(-daysAgo)); };
}

QByteArray nothingDue(QDate today)
{
    return rec("N" + dateText(today.addDays(3)), "later") +
           rec("M" + QByteArray::number(today.addMonths(1).month()), "next month");
}

QByteArray oneDue(QDate today) { return nothingDue(today) + rec("N" + dateText(today), "due today"); }

QByteArray laterOnly(QDate today) { return rec("N" + dateText(today.addDays(3)), "later"); }

bool put(const QString &dir, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.value() == "<folder>") {
            if (!QDir(dir).mkdir(it.key()))
                return false;
        } else {
            writeFile(QDir(dir).filePath(it.key()), it.value());
        }
    }
    return true;
}

// What the real program says where its normal start needs a display.
const QByteArray NoDisplay = "quillday: no display is available: DISPLAY and WAYLAND_DISPLAY are unset\n";

// The real program on the folder's files, with no display and its settings
// in a folder of their own.
ShellRun noDisplay(const QString &dir, const QString &configHome)
{
    ShellRun run;
    run.dataDir = dir;
    run.configHome = configHome;
    run.locale = "C.UTF-8"; // dd/MM/yyyy, as the files are written
    return run;
}

// What each of the three ways of deciding did with one case's files.
struct Decisions {
    bool setUp = false;
    bool coreEnds = false;
    QString coreChanged;   // what the core's decision changed in its folder
    bool windowEndsQuietly = false;
    ShellResult program;
    QString programChanged;
};

Decisions decide(const Files &files, const QStringList &args, QDate today)
{
    Decisions d;
    QTemporaryDir decided, real, config;
    if (!put(decided.path(), files) || !put(real.path(), files))
        return d;
    d.setUp = true;
    const FolderSnapshot before = FolderSnapshot::take(decided.path());

    // The decision, with the core alone.
    const StartOptions options = StartOptions::fromArguments(args);
    d.coreEnds = loginStartEnds(decided.path(), options, QDateTime(today, QTime(8, 30)), britishForms());
    d.coreChanged = FolderSnapshot::take(decided.path()).differencesFrom(before);

    // The whole start-up through the window: it ends by an option with no
    // box and no file changed exactly in the cases the decision quits.
    {
        AppFixture fx;
        put(fx.folder(), files);
        fx.clock.set(QDateTime(today, QTime(8, 30)));
        fx.start(args);
        d.windowEndsQuietly
            = fx.endedAtStart() && fx.prompter.shown.empty() && FolderSnapshot::take(fx.folder()) == before;
        fx.stop();
    }

    // The real program with no display.
    d.program = noDisplay(real.path(), config.path())(args);
    d.programChanged = FolderSnapshot::take(real.path()).differencesFrom(before);
    return d;
}

} // namespace

Q_DECLARE_METATYPE(FilesOn)

class TestLoginStart : public QObject {
    Q_OBJECT
private slots:
    void pathsAgree_data();
    void pathsAgree();
    void unreadableFileAsANormalUser();
    void lockedFolderTakesTheNormalStart();
};

void TestLoginStart::pathsAgree_data()
{
    QTest::addColumn<FilesOn>("files");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("quitsAtOnce");

    const int yesterday = 1, today = 0; // the last quit, in days before today

    QTest::newRow("/QNM, nothing due") << earlierRun(nothingDue, yesterday) << QStringList{"/QNM"} << true;
    QTest::newRow("/qnm in small letters, among others") << earlierRun(nothingDue, yesterday)
                                                         << QStringList{"-x", "/qnm", "whatever"} << true;
    QTest::newRow("/QNM, one message due") << earlierRun(oneDue, yesterday) << QStringList{"/QNM"} << false;
    QTest::newRow("/P, last quit today") << earlierRun(oneDue, today) << QStringList{"/P"} << true;
    QTest::newRow("/P, last quit yesterday") << earlierRun(nothingDue, yesterday) << QStringList{"/P"} << false;
    QTest::newRow("/P /QNM at login, first start of the day, nothing due")
        << earlierRun(nothingDue, yesterday) << QStringList{"/P", "/QNM"} << true;
    QTest::newRow("/P /QNM at login, first start of the day, one due")
        << earlierRun(oneDue, yesterday) << QStringList{"/P", "/QNM"} << false;
    QTest::newRow("no option") << earlierRun(nothingDue, today) << QStringList{} << false;
    // A notice of a later date is something to show.
    QTest::newRow("/QNM, a notice of a later date") << earlierRun([](QDate day) {
        return nothingDue(day) + rec("N" + dateText(day.addDays(2)), "soon" + Sep + "notice=2");
    }, yesterday) << QStringList{"/QNM"} << false;
    QTest::newRow("/QNM, a notice that does not reach today") << earlierRun([](QDate day) {
        return nothingDue(day) + rec("N" + dateText(day.addDays(2)), "soon" + Sep + "notice=1");
    }, yesterday) << QStringList{"/QNM"} << true;
    QTest::newRow("look-alike options") << earlierRun(nothingDue, today) << QStringList{"/QNM:", "-P", "QNM"} << false;
    for (const QString &name : {MessFileName, PrefFileName, JotFileName, SchFileName}) {
        const FilesOn files = earlierRun(nothingDue, today);
        QTest::addRow("%s missing", qPrintable(name)) << FilesOn([=](QDate day) {
            Files f = files(day);
            f.remove(name);
            return f;
        }) << QStringList{"/P", "/QNM"} << false;
        QTest::addRow("%s unreadable (a folder)", qPrintable(name)) << FilesOn([=](QDate day) {
            Files f = files(day);
            f.insert(name, "<folder>");
            return f;
        }) << QStringList{"/P", "/QNM"} << false;
    }
    QTest::newRow("a record in error")
        << earlierRun([](QDate day) { return nothingDue(day) + rec("Mnine", "bad"); }, today) << QStringList{"/QNM"}
        << false;
    QTest::newRow("a record in error after a due one")
        << earlierRun([](QDate day) { return oneDue(day) + rec("Y31/02/2000", "bad"); }, today) << QStringList{"/P"}
        << false;
    QTest::newRow("a bad preferences value") << FilesOn([=](QDate day) {
        Files f = earlierRun(nothingDue, today)(day);
        f[PrefFileName] = linesOf({"FontSize", "big", "PassiveDate", dateText(day)});
        return f;
    }) << QStringList{"/P"} << false;
    QTest::newRow("an empty message file, nothing due") << FilesOn([](QDate) {
        return Files{{MessFileName, ""}, {PrefFileName, ""}, {JotFileName, ""}, {SchFileName, ""}};
    }) << QStringList{"/QNM"} << true;
}

// The real program quits with 0 at once, or takes the normal start, which
// says that it cannot begin without a display. Either way it wrote nothing.
void TestLoginStart::pathsAgree()
{
    QFETCH(FilesOn, files);
    QFETCH(QStringList, args);
    QFETCH(bool, quitsAtOnce);

    Decisions d;
    const QDate today = onOneDay([&](QDate day) { d = decide(files(day), args, day); });
    QVERIFY2(today.isValid(), "the date changed twice while the case ran");
    QVERIFY2(d.setUp, "the files could not be put in place");

    QCOMPARE(d.coreEnds, quitsAtOnce);
    QVERIFY2(d.coreChanged.isEmpty(), qPrintable(d.coreChanged));
    QCOMPARE(d.windowEndsQuietly, quitsAtOnce);
    const ShellResult &r = d.program;
    if (quitsAtOnce) {
        QCOMPARE(r.code, 0); // a crash is -2
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    } else {
        QCOMPARE(r.err, NoDisplay);
        QCOMPARE(r.code, 1);
    }
    QVERIFY2(d.programChanged.isEmpty(), qPrintable(d.programChanged));
}

// As root every file can be read; as a normal user a file of mode 000
// cannot, and the decision leaves it to the normal start's error box.
void TestLoginStart::unreadableFileAsANormalUser()
{
    if (isRoot())
        RUN_IN_CHILD(normalUserPrefix());
    // The decision takes the date as given: any day will do.
    const QDate today = QDate::currentDate();
    QTemporaryDir dir;
    QVERIFY(put(dir.path(), earlierRun(laterOnly, 1)(today)));
    const StartOptions qnm = StartOptions::fromArguments({"/QNM"});
    QVERIFY(loginStartEnds(dir.path(), qnm, QDateTime(today, QTime(8, 30)), britishForms()));
    for (const QString &name : {MessFileName, PrefFileName, JotFileName, SchFileName}) {
        const QString path = QDir(dir.path()).filePath(name);
        QVERIFY(QFile::setPermissions(path, {}));
        QVERIFY2(!loginStartEnds(dir.path(), qnm, QDateTime(today, QTime(8, 30)), britishForms()), qPrintable(name));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

// A lock file, of a running Quillday or a stale one, is the normal start's
// to judge: it tells the user of the running one, or takes the stale one over.
// (Whatever the date, the real program takes the normal start here.)
void TestLoginStart::lockedFolderTakesTheNormalStart()
{
    const QDate today = QDate::currentDate();
    QTemporaryDir dir, config;
    QVERIFY(put(dir.path(), earlierRun(laterOnly, 0)(today)));
    const StartOptions p = StartOptions::fromArguments({"/P"});
    QVERIFY(loginStartEnds(dir.path(), p, QDateTime(today, QTime(8, 30)), britishForms()));
    QVERIFY(QDir().mkpath(QFileInfo(lockFilePath(dir.path())).absolutePath()));
    {
        QLockFile running(lockFilePath(dir.path()));
        QVERIFY(running.tryLock(0));
        QVERIFY(!loginStartEnds(dir.path(), p, QDateTime(today, QTime(8, 30)), britishForms()));
        QCOMPARE(noDisplay(dir.path(), config.path())({"/P"}).err, NoDisplay);
    }
    writeFile(lockFilePath(dir.path()), "99999999\nquillday\nnowhere\n");
    QVERIFY(!loginStartEnds(dir.path(), p, QDateTime(today, QTime(8, 30)), britishForms()));
    QVERIFY(QFile::remove(lockFilePath(dir.path())));
    // An older version's lock in the data folder: the normal start removes it.
    writeFile(QDir(dir.path()).filePath(LockFileName), "99999999\nquillday\nnowhere\n");
    QVERIFY(!loginStartEnds(dir.path(), p, QDateTime(today, QTime(8, 30)), britishForms()));
}

QD_TEST_MAIN(QApplication, TestLoginStart)
#include "tst_loginstart.moc"
