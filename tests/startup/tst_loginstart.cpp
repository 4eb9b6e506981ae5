// The login start decided before any widget exists: for every case the
// decision with the files alone (the core), the whole start-up through the
// window, and the real program started with no display at all must agree.
// Quitting early is right exactly when the window's start-up ends by an
// option having shown no box and changed no file; then the program exits 0
// without a display. Otherwise it takes the normal start, which without a
// display says so in one line and exits 1.
#include "AppFixture.h"
#include "DataFiles.h"
#include "Isolation.h"
#include "LoginStart.h"
#include "ShellRun.h"

#include <QDir>
#include <QLockFile>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

using Files = QMap<QString, QByteArray>;

// The real clock: the program started as a process reads it.
const QDate Today = QDate::currentDate();
QByteArray dateText(QDate d) { return d.toString(QStringLiteral("dd/MM/yyyy")).toLatin1(); }

Files earlierRun(const QByteArray &messages, QDate lastQuit)
{
    return {{MessFileName, messages},
            {PrefFileName, linesOf({"Clock", "Jotter", "RunTimes", "7", "LastLoaded", "08:00:00 on x", "PassiveDate",
                                    dateText(lastQuit)})},
            {JotFileName, "notes\r\n"},
            {SchFileName, defaultSchemeFile()}};
}

void put(const QString &dir, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.value() == "<folder>")
            QVERIFY(QDir(dir).mkdir(it.key()));
        else
            writeFile(QDir(dir).filePath(it.key()), it.value());
    }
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

} // namespace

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
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("quitsAtOnce");

    const QDate yesterday = Today.addDays(-1);
    const QByteArray nothingDue = rec("N" + dateText(Today.addDays(3)), "later") + rec("M" + QByteArray::number(Today.addMonths(1).month()), "next month");
    const QByteArray oneDue = nothingDue + rec("N" + dateText(Today), "due today");

    QTest::newRow("/QNM, nothing due") << earlierRun(nothingDue, yesterday) << QStringList{"/QNM"} << true;
    QTest::newRow("/qnm in small letters, among others") << earlierRun(nothingDue, yesterday)
                                                         << QStringList{"-x", "/qnm", "whatever"} << true;
    QTest::newRow("/QNM, one message due") << earlierRun(oneDue, yesterday) << QStringList{"/QNM"} << false;
    QTest::newRow("/P, last quit today") << earlierRun(oneDue, Today) << QStringList{"/P"} << true;
    QTest::newRow("/P, last quit yesterday") << earlierRun(nothingDue, yesterday) << QStringList{"/P"} << false;
    QTest::newRow("/P /QNM at login, first start of the day, nothing due")
        << earlierRun(nothingDue, yesterday) << QStringList{"/P", "/QNM"} << true;
    QTest::newRow("/P /QNM at login, first start of the day, one due")
        << earlierRun(oneDue, yesterday) << QStringList{"/P", "/QNM"} << false;
    QTest::newRow("no option") << earlierRun(nothingDue, Today) << QStringList{} << false;
    QTest::newRow("look-alike options") << earlierRun(nothingDue, Today) << QStringList{"/QNM:", "-P", "QNM"} << false;
    for (const QString &name : {MessFileName, PrefFileName, JotFileName, SchFileName}) {
        Files files = earlierRun(nothingDue, Today);
        files.remove(name);
        QTest::addRow("%s missing", qPrintable(name)) << files << QStringList{"/P", "/QNM"} << false;
        files.insert(name, "<folder>");
        QTest::addRow("%s unreadable (a folder)", qPrintable(name)) << files << QStringList{"/P", "/QNM"} << false;
    }
    QTest::newRow("a record in error") << earlierRun(nothingDue + rec("Mnine", "bad"), Today)
                                       << QStringList{"/QNM"} << false;
    QTest::newRow("a record in error after a due one")
        << earlierRun(oneDue + rec("Y31/02/2000", "bad"), Today) << QStringList{"/P"} << false;
    Files badValue = earlierRun(nothingDue, Today);
    badValue[PrefFileName] = linesOf({"FontSize", "big", "PassiveDate", dateText(Today)});
    QTest::newRow("a bad preferences value") << badValue << QStringList{"/P"} << false;
    QTest::newRow("an empty message file, nothing due") << Files{{MessFileName, ""}, {PrefFileName, ""}, {JotFileName, ""}, {SchFileName, ""}}
                                                        << QStringList{"/QNM"} << true;
}

