// The core without any window: the start-up sequence's file steps and where
// they stop, PrepExit writing only what was read, the command-line decision,
// and the edits that put the list back when their save fails.
#include "Core.h"
#include "DataFiles.h"
#include "Error.h"
#include "FullDisk.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

// Each test writes data files into a temporary folder, builds a core on that folder, runs startUp
// for a fixed day and compares the lists in memory with the bytes on disk. The files have to be in
// place before startUp, because that is where they are read, or created when missing. The expected
// order is messages, preferences, jotter, schemes, and an error leaves the later steps undone.
// Edits and the quit follow, since what they may write depends on what the start has read.
const QDate Today(2026, 12, 20);
const QDateTime QuitTime(Today, QTime(9, 41, 7));

// QTemporaryDir deletes the directory together with this object, so a Folder must outlive the core
// that works in it. core() just constructs: the caller puts its files first and then calls startUp
// itself.
struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writeFile(path(name), bytes); }
    QByteArray get(const QString &name) const { return readFile(path(name)); }
    Core core() const { return Core(DataPaths{dir.path()}, DateForms()); }
};

// Which of the four files a core has read completely, in quit order.
QString loaded(const Core &c)
{
    QStringList out;
    if (c.messages.loaded())
        out << "messages";
    if (c.prefs.loaded())
        out << "prefs";
    if (c.jotter.loaded())
        out << "jotter";
    if (c.schemes.loaded())
        out << "schemes";
    return out.join(' ');
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data first
// to supply the rows of its namesake. Q_OBJECT in a source file also needs the .moc include at the
// end.
class TestCore : public QObject {
    Q_OBJECT
private slots:
    void startUpStopsAtTheFirstError_data();
    void startUpStopsAtTheFirstError();
    void firstRunCreatesEveryFile();
    void commandLine_data();
    void commandLine();
    void failedSaveLeavesTheListAsTheFileHoldsIt_data();
    void failedSaveLeavesTheListAsTheFileHoldsIt();
    void unreadFileIsNeverWritten();
};

void TestCore::startUpStopsAtTheFirstError_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("due");

    // On 20/12/2026 the daily record and the one dated that day are due and the one for the 21st
    // is not, which gives the 2 in the due column.
    const QByteArray good = rec("D", "tea") + rec("N20/12/2026", "dentist") + rec("N21/12/2026", "later");
    const QByteArray prefs = linesOf({"RunTimes", "4"});
    QTest::newRow("all read") << good << prefs << QString() << "messages prefs jotter schemes" << 2;
    // The record is past the due ones: they are counted, every line is kept.
    QTest::newRow("record in error") << good + rec("Y31/02/2026", "no such day") + rec("D", "after") << prefs
                                     << "'31/02/2026' is not a valid date" << "messages" << 2;
    // The preferences still count as loaded although the value big raised the error; the jotter
    // and the schemes after them do not.
    QTest::newRow("bad preferences value") << good << linesOf({"FontSize", "big", "RunTimes", "4"})
                                           << "'big' is not a valid integer value" << "messages prefs" << 2;
}

void TestCore::startUpStopsAtTheFirstError()
{
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, prefs);
    QFETCH(QString, error);
    QFETCH(QString, loaded);
    QFETCH(int, due);

    Folder f;
    f.put(MessFileName, messages);
    f.put(PrefFileName, prefs);
    Core core = f.core();
    QString raised;
    try {
        QVERIFY(!core.startUp(Today, {}));
    } catch (const QuilldayError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, error);
    QCOMPARE(::loaded(core), loaded);
    QCOMPARE(core.TodMessTot(), due);
    // Turning the list back into bytes must give the whole input, including the record in error
    // and the one after it.
    QCOMPARE(core.messages.AMListI().fileBytes(core.messages.TotMess()), messages);
    // The steps after the error did not run: their files were not even created.
    QCOMPARE(QFile::exists(f.path(JotFileName)), loaded.contains("jotter"));
    QCOMPARE(QFile::exists(f.path(SchFileName)), loaded.contains("schemes"));
}

