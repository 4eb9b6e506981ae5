// SPDX-License-Identifier: GPL-3.0-or-later
// A start-up that fails part way: a stored value that does not convert, or a
// data file that cannot be read. The error box shows, the window opens all
// the same, and the quit writes back only the files that were read; every
// other file stays byte for byte as it was.
#include "AppFixture.h"
#include "Constants.h"
#include "DataFiles.h"
#include "Isolation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace qd;
using namespace qd::testing;

namespace {


// A full set of files from an earlier run. Nothing is due on the fixture's
// date, so a /QNM that is examined would end the program.
struct GoodFiles {
    QByteArray messages = rec("N01/01/2020", "long gone") + rec("W", "no weekday");
    QByteArray prefs = "Clock\r\nFont\r\nArial\r\nRunTimes\r\n41\r\nPassiveDate\r\n19/12/2026\r\n";
    QByteArray jotter = "first note\r\nsecond note\r\n";
    QByteArray schemes = sepBytes("Mine|Arial|9|0|1|2|3") + "\r\n";
};

const QStringList Order = {MessFileName, PrefFileName, JotFileName, SchFileName};

void putAll(const QString &folder, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(QDir(folder).filePath(it.key()));
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            qFatal("cannot write test file");
    }
}

QMap<QString, QByteArray> goodSet()
{
    const GoodFiles g;
    return {{MessFileName, g.messages}, {PrefFileName, g.prefs}, {JotFileName, g.jotter}, {SchFileName, g.schemes}};
}

// The lines of a preferences file as flags and key/value pairs.
struct Prefs {
    QStringList flags;
    QMap<QString, QString> values;
};
Prefs parsePrefs(const QByteArray &bytes)
{
    static const QStringList flags = {"Clock", "Jotter", "CalOn"};
    Prefs p;
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (flags.contains(lines[i]))
            p.flags << lines[i];
        else if (!lines[i].isEmpty() && i + 1 < lines.size())
            p.values.insert(lines[i], lines[i + 1]), ++i;
    }
    return p;
}

// What the quit must leave of the files read before the failing one: the
// message and scheme files as they were (their lines all end in CR LF), the
// preferences rewritten with this run counted, the jotter with its one
// trailing empty line.
void checkLoadedWrittenBack(const QString &folder, const QStringList &loaded, bool prefsReadWhole)
{
    const GoodFiles g;
    if (loaded.contains(MessFileName))
        QCOMPARE(readFile(QDir(folder).filePath(MessFileName)), g.messages);
    if (loaded.contains(SchFileName))
        QCOMPARE(readFile(QDir(folder).filePath(SchFileName)), g.schemes);
    if (loaded.contains(JotFileName))
        QCOMPARE(readFile(QDir(folder).filePath(JotFileName)), g.jotter + "\r\n");
    if (loaded.contains(PrefFileName) && prefsReadWhole) {
        const Prefs p = parsePrefs(readFile(QDir(folder).filePath(PrefFileName)));
        QCOMPARE(p.flags, QStringList{"Clock"});
        QCOMPARE(p.values.value("Font"), QStringLiteral("Arial"));
        QCOMPARE(p.values.value("RunTimes"), QStringLiteral("42"));
        QCOMPARE(p.values.value("LastLoaded"), QStringLiteral("09:41:07 on 20/12/2026"));
        QCOMPARE(p.values.value("PassiveDate"), QStringLiteral("20/12/2026"));
    }
}

void checkUnloadedUntouched(const FolderSnapshot &before, const FolderSnapshot &after, const QStringList &loaded)
{
    for (const QString &name : Order) {
        if (!loaded.contains(name))
            QVERIFY2(after.hash(name) == before.hash(name), qPrintable(name + " was written though it was not read"));
    }
    QCOMPARE(after.names(), before.names()); // nothing created, nothing left behind
}

// The program on the folder: starts (with /QNM, which must not be examined
// after a failed step), shows exactly the one error, quits by Escape.
void startFailQuit(const QString &folder, const QString &error)
{
    AppFixture fx;
    fx.useFolder(folder);
    MainWindow &mf = fx.start({QStringLiteral("/QNM")});
    QVERIFY2(!fx.endedAtStart(), "the command line ran after a failed step");
    QCOMPARE(fx.prompter.errors(), QStringList{error});
    mf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mf));
    fx.prompter.clear();
    QTest::keyClick(control<QTabWidget>(mf, "Page"), Qt::Key_Escape);
    QCOMPARE(fx.prompter.errors(), QStringList{});
    QCOMPARE(fx.processEnds(), 1);
}

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString readError(const QString &folder, const QString &name, const QString &reason)
{
    return QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(QDir(folder).filePath(name)), reason);
}

