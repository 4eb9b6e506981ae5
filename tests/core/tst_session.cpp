// SPDX-License-Identifier: GPL-3.0-or-later
// The session without any window: the start-up sequence and where it stops,
// what it tells its listeners and in which order, the quit writing only what
// was read, the command-line decision, the edit in progress (what Add and
// Change open on, what OK stores or refuses, Remove's question), and the
// edits that put the list back when their save fails.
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

// Runs a Session on temporary folders and looks at it from three sides: its state in memory, the
// bytes in the folder and the calls its listeners receive. A test writes the files, creates the
// session and calls startUp for a fixed day; edits and the quit come after that. An edit opens
// with beginAdd or beginChange, may be checked with refusal, and ends with finishEdit or
// cancelEdit; a failed finishEdit leaves it open. The metatype declarations let table rows carry
// the kinds and optional values as columns.
Q_DECLARE_METATYPE(qd::RuleKind)
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

const QDate Today(2026, 12, 20);
// The time is fixed so that the quit's two stamps can be compared exactly: LastLoaded becomes
// 09:41:07 on 20/12/2026 and PassiveDate 20/12/2026.
const QDateTime QuitTime(Today, QTime(9, 41, 7));

struct Folder : TestFolder {
    // The session keeps working on the folder, so the Folder must outlive it: declared first in
    // each test, it is destroyed last. startUp is left to the caller, which has to put its files
    // before that.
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
    // Registers on construction and leaves on destruction, so it hears nothing from before it was
    // created and must be gone before the session is. The tests get this by declaring it after the
    // session.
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
        // Due and total go into one entry: 2/3 means two messages due out of three lines. The
        // numbers are taken during the call, as the day can change later.
        calls << QStringLiteral("messages %1/%2").arg(day.due()).arg(day.total());
    }
    void dayCounted(const DayMessages &day) override
    {
        calls << QStringLiteral("counted %1/%2").arg(day.due()).arg(day.total());
    }
    void prefsRead(const PrefsState &state) override
    {
        // A copy, so that a test can look at the settings after the call. Until the call comes,
        // prefs holds the defaults.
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

// The slots run in this order, each with its own folder and session, so none depends on what
// another left behind. The _data slots supply the rows for the slot of the same name.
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
    void addStoresTheRecordForTheChoices_data();
    void addStoresTheRecordForTheChoices();
    void changeOpensOnTheRecordAndStoresInItsPlace_data();
    void changeOpensOnTheRecordAndStoresInItsPlace();
    void refusedChoicesChangeNothing_data();
    void refusedChoicesChangeNothing();
    void removeAsksWithTheTextAsStored();
};

void TestSession::startUpStopsAtTheFirstError_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("due");

    // The daily record and the one for 20/12/2026 are due, the one for the 21st is not, hence 2 in
    // the due column.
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
        // A true result would mean that the program should end. When nothing is thrown, raised
        // stays empty and matches the empty error column of the first row.
        QVERIFY(!session->startUp(StartOptions(), Today));
    } catch (const QuilldayError &e) {
        raised = e.text();
    }
    QCOMPARE(raised, error);
    // The fetched variable loaded hides the function of that name, hence the leading colons.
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
    // The list is told again after the count, so a listener gets messages twice with the same
    // numbers in one start.
    const QStringList day{"date 2026-12-20", "messages 2/3", "counted 2/3", "messages 2/3"};
    QTest::newRow("all read") << good << linesOf({"FontSize", "12", "RunTimes", "4"})
                              << day + QStringList{"prefs", "jotter", "schemes 3", "spread"} << true;
    // What a failed step left is told before its error: the lines before the
    // record in error, the settings before the bad value.
    QTest::newRow("record in error") << good + rec("Mnine", "no such month") + rec("D", "after") << QByteArray()
                                     << QStringList{"date 2026-12-20", "messages 2/5"} << false;
    // FontSize comes before the bad FontCol, so listeners are told of a size of 12 although the
    // step then fails; nothing follows prefs.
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
    // Two listeners, to show that both get the full sequence and not just the first one
    // registered.
    Recorder first(*session), second(*session);
    try {
        // The result and the error are both ignored: some rows are meant to fail, and the test
        // compares the calls made up to that point.
        session->startUp(StartOptions(), Today);
    } catch (const QuilldayError &) {
    }
    QCOMPARE(first.calls, calls);
    QCOMPARE(second.calls, calls);
    // 8 is the size a Recorder starts with, so it remains where the start stopped before the
    // preferences.
    QCOMPARE(first.prefs.look.fontSize, fontSizeRead ? 12 : 8);
    if (calls.contains("jotter")) {
        QCOMPARE(first.jotter.toUtf8(), defaultJotterFile());
        QCOMPARE(first.schemes, (QStringList{"Pastal", "Autumn", "Summer days"}));
    }

    // A message file that cannot be read lists nothing, and says so.
    QVERIFY(QFile::remove(f.path(MessFileName)));
    // A directory with the message file's name exists but cannot be read as a file, so the read
    // has to fail.
    QVERIFY(QDir(f.dir.path()).mkdir(MessFileName));
    first.calls.clear();
    QVERIFY_THROWS_EXCEPTION(QuilldayError, session->setDate(Today.addDays(1)));
    // The date is told before the read is tried, and the empty list before the exception leaves
    // setDate. The old messages are dropped, not kept under the new date.
    QCOMPARE(first.calls, (QStringList{"date 2026-12-21", "messages 0/0"}));
    QCOMPARE(session->day().total(), 0);
    QCOMPARE(session->messages().count(), 0);
}

