// The session without any window: the start-up sequence and where it stops,
// what it tells its listeners and in which order, the quit writing only what
// was read, the command-line decision, and the edits that put the list back
// when their save fails.
#include "DataFiles.h"
#include "Session.h"
#include "Error.h"
#include "FullDisk.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using namespace qd::testing;

namespace {

const QDate Today(2026, 12, 20);
const QDateTime QuitTime(Today, QTime(9, 41, 7));

struct Folder {
    QTemporaryDir dir;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writeFile(path(name), bytes); }
    QByteArray get(const QString &name) const { return readFile(path(name)); }
    std::unique_ptr<Session> session() const
    {
        return std::make_unique<Session>(DataPaths{dir.path()}, DateForms());
    }
};

// Which of the four files a session has read completely, in quit order.
QString loaded(const Session &s)
{
    QStringList out;
    if (s.messages().loaded())
        out << "messages";
    if (s.prefs().loaded())
        out << "prefs";
    if (s.jotter().loaded())
        out << "jotter";
    if (s.schemes().loaded())
        out << "schemes";
    return out.join(' ');
}

// What a window would hear, one word a call.
class Recorder : public SessionListener {
public:
    explicit Recorder(Session &session) : m_session(session) { session.addListener(this); }
    ~Recorder() override { m_session.removeListener(this); }

    QStringList calls;
    PrefsState prefs;
    QString jotter;
    QStringList schemes;
    int stored = -1;

    void dateChanged(QDate date) override { calls << "date " + date.toString(Qt::ISODate); }
    void messagesRead(const DayMessages &day) override
    {
        calls << QStringLiteral("messages %1/%2").arg(day.due()).arg(day.total());
    }
    void dayCounted(const DayMessages &day) override
    {
        calls << QStringLiteral("counted %1/%2").arg(day.due()).arg(day.total());
    }
    void prefsRead(const PrefsState &state) override
    {
        prefs = state;
        calls << "prefs";
    }
    void jotterRead(const QString &text) override
    {
        jotter = text;
        calls << "jotter";
    }
    void schemesRead(const QStringList &names) override
    {
        schemes = names;
        calls << QStringLiteral("schemes %1").arg(names.size());
    }
    void appearanceToSpread() override { calls << "spread"; }
    void messageStored(int rawLine) override
    {
        stored = rawLine;
        calls << QStringLiteral("stored %1").arg(rawLine);
    }

private:
    Session &m_session;
};

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void startUpStopsAtTheFirstError_data();
    void startUpStopsAtTheFirstError();
    void listenersHearEachStepInOrder_data();
    void listenersHearEachStepInOrder();
    void firstRunCreatesEveryFile();
    void commandLine_data();
    void commandLine();
    void failedSaveLeavesTheListAsTheFileHoldsIt_data();
    void failedSaveLeavesTheListAsTheFileHoldsIt();
    void unreadFileIsNeverWritten();
};

void TestSession::startUpStopsAtTheFirstError_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("due");

    const QByteArray good = rec("D", "tea") + rec("N20/12/2026", "dentist") + rec("N21/12/2026", "later");
    const QByteArray prefs = linesOf({"RunTimes", "4"});
    QTest::newRow("all read") << good << prefs << QString() << "messages prefs jotter schemes" << 2;
    // The record is past the due ones: they are counted, every line is kept.
    QTest::newRow("record in error") << good + rec("Y31/02/2026", "no such day") + rec("D", "after") << prefs
                                     << "'31/02/2026' is not a valid date" << "messages" << 2;
    QTest::newRow("bad preferences value") << good << linesOf({"FontSize", "big", "RunTimes", "4"})
                                           << "'big' is not a valid integer value" << "messages prefs" << 2;
}

void TestSession::startUpStopsAtTheFirstError()
{
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, prefs);
    QFETCH(QString, error);
    QFETCH(QString, loaded);
    QFETCH(int, due);

    Folder f;
    f.put(MessFileName, messages);
    f.put(PrefFileName, prefs);
    const auto session = f.session();
    QString raised;
    try {
        QVERIFY(!session->startUp(StartOptions(), Today));
    } catch (const QuilldayError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, error);
    QCOMPARE(::loaded(*session), loaded);
    QCOMPARE(session->day().due(), due);
    QCOMPARE(session->messages().lines().fileBytes(session->messages().count()), messages);
    // The steps after the error did not run: their files were not even created.
    QCOMPARE(QFile::exists(f.path(JotFileName)), loaded.contains("jotter"));
    QCOMPARE(QFile::exists(f.path(SchFileName)), loaded.contains("schemes"));
}