QString readError(const QString &folder, const QString &name, int err)
{
    return readError(folder, name, systemText(err));
}

// A FIFO would wait for a writer for ever and /dev/zero never ends: the run
// that reads them is bounded in memory (and by runChild in time), so that it
// fails instead.
const QStringList Bounded = {"prlimit", "--as=4000000000"};

const char *FolderVar = "QUILLDAY_TEST_FOLDER";

} // namespace

// Runs the current case again under prefix, handing it the data folder.
#define RUN_CHILD_ON_FOLDER(prefix, folder)                                                         \
    do {                                                                                           \
        QString fn_ = QString::fromLatin1(QTest::currentTestFunction());                           \
        if (QTest::currentDataTag())                                                               \
            fn_ += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());                  \
        QProcessEnvironment env_;                                                                  \
        env_.insert(QString::fromLatin1(FolderVar), folder);                                       \
        QByteArray out_;                                                                           \
        switch (runChild(prefix, fn_, out_, env_)) {                                               \
        case Child::Unavailable: QD_CANNOT_RUN("cannot be arranged here: " + out_);                \
        case Child::Skipped: QD_CANNOT_RUN(out_);                                                  \
        case Child::Failed: QFAIL(out_.constData());                                               \
        case Child::Passed: break;                                                                 \
        }                                                                                          \
    } while (false)

class TestPartialStart : public QObject {
    Q_OBJECT
private slots:
    void badStoredValue_data();
    void badStoredValue();
    void unreadableFile_data();
    void unreadableFile();
    void missingFilesAfterTheFailureStayMissing();
};

void TestPartialStart::badStoredValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("loaded");
    // The preferences as the quit must write them: flags and some values.
    QTest::addColumn<QStringList>("prefFlags");
    QTest::addColumn<QString>("prefRunTimes");

    const QStringList mOnly{MessFileName};
    const QStringList mp{MessFileName, PrefFileName};
    QTest::newRow("month that is no number") << MessFileName
        << rec("N01/01/2020", "before") + rec("Mnine", "bad") + rec("D", "after") << "'nine' is not a valid integer value"
        << mOnly << QStringList{} << QString();
    QTest::newRow("month left empty, first line") << MessFileName << rec("M", "bad") + rec("D", "after")
        << "'' is not a valid integer value" << mOnly << QStringList{} << QString();
    QTest::newRow("yearly date that is no date, last line") << MessFileName
        << rec("N01/01/2020", "before") + rec("Y31/02/2026", "bad") << "'31/02/2026' is not a valid date" << mOnly
        << QStringList{} << QString();
    // The settings before the bad value stay, those after it are not read;
    // the quit writes the whole file from what was applied.
    QTest::newRow("font size that is no number") << PrefFileName
        << QByteArray("Clock\r\nRunTimes\r\n41\r\nFontSize\r\nbig\r\nJotter\r\n") << "'big' is not a valid integer value"
        << mp << QStringList{"Clock"} << "42";
    QTest::newRow("run counter with a blank after it") << PrefFileName
        << QByteArray("Jotter\r\nRunTimes\r\n41 \r\nClock\r\n") << "'41 ' is not a valid integer value" << mp
        << QStringList{"Jotter"} << "0";
    QTest::newRow("colour key on the last line") << PrefFileName << QByteArray("Clock\r\nRunTimes\r\n7\r\nJotCol")
        << "'' is not a valid integer value" << mp << QStringList{"Clock"} << "8";
}