void TestSession::firstRunCreatesEveryFile()
{
    Folder f;
    const auto session = f.session();
    // The folder is empty, so no earlier run is on record and /P does not end this start.
    QVERIFY(!session->startUp(StartOptions::fromArguments({QStringLiteral("/P")}), Today));
    QCOMPARE(f.get(MessFileName), defaultMessageFile());
    QCOMPARE(f.get(PrefFileName), firstRunPrefsFile());
    QCOMPARE(f.get(JotFileName), defaultJotterFile());
    QCOMPARE(f.get(SchFileName), defaultSchemeFile());
    QCOMPARE(session->prefs().runTimes(), quint16(1));
    QVERIFY(session->prefs().state().jotter);

    session->quit(session->prefs().state(), session->jotter().text(), QuitTime);
    QCOMPARE(f.get(MessFileName), defaultMessageFile());
    // The quit puts a line end after the jotter text, so the file is one CR LF longer than the
    // default the start created.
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
    // One message is due, so /QNM lets the start go on; /p is still looked at and ends it, because
    // PassiveDate is today.
    QTest::newRow("/P after /QNM that does not apply") << due << QStringList{"/QNM", "/p"} << true;
    QTest::newRow("look-alikes are ignored") << none << QStringList{"/QNM:", "-QNM", "P"} << false;
    // A notice of a later date is something to show.
    QTest::newRow("/QNM, a notice of a later date")
        << none + rec("N22/12/2026", "soon" + Sep + "notice=2") << QStringList{"/QNM"} << false;
    // The notice for the 22nd begins two days earlier with notice=2, which is today, and one day
    // earlier with notice=1, which is tomorrow. So /QNM ends the start in this row but not in the
    // one above.
    QTest::newRow("/QNM, a notice that does not reach today")
        << none + rec("N22/12/2026", "soon" + Sep + "notice=1") << QStringList{"/QNM"} << true;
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
    // Two literals, because \x1a would take in the following letter a as another hex digit if they
    // were joined.
    const QByteArray messages = rec("D", "one") + rec("D", "two") + "\x1a" "after the end";
    f.put(MessFileName, messages);
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions(), Today));
    const QByteArray before = f.get(file);
    const QStringList messagesBefore = session->messages().lines().toStringList();
    const QStringList schemesBefore = session->schemes().lines();

    // The edit is opened outside run, since a failed finishEdit leaves it open and the second run
    // must finish this same edit.
    if (edit == "store -1")
        session->beginAdd(Today);
    else if (edit == "store 1")
        QVERIFY(session->beginChange(1));
    // Empty for a new message and for the rows that open no edit, 1 for the change.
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
        // From two records, adding gives 3, changing keeps 2 and removing leaves 1. The start
        // created three default schemes, so that list ends at 4 or 2.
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
    // The value red does not convert, so the start stops in the preferences and does not get to
    // the jotter file, which exists and has text of its own.
    f.put(PrefFileName, linesOf({"FontCol", "red"}));
    f.put(JotFileName, jotter);
    const auto session = f.session();
    QVERIFY_THROWS_EXCEPTION(QuilldayError, session->startUp(StartOptions(), Today));
    QCOMPARE(::loaded(*session), QString("messages prefs"));

    // The jotter was never shown, so an edit of it cannot replace the file.
    QVERIFY_THROWS_EXCEPTION(QuilldayError, session->jotter().write(QStringLiteral("typed"), QuitTime));
    // The quit gets a jotter text like any other quit, but has to leave it out because the jotter
    // was not loaded.
    session->quit(session->prefs().state(), QStringLiteral("typed"), QuitTime);
    QCOMPARE(f.get(MessFileName), messages);
    QCOMPARE(f.get(JotFileName), jotter);
    QVERIFY(!QFile::exists(f.path(SchFileName)));
    // The preferences were read: the quit writes them without the bad line.
    QVERIFY(!f.get(PrefFileName).contains("red"));
    QVERIFY(f.get(PrefFileName).contains("PassiveDate\r\n20/12/2026\r\n"));
}