void TestSession::listenersHearEachStepInOrder_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("fontSizeRead");

    const QByteArray good = rec("D", "tea") + rec("N20/12/2026", "dentist") + rec("N21/12/2026", "later");
    const QStringList day{"date 2026-12-20", "messages 2/3", "counted 2/3", "messages 2/3"};
    QTest::newRow("all read") << good << linesOf({"FontSize", "12", "RunTimes", "4"})
                              << day + QStringList{"prefs", "jotter", "schemes 3", "spread"} << true;
    // What a failed step left is told before its error: the lines before the
    // record in error, the settings before the bad value.
    QTest::newRow("record in error") << good + rec("Mnine", "no such month") + rec("D", "after") << QByteArray()
                                     << QStringList{"date 2026-12-20", "messages 2/5"} << false;
    QTest::newRow("bad preferences value")
        << good << linesOf({"FontSize", "12", "FontCol", "red"}) << day + QStringList{"prefs"} << true;
}

void TestSession::listenersHearEachStepInOrder()
{
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, prefs);
    QFETCH(QStringList, calls);
    QFETCH(bool, fontSizeRead);

    Folder f;
    f.put(MessFileName, messages);
    if (!prefs.isEmpty())
        f.put(PrefFileName, prefs);
    const auto session = f.session();
    Recorder first(*session), second(*session);
    try {
        session->startUp(StartOptions(), Today);
    } catch (const QuilldayError &) {
    }
    QCOMPARE(first.calls, calls);
    QCOMPARE(second.calls, calls);
    QCOMPARE(first.prefs.look.fontSize, fontSizeRead ? 12 : 8);
    if (calls.contains("jotter")) {
        QCOMPARE(first.jotter.toUtf8(), defaultJotterFile());
        QCOMPARE(first.schemes, (QStringList{"Pastal", "Autumn", "Summer days"}));
    }

    // A message file that cannot be read lists nothing, and says so.
    QVERIFY(QFile::remove(f.path(MessFileName)));
    QVERIFY(QDir(f.dir.path()).mkdir(MessFileName));
    first.calls.clear();
    QVERIFY_THROWS_EXCEPTION(QuilldayError, session->setDate(Today.addDays(1)));
    QCOMPARE(first.calls, (QStringList{"date 2026-12-21", "messages 0/0"}));
    QCOMPARE(session->day().total(), 0);
    QCOMPARE(session->messages().count(), 0);
}

void TestSession::firstRunCreatesEveryFile()
{
    Folder f;
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions::fromArguments({QStringLiteral("/P")}), Today));
    QCOMPARE(f.get(MessFileName), defaultMessageFile());
    QCOMPARE(f.get(PrefFileName), firstRunPrefsFile());
    QCOMPARE(f.get(JotFileName), defaultJotterFile());
    QCOMPARE(f.get(SchFileName), defaultSchemeFile());
    QCOMPARE(session->prefs().runTimes(), quint16(1));
    QVERIFY(session->prefs().state().jotter);

    session->quit(session->prefs().state(), session->jotter().text(), QuitTime);
    QCOMPARE(f.get(MessFileName), defaultMessageFile());
    QCOMPARE(f.get(JotFileName), defaultJotterFile() + "\r\n");
    QCOMPARE(f.get(SchFileName), defaultSchemeFile());
    QCOMPARE(f.get(PrefFileName), linesOf({"Jotter", "Font", "MS Sans Serif", "FontSize", "8", "FontCol",
                                           "-2147483640", "PageCol", "-2147483643", "FormCol", "-2147483633",
                                           "JotCol", "-2147483643", "RunTimes", "1", "LastLoaded",
                                           "09:41:07 on 20/12/2026", "PassiveDate", "20/12/2026"}));
}

void TestSession::commandLine_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ends");

    const QByteArray none = rec("N01/01/2020", "long gone");
    const QByteArray due = rec("N20/12/2026", "due today");
    QTest::newRow("/QNM, nothing due") << none << QStringList{"/qnm"} << true;
    QTest::newRow("/QNM, one due") << due << QStringList{"/QNM"} << false;
    QTest::newRow("/P, ran today") << due << QStringList{"/P"} << true;
    QTest::newRow("/P after /QNM that does not apply") << due << QStringList{"/QNM", "/p"} << true;
    QTest::newRow("look-alikes are ignored") << none << QStringList{"/QNM:", "-QNM", "P"} << false;
}