void TestPartialStart::badStoredValue()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, prefFlags);
    QFETCH(QString, prefRunTimes);

    QTemporaryDir dir;
    QMap<QString, QByteArray> files = goodSet();
    files[name] = bytes;
    putAll(dir.path(), files);
    const FolderSnapshot before = FolderSnapshot::take(dir.path());

    startFailQuit(dir.path(), error);
    if (QTest::currentTestFailed())
        return;

    const FolderSnapshot after = FolderSnapshot::take(dir.path());
    checkUnloadedUntouched(before, after, loaded);
    if (name == MessFileName) {
        // Every line survives, also those past the bad record.
        QCOMPARE(readFile(QDir(dir.path()).filePath(MessFileName)), bytes);
    } else {
        checkLoadedWrittenBack(dir.path(), {MessFileName}, false);
        const Prefs p = parsePrefs(readFile(QDir(dir.path()).filePath(PrefFileName)));
        QCOMPARE(p.flags, prefFlags);
        QCOMPARE(p.values.value("RunTimes"), prefRunTimes);
        QCOMPARE(p.values.value("PassiveDate"), QStringLiteral("20/12/2026"));
    }
}

void TestPartialStart::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    // eio, eacces (both injected), denied (a real mode 000); fifo, device (a
    // link to /dev/zero): no regular file.
    QTest::addColumn<QString>("how");

    for (const QString &name : Order) {
        for (const char *how : {"eio", "eacces", "denied", "fifo", "device"})
            QTest::newRow(qPrintable(name + " " + how)) << name << QString::fromLatin1(how);
    }
}

void TestPartialStart::unreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QString, how);
    const bool special = how == "fifo" || how == "device";
    auto expected = [&](const QString &folder) {
        return special ? readError(folder, name, QStringLiteral("it is not a regular file"))
                       : readError(folder, name, how == "eio" ? EIO : EACCES);
    };

    if (isChild()) {
        const QString folder = qEnvironmentVariable(FolderVar);
        QVERIFY(!folder.isEmpty());
        startFailQuit(folder, expected(folder));
        return;
    }

    QTemporaryDir dir;
    putAll(dir.path(), goodSet());
    const QString target = QDir(dir.path()).filePath(name);
    const QByteArray target8 = QFile::encodeName(target);
    if (special) {
        QVERIFY(QFile::remove(target));
        QVERIFY(how == "fifo" ? ::mkfifo(target8.constData(), 0644) == 0 : ::symlink("/dev/zero", target8.constData()) == 0);
    }
    const FolderSnapshot before = FolderSnapshot::take(dir.path());

    if (special) {
        RUN_CHILD_ON_FOLDER(Bounded, dir.path());
    } else if (how == "denied") {
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0) == 0);
        if (isRoot()) {
            // Root reads anything: the program runs as a normal user that
            // owns the folder and its files.
            QStringList paths{dir.path()};
            for (const QString &file : QDir(dir.path()).entryList(QDir::Files))
                paths << QDir(dir.path()).filePath(file);
            for (const QString &path : paths)
                QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0); // the user of normalUserPrefix()
            RUN_CHILD_ON_FOLDER(normalUserPrefix(), dir.path());
        } else {
            startFailQuit(dir.path(), expected(dir.path()));
        }
        ::chmod(QFile::encodeName(target).constData(), 0644);
    } else {
        // The error goes to this one file's reads or opens only; the saves
        // go through a temporary file of another name.
        const QString inject = how == "eio" ? QStringLiteral("inject=read:error=EIO")
                                            : QStringLiteral("inject=openat:error=EACCES");
        RUN_CHILD_ON_FOLDER((QStringList{"strace", "-f", "-o", "/dev/null", "-P", target, "-e", inject}), dir.path());
    }
    if (QTest::currentTestFailed())
        return;

    const QStringList loaded = Order.mid(0, Order.indexOf(name));
    const FolderSnapshot after = FolderSnapshot::take(dir.path());
    checkUnloadedUntouched(before, after, loaded);
    checkLoadedWrittenBack(dir.path(), loaded, true);
}

// The readers after the failed step never ran, so they created nothing;
// the quit must not create those files either.
void TestPartialStart::missingFilesAfterTheFailureStayMissing()
{
    QTemporaryDir dir;
    const QByteArray messages = rec("D", "due") + rec("M0x", "bad") + rec("D", "kept");
    putAll(dir.path(), {{MessFileName, messages}});
    startFailQuit(dir.path(), "'0x' is not a valid integer value");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{MessFileName});
    QCOMPARE(readFile(QDir(dir.path()).filePath(MessFileName)), messages);
}

QD_TEST_MAIN(QApplication, TestPartialStart)
#include "tst_partialstart.moc"