void TestSession::addStoresTheRecordForTheChoices_data()
{
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<int>("due"); // then today, Sunday 20 December 2026
    // The dialog's date is 31 January 2028, a Monday.
    QTest::newRow("None") << RuleKind::Once << "Pay rent" << QByteArray("N31/01/2028") << 1;
    QTest::newRow("Daily") << RuleKind::Daily << "Pay rent" << QByteArray("D") << 2;
    // Of 31/01/2028 the weekday alone goes into the rule, and today is a Sunday, so the new
    // message is not due and the count stays at the one daily record.
    QTest::newRow("Weekly") << RuleKind::Weekly << "Pay rent" << QByteArray("WMon") << 1;
    QTest::newRow("Monthly") << RuleKind::Monthly << "Pay rent" << QByteArray("M1") << 1;
    QTest::newRow("Yearly") << RuleKind::Yearly << "Pay rent" << QByteArray("Y31/01/2028") << 1;
    // Spaces are text enough: unlike an empty text they are accepted and stored as typed.
    QTest::newRow("spaces only") << RuleKind::Daily << "   " << QByteArray("D") << 2;
}

// Add opens on today with nothing typed; OK appends the record for the
// choices, ends the edit and reads the day again.
void TestSession::addStoresTheRecordForTheChoices()
{
    QFETCH(RuleKind, kind);
    QFETCH(QString, text);
    QFETCH(QByteArray, rule);
    QFETCH(int, due);
    Folder f;
    f.put(MessFileName, rec("D", "first"));
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions(), Today));
    Recorder heard(*session);

    const DialogFill fill = session->beginAdd(Today);
    QCOMPARE(fill.kind, RuleKind::Once);
    QCOMPARE(fill.date, std::optional<QDate>(Today));
    QCOMPARE(fill.text, QString());
    QVERIFY(session->editing());
    // editing() is what tells a new message from no edit at all, as both have no edited line.
    QCOMPARE(session->editedLine(), std::nullopt);
    QCOMPARE(session->refusal({kind, QDate(2028, 1, 31), text}), std::nullopt);
    // The result is the raw line of the new record: 1, after the record already in the file at 0.
    QCOMPARE(session->finishEdit({kind, QDate(2028, 1, 31), text}), 1);

    QCOMPARE(f.get(MessFileName), rec("D", "first") + rec(rule, text.toLatin1()));
    QCOMPARE(session->messages().count(), 2);
    QVERIFY(!session->editing());
    QCOMPARE(session->editedLine(), std::nullopt);
    // heard was created after startUp, so these are the calls of the edit alone. stored comes
    // last, when the list already holds the new line.
    QCOMPARE(heard.calls, (QStringList{QStringLiteral("messages %1/2").arg(due), QStringLiteral("counted %1/2").arg(due),
                                       "stored 1"}));
}