void TestSession::commandLine()
{
    QFETCH(QByteArray, messages);
    QFETCH(QStringList, args);
    QFETCH(bool, ends);
    Folder f;
    f.put(MessFileName, messages);
    const QByteArray prefs = linesOf({"RunTimes", "3", "PassiveDate", "20/12/2026"});
    f.put(PrefFileName, prefs);
    const auto session = f.session();
    QCOMPARE(session->startUp(StartOptions::fromArguments(args), Today), ends);
    // An option that ends the program leaves the run uncounted on disk.
    QCOMPARE(f.get(PrefFileName), prefs);
}

void TestSession::failedSaveLeavesTheListAsTheFileHoldsIt_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("file");
    QTest::newRow("add a message") << "store -1" << MessFileName;
    QTest::newRow("change a message") << "store 1" << MessFileName;
    QTest::newRow("remove a message") << "remove message" << MessFileName;
    QTest::newRow("add a scheme") << "add scheme" << SchFileName;
    QTest::newRow("remove a scheme") << "remove scheme" << SchFileName;
}

void TestSession::failedSaveLeavesTheListAsTheFileHoldsIt()
{
    QFETCH(QString, edit);
    QFETCH(QString, file);
    Folder f;
    const QByteArray messages = rec("D", "one") + rec("D", "two") + "\x1a" "after the end";
    f.put(MessFileName, messages);
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions(), Today));
    const QByteArray before = f.get(file);
    const QStringList messagesBefore = session->messages().lines().toStringList();
    const QStringList schemesBefore = session->schemes().lines();

    if (edit == "store -1")
        session->beginAdd(Today);
    else if (edit == "store 1")
        QVERIFY(session->beginChange(1));
    const std::optional<int> edited = session->editedLine();
    auto run = [&] {
        if (edit == "store -1")
            session->finishEdit({RuleKind::Daily, Today, QStringLiteral("three")});
        else if (edit == "store 1")
            session->finishEdit({RuleKind::Daily, Today, QStringLiteral("changed")});
        else if (edit == "remove message")
            session->remove(0);
        else if (edit == "add scheme")
            session->addScheme(QStringLiteral("Mine"));
        else
            session->removeScheme(1);
    };
    {
        FullDisk full;
        QVERIFY_THROWS_EXCEPTION(QuilldayError, run());
    }
    QCOMPARE(f.get(file), before);
    QCOMPARE(session->messages().lines().toStringList(), messagesBefore);
    QCOMPARE(session->schemes().lines(), schemesBefore);
    // The edit is still in progress, on the same line: OK can be tried again.
    QCOMPARE(session->editing(), edit.startsWith("store"));
    QCOMPARE(session->editedLine(), edited);

    // With room again the same edit saves once, and what followed the
    // Ctrl-Z in the message file stays after it.
    run();
    const QByteArray after = f.get(file);
    QVERIFY(after != before);
    QVERIFY(!session->editing());
    if (file == MessFileName) {
        QCOMPARE(session->messages().lines().fileBytes(session->messages().count()), after);
        QVERIFY(after.endsWith("\x1a" "after the end"));
        QCOMPARE(session->messages().count(), edit == "store -1" ? 3 : edit == "store 1" ? 2 : 1);
    } else {
        QCOMPARE(session->schemes().count(), edit == "add scheme" ? 4 : 2);
    }
}

void TestSession::unreadFileIsNeverWritten()
{
    Folder f;
    const QByteArray messages = rec("D", "keep");
    const QByteArray jotter = "stored jotter\r\n";
    f.put(MessFileName, messages);
    f.put(PrefFileName, linesOf({"FontCol", "red"}));
    f.put(JotFileName, jotter);
    const auto session = f.session();
    QVERIFY_THROWS_EXCEPTION(QuilldayError, session->startUp(StartOptions(), Today));
    QCOMPARE(::loaded(*session), QString("messages prefs"));

    // The jotter was never shown, so an edit of it cannot replace the file.
    QVERIFY_THROWS_EXCEPTION(QuilldayError, session->jotter().write(QStringLiteral("typed")));
    session->quit(session->prefs().state(), QStringLiteral("typed"), QuitTime);
    QCOMPARE(f.get(MessFileName), messages);
    QCOMPARE(f.get(JotFileName), jotter);
    QVERIFY(!QFile::exists(f.path(SchFileName)));
    // The preferences were read: the quit writes them without the bad line.
    QVERIFY(!f.get(PrefFileName).contains("red"));
    QVERIFY(f.get(PrefFileName).contains("PassiveDate\r\n20/12/2026\r\n"));
}

QD_TEST_MAIN(QCoreApplication, TestSession)
#include "tst_session.moc"