void TestCore::firstRunCreatesEveryFile()
{
    Folder f;
    Core core = f.core();
    QVERIFY(!core.startUp(Today, {QStringLiteral("/P")}));
    QCOMPARE(f.get(MessFileName), defaultMessageFile());
    QCOMPARE(f.get(PrefFileName), firstRunPrefsFile());
    QCOMPARE(f.get(JotFileName), defaultJotterFile());
    QCOMPARE(f.get(SchFileName), defaultSchemeFile());
    QCOMPARE(core.prefs.RunTimes(), quint16(1));
    QVERIFY(core.prefs.state().jotter);

    core.PrepExit(core.prefs.state(), core.jotter.text(), QuitTime);
    QCOMPARE(f.get(MessFileName), defaultMessageFile());
    // The quit writes the jotter text with a line end after it, so the file is one CR LF longer
    // than the default created at the start.
    QCOMPARE(f.get(JotFileName), defaultJotterFile() + "\r\n");
    QCOMPARE(f.get(SchFileName), defaultSchemeFile());
    // Jotter is a switch and takes one line; the other settings take a name line and a value line.
    // RunTimes is still 1, as the start counted this run and the quit does not count it again.
    QCOMPARE(f.get(PrefFileName), linesOf({"Jotter", "Font", "MS Sans Serif", "FontSize", "8", "FontCol",
                                           "-2147483640", "PageCol", "-2147483643", "FormCol", "-2147483633",
                                           "JotCol", "-2147483643", "RunTimes", "1", "LastLoaded",
                                           "09:41:07 on 20/12/2026", "PassiveDate", "20/12/2026"}));
}

void TestCore::commandLine_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ends");

    const QByteArray none = rec("N01/01/2020", "long gone");
    const QByteArray due = rec("N20/12/2026", "due today");
    QTest::newRow("/QNM, nothing due") << none << QStringList{"/qnm"} << true;
    QTest::newRow("/QNM, one due") << due << QStringList{"/QNM"} << false;
    QTest::newRow("/P, ran today") << due << QStringList{"/P"} << true;
    // The due message keeps /QNM from ending the start, so the decision falls to /p, which ends it
    // because PassiveDate is today.
    QTest::newRow("/P after /QNM that does not apply") << due << QStringList{"/QNM", "/p"} << true;
    // Nothing is due and PassiveDate is today, so a real /QNM or /P would end this start; false
    // shows that none of the three was taken for one.
    QTest::newRow("look-alikes are ignored") << none << QStringList{"/QNM:", "-QNM", "P"} << false;
}

void TestCore::commandLine()
{
    QFETCH(QByteArray, messages);
    QFETCH(QStringList, args);
    QFETCH(bool, ends);
    Folder f;
    f.put(MessFileName, messages);
    const QByteArray prefs = linesOf({"RunTimes", "3", "PassiveDate", "20/12/2026"});
    f.put(PrefFileName, prefs);
    Core core = f.core();
    // The file comparison after this holds for the rows where the start goes on as well: startUp
    // counts the run in memory and leaves an existing preferences file alone.
    QCOMPARE(core.startUp(Today, args), ends);
    // An option that ends the program leaves the run uncounted on disk.
    QCOMPARE(f.get(PrefFileName), prefs);
}

void TestCore::failedSaveLeavesTheListAsTheFileHoldsIt_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("file");
    QTest::newRow("add a message") << "store -1" << MessFileName;
    QTest::newRow("change a message") << "store 1" << MessFileName;
    QTest::newRow("remove a message") << "remove message" << MessFileName;
    QTest::newRow("add a scheme") << "add scheme" << SchFileName;
    QTest::newRow("remove a scheme") << "remove scheme" << SchFileName;
}