void TestSession::changeOpensOnTheRecordAndStoresInItsPlace_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<std::optional<QDate>>("date");
    QTest::addColumn<std::optional<int>>("month");
    QTest::addColumn<QDate>("shown"); // the dialog's date when OK is pressed
    QTest::addColumn<QByteArray>("stored");
    // Today is Saturday 10 April 2027; the calendar stays there unless the
    // record moves it.
    const std::optional<QDate> none;
    const std::optional<int> noMonth;
    // The small letter is read as the same kind, and the record is written back with a capital.
    QTest::newRow("N, small letter") << QByteArray("n31/05/2027") << RuleKind::Once
                                     << std::optional<QDate>(QDate(2027, 5, 31)) << noMonth << QDate(2027, 5, 31)
                                     << QByteArray("N31/05/2027");
    QTest::newRow("D") << QByteArray("D") << RuleKind::Daily << none << noMonth << QDate(2027, 4, 10) << QByteArray("D");
    // A weekly record holds no date, so the dialog stays on today, a Saturday, and pressing OK
    // there turns WMon into WSat.
    QTest::newRow("W") << QByteArray("WMon") << RuleKind::Weekly << none << noMonth << QDate(2027, 4, 10)
                       << QByteArray("WSat");
    QTest::newRow("M") << QByteArray("M5") << RuleKind::Monthly << none << std::optional<int>(5) << QDate(2027, 5, 10)
                       << QByteArray("M5");
    // 13 is passed on as read but does not move the calendar, which stays in April; the record
    // stored is therefore M4.
    QTest::newRow("M outside the months") << QByteArray("M13") << RuleKind::Monthly << none << std::optional<int>(13)
                                          << QDate(2027, 4, 10) << QByteArray("M4");
    QTest::newRow("Y") << QByteArray("Y29/02/2024") << RuleKind::Yearly << std::optional<QDate>(QDate(2024, 2, 29))
                       << noMonth << QDate(2024, 2, 29) << QByteArray("Y29/02/2024");
}

// Change opens on what the record says and OK stores the new record in the
// place of the old one; a record of unknown kind opens no edit.
void TestSession::changeOpensOnTheRecordAndStoresInItsPlace()
{
    QFETCH(QByteArray, rule);
    QFETCH(RuleKind, kind);
    QFETCH(std::optional<QDate>, date);
    QFETCH(std::optional<int>, month);
    QFETCH(QDate, shown);
    QFETCH(QByteArray, stored);
    const QDate today(2027, 4, 10);
    Folder f;
    // The record under change is in the middle, so a store at the wrong place or an extra line
    // would show in its neighbours.
    f.put(MessFileName, rec("Z", "unknown") + rec(rule, "old text") + rec("D", "last"));
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions(), today));

    QCOMPARE(session->beginChange(0).has_value(), false);
    QVERIFY(!session->editing());

    const std::optional<DialogFill> fill = session->beginChange(1);
    QVERIFY(fill);
    QCOMPARE(fill->kind, kind);
    QCOMPARE(fill->date, date);
    QCOMPARE(fill->month, month);
    QCOMPARE(fill->text, QString("old text"));
    QCOMPARE(session->editedLine(), std::optional<int>(1));
    QCOMPARE(session->finishEdit({kind, shown, QStringLiteral("new text")}), 1);
    QCOMPARE(f.get(MessFileName), rec("Z", "unknown") + rec(stored, "new text") + rec("D", "last"));
    QVERIFY(!session->editing());
}