void TestLoginStart::pathsAgree()
{
    QFETCH(Files, files);
    QFETCH(QStringList, args);
    QFETCH(bool, quitsAtOnce);

    // The decision, with the core alone.
    QTemporaryDir decided;
    put(decided.path(), files);
    const FolderSnapshot before = FolderSnapshot::take(decided.path());
    const DateForms forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(loginStartEnds(decided.path(), args, QDateTime(Today, QTime(8, 30)), forms), quitsAtOnce);
    QCOMPARE(FolderSnapshot::take(decided.path()), before);

    // The whole start-up through the window: it ends by an option with no
    // box and no file changed exactly in the cases the decision quits.
    AppFixture fx;
    put(fx.folder(), files);
    fx.clock.set(QDateTime(Today, QTime(8, 30)));
    TMF &mf = fx.start(args);
    const bool quietEnd = mf.endedAtStart() && fx.prompter.shown.empty()
                          && FolderSnapshot::take(fx.folder()) == before;
    QCOMPARE(quietEnd, quitsAtOnce);
    fx.stop();

    // The real program with no display: it quits with 0 at once, or takes the
    // normal start, which says that it cannot begin without a display. Either
    // way it wrote nothing.
    QTemporaryDir real, config;
    put(real.path(), files);
    const ShellResult r = noDisplay(real.path(), config.path())(args);
    if (quitsAtOnce) {
        QCOMPARE(r.code, 0); // a crash is -2
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    } else {
        QCOMPARE(r.err, NoDisplay);
        QCOMPARE(r.code, 1);
    }
    QCOMPARE(FolderSnapshot::take(real.path()), before);
}

// As root every file can be read; as a normal user a file of mode 000
// cannot, and the decision leaves it to the normal start's error box.
void TestLoginStart::unreadableFileAsANormalUser()
{
    if (isRoot())
        RUN_IN_CHILD(normalUserPrefix());
    QTemporaryDir dir;
    const QDate yesterday = Today.addDays(-1);
    put(dir.path(), earlierRun(rec("N" + dateText(Today.addDays(3)), "later"), yesterday));
    const DateForms forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QVERIFY(loginStartEnds(dir.path(), {"/QNM"}, QDateTime(Today, QTime(8, 30)), forms));
    for (const QString &name : {MessFileName, PrefFileName, JotFileName, SchFileName}) {
        const QString path = QDir(dir.path()).filePath(name);
        QVERIFY(QFile::setPermissions(path, {}));
        QVERIFY2(!loginStartEnds(dir.path(), {"/QNM"}, QDateTime(Today, QTime(8, 30)), forms), qPrintable(name));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

// A lock file, of a running Quillday or a stale one, is the normal start's
// to judge: it tells the user of the running one, or takes the stale one over.
void TestLoginStart::lockedFolderTakesTheNormalStart()
{
    QTemporaryDir dir, config;
    put(dir.path(), earlierRun(rec("N" + dateText(Today.addDays(3)), "later"), Today));
    const DateForms forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QVERIFY(loginStartEnds(dir.path(), {"/P"}, QDateTime(Today, QTime(8, 30)), forms));
    {
        QLockFile running(QDir(dir.path()).filePath(LockFileName));
        QVERIFY(running.tryLock(0));
        QVERIFY(!loginStartEnds(dir.path(), {"/P"}, QDateTime(Today, QTime(8, 30)), forms));
        QCOMPARE(noDisplay(dir.path(), config.path())({"/P"}).err, NoDisplay);
    }
    writeFile(QDir(dir.path()).filePath(LockFileName), "99999999\nquillday\nnowhere\n");
    QVERIFY(!loginStartEnds(dir.path(), {"/P"}, QDateTime(Today, QTime(8, 30)), forms));
}

QD_TEST_MAIN(QApplication, TestLoginStart)
#include "tst_loginstart.moc"