void TestCore::failedSaveLeavesTheListAsTheFileHoldsIt()
{
    QFETCH(QString, edit);
    QFETCH(QString, file);
    Folder f;
    // The literal is split because a hex escape takes in as many hex digits as follow: joined, the
    // first letter of "after" would become part of \x1a.
    const QByteArray messages = rec("D", "one") + rec("D", "two") + "\x1a" "after the end";
    f.put(MessFileName, messages);
    Core core = f.core();
    QVERIFY(!core.startUp(Today, {}));
    // Taken after startUp, which creates the scheme file; before it there would be no such file to
    // compare.
    const QByteArray before = f.get(file);
    const QStringList messagesBefore = core.messages.AMListI().toStringList();
    const QStringList schemesBefore = core.schemes.SListI();

    // The same edit has to run twice, once on the full disk and once with room. U+2021 separates
    // the rule from the text; -1 appends a record, while 1 replaces the second one.
    auto run = [&] {
        if (edit == "store -1")
            core.messages.store(-1, QStringLiteral("D\u2021three"));
        else if (edit == "store 1")
            core.messages.store(1, QStringLiteral("D\u2021changed"));
        else if (edit == "remove message")
            core.messages.removeAt(0);
        else if (edit == "add scheme")
            core.schemes.add(QStringLiteral("Mine"), Appearance());
        else
            core.schemes.removeAt(1);
    };
    {
        FullDisk full;
        QVERIFY_THROWS_EXCEPTION(QuilldayError, run());
    }
    QCOMPARE(f.get(file), before);
    QCOMPARE(core.messages.AMListI().toStringList(), messagesBefore);
    QCOMPARE(core.schemes.SListI(), schemesBefore);

    // With room again the same edit saves once, and what followed the
    // Ctrl-Z in the message file stays after it.
    run();
    const QByteArray after = f.get(file);
    QVERIFY(after != before);
    if (file == MessFileName) {
        QCOMPARE(core.messages.AMListI().fileBytes(core.messages.TotMess()), after);
        QVERIFY(after.endsWith("\x1a" "after the end"));
        // There are two records to begin with: adding makes 3, changing leaves 2, removing leaves
        // 1. The three default schemes give 4 or 2 in the same way.
        QCOMPARE(core.messages.TotMess(), edit == "store -1" ? 3 : edit == "store 1" ? 2 : 1);
    } else {
        QCOMPARE(core.schemes.SchCount(), edit == "add scheme" ? 4 : 2);
    }
}

void TestCore::unreadFileIsNeverWritten()
{
    Folder f;
    const QByteArray messages = rec("D", "keep");
    const QByteArray jotter = "stored jotter\r\n";
    f.put(MessFileName, messages);
    f.put(PrefFileName, linesOf({"FontCol", "red"}));
    f.put(JotFileName, jotter);
    Core core = f.core();
    QVERIFY_THROWS_EXCEPTION(QuilldayError, core.startUp(Today, {}));
    QCOMPARE(::loaded(core), QString("messages prefs"));

    // The jotter was never shown, so an edit of it cannot replace the file.
    QVERIFY_THROWS_EXCEPTION(QuilldayError, core.jotter.write(QStringLiteral("typed")));
    // The quit is handed a jotter text all the same and has to drop it, because the jotter was not
    // loaded.
    core.PrepExit(core.prefs.state(), QStringLiteral("typed"), QuitTime);
    QCOMPARE(f.get(MessFileName), messages);
    QCOMPARE(f.get(JotFileName), jotter);
    QVERIFY(!QFile::exists(f.path(SchFileName)));
    // The preferences were read: the quit writes them without the bad line.
    QVERIFY(!f.get(PrefFileName).contains("red"));
    QVERIFY(f.get(PrefFileName).contains("PassiveDate\r\n20/12/2026\r\n"));
}

QD_TEST_MAIN(QCoreApplication, TestCore)
#include "tst_core.moc"