void TestSession::refusedChoicesChangeNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("fullFile");
    QTest::addColumn<QString>("reason"); // in the notice
    QTest::newRow("no text") << QString() << false << false << "Please enter a message or select Cancel";
    QTest::newRow("no text, in a change") << QString() << true << false << "Please enter a message or select Cancel";
    // U+2021 is byte 135 in Windows-1252, the separator between the fields of a record, so a text
    // holding it would be split when read back.
    QTest::newRow("separator") << QStringLiteral("note a\u2021b") << false << false << "code 135";
    QTest::newRow("separator, in a change") << QStringLiteral("note a\u2021b") << true << false << "code 135";
    // Ctrl-Z ends the list in the file, so what followed it would no longer be read as messages.
    // The space after \x1a also ends the hex escape, which would otherwise take in the b.
    QTest::newRow("Ctrl-Z") << QStringLiteral("note a\x1a b") << false << false << "Ctrl-Z";
    QTest::newRow("line break") << QStringLiteral("note a\nb") << false << false << "line break";
    QTest::newRow("carriage return, in a change") << QStringLiteral("note a\rb") << true << false << "line break";
    QTest::newRow("outside the character set") << QStringLiteral("note \u03a9mega") << false << false << "Windows-1252";
    QTest::newRow("outside the character set, in a change") << QStringLiteral("\u0101") << true << false << "Windows-1252";
    QTest::newRow("a new message in a full file")
        << QStringLiteral("one more") << false << true
        << "The message file already holds 65535 messages, the most it can hold.\n"
           "Please remove a message before adding another";
}

// OK refuses these choices with its notice; the list, the file and the edit
// stay as they were, so the user can mend the text or cancel.
void TestSession::refusedChoicesChangeNothing()
{
    QFETCH(QString, text);
    QFETCH(bool, change);
    QFETCH(bool, fullFile);
    QFETCH(QString, reason);
    Folder f;
    QByteArray before = rec("D", "first") + rec("WMon", "second");
    if (fullFile) {
        before.clear();
        // Fills the file to the limit of 65535 records, so that the count refuses the new message
        // and not its text.
        for (int i = 0; i < MaxMessages; ++i)
            before += rec("D", "m");
    }
    f.put(MessFileName, before);
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions(), Today));
    if (change)
        QVERIFY(session->beginChange(1));
    else
        session->beginAdd(Today);
    const std::optional<int> edited = session->editedLine();
    const DialogChoices choices{RuleKind::Daily, Today, text};

    const std::optional<QString> why = session->refusal(choices);
    QVERIFY(why);
    // The notices for an empty text and a full file are compared whole; the others name the reason
    // somewhere in a longer notice with a fixed ending.
    if (text.isEmpty() || fullFile)
        QCOMPARE(*why, reason);
    else
        QVERIFY2(why->contains(reason) && why->endsWith(QStringLiteral(
                     ".\nThe message was not saved: please change it or select Cancel")),
                 qPrintable(*why));
    QString thrown;
    try {
        // finishEdit makes the same check itself, so a caller that did not ask refusal first still
        // cannot store these choices, and gets the same text.
        session->finishEdit(choices);
    } catch (const QuilldayError &e) {
        thrown = e.text();
    }
    QCOMPARE(thrown, *why);
    QCOMPARE(f.get(MessFileName), before);
    QCOMPARE(session->messages().count(), fullFile ? MaxMessages : 2);
    QVERIFY(session->editing());
    QCOMPARE(session->editedLine(), edited);

    // Cancel ends the edit; nothing was written.
    session->cancelEdit();
    QVERIFY(!session->editing());
    QCOMPARE(session->editedLine(), std::nullopt);
    QCOMPARE(f.get(MessFileName), before);
}

// Remove asks with the text as stored (the box shows it as plain text), and
// removes only that raw line.
void TestSession::removeAsksWithTheTextAsStored()
{
    Folder f;
    // Raw lines count from 0 and include the record of unknown kind, so 2 is the one with the tags
    // and not c.
    f.put(MessFileName, rec("Z", "hidden") + rec("D", "a") + rec("D", "<b>x</b>") + rec("D", "c"));
    const auto session = f.session();
    QVERIFY(!session->startUp(StartOptions(), Today));
    Recorder heard(*session);
    QCOMPARE(session->removeQuestion(2), QStringLiteral("Really delete message \"<b>x</b>\" ?"));
    session->remove(2);
    QCOMPARE(f.get(MessFileName), rec("Z", "hidden") + rec("D", "a") + rec("D", "c"));
    QCOMPARE(session->messages().count(), 3);
    // Of the three lines left two are due; the record of unknown kind counts in the total. A
    // removal reports no stored line.
    QCOMPARE(heard.calls, (QStringList{"messages 2/3", "counted 2/3"}));
}

QD_TEST_MAIN(QCoreApplication, TestSession)
#include "tst_session.moc"
