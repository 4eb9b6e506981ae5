// SPDX-License-Identifier: GPL-3.0-or-later
// The session while another program changes its files: an edit made on the
// file as it now is, or refused when its line is gone; the quit that leaves
// the message and scheme files as the other program left them and keeps the
// other version of the preferences and the jotter; the files read again when
// they change, an unreadable one reported once and never written back; the
// sync tools' conflict copies offered once and merged; and the watch that
// tells of changes in place, by rename and in the folder.
#include "DataFiles.h"
#include "Error.h"
#include "FileFollower.h"
#include "Patience.h"
#include "SaveFile.h"
#include "Session.h"
#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qd;
using namespace qd::testing;
using namespace std::chrono_literals;

namespace {

const QDate Today(2026, 12, 20);
// The quit test depends on this time twice: the kept copies carry its minute, "2026-12-20 09.41",
// and the saved preferences carry it to the second, "09:41:07 on 20/12/2026".
const QDateTime QuitTime(Today, QTime(9, 41, 7));

// A folder of data files that plays the other program. The two kinds of write differ for a
// watcher: a rename puts a new file under the name, while a write in place leaves the same file
// there.
struct Folder : TestFolder {
    // As editors and sync tools write: a new file renamed over the old one.
    void replace(const QString &name, const QByteArray &bytes) const { replaceFile(path(name), bytes); }
    // Another program's write in place: the same file, new bytes.
    void rewrite(const QString &name, const QByteArray &bytes) const { writeFile(path(name), bytes); }
    // Start-up has run when the session is returned, so whatever a test put in the folder before
    // this call is what the session takes for the files' first state. The caller owns the session.
    std::unique_ptr<Session> started() const
    {
        auto session = std::make_unique<Session>(DataPaths{dir.path()}, DateForms());
        session->startUp(StartOptions(), Today);
        return session;
    }
    // Sorted by name, so that a test can compare the list with a fixed one and notice a file that
    // should not have been made.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

// Keeps the session's calls as text, in the order they came, so that one comparison checks which
// calls were made, their order and their numbers. It listens from its construction on: made after
// started(), it holds nothing of the start-up.
class Recorder : public SessionListener {
public:
    explicit Recorder(Session &session) : m_session(session) { session.addListener(this); }
    ~Recorder() override { m_session.removeListener(this); }
    QStringList calls;
    void dateChanged(QDate date) override { calls << "date " + date.toString(Qt::ISODate); }
    void messagesRead(const DayMessages &day) override
    {
        // The messages due on the session's date, then all of them: "messages 3/3" is three lines,
        // each of them due.
        calls << QStringLiteral("messages %1/%2").arg(day.due()).arg(day.total());
    }
    void dayCounted(const DayMessages &day) override
    {
        calls << QStringLiteral("counted %1/%2").arg(day.due()).arg(day.total());
    }
    void schemesRead(const QStringList &names) override { calls << "schemes " + names.join(','); }

private:
    // Used again in the destructor, so the session must outlive the recorder. The tests declare
    // the session first, and locals are destroyed in reverse order.
    Session &m_session;
};

// What the dialog would hand over for a daily message. The date is left null, since the stored
// line is a bare "D" rule with the text, as in Typed.
DialogChoices daily(const QString &text) { return {RuleKind::Daily, QDate(), text}; }

// Each is one whole line with its line end, so adding them together gives the bytes of a file, and
// counting the line ends gives the number of messages.
const QByteArray A = rec("D", "a"), B = rec("D", "b"), C = rec("D", "c");
const QByteArray Other = rec("D", "added elsewhere");
// The line that finishEdit(daily("typed")) is expected to write.
const QByteArray Typed = rec("D", "typed");

// Gives the error's text, or a null string when nothing was raised, so comparing with QString()
// means "no error". Exceptions of other types pass through and fail the test.
QString thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const QuilldayError &e) {
        return e.text();
    }
    return QString();
}

const QString MessagesNotSaved = "The message file was changed by another program, so your change was not saved.\n"
                                 "The list now shows the file as it is";

} // namespace

class TestSharedFiles : public QObject {
    Q_OBJECT
private slots:
    void editOnAFileChangedElsewhere_data();
    void editOnAFileChangedElsewhere();
    void editAfterTheFileWasFollowed();
    void schemeCommandsOnAFileChangedElsewhere();
    void quitLeavesChangedListsAsTheyAre();
    void quitKeepsTheOtherPreferencesAndJotter_data();
    void quitKeepsTheOtherPreferencesAndJotter();
    void followedFilesAreReadAgain_data();
    void followedFilesAreReadAgain();
    void unreadableFileIsReportedOnceAndNotWritten();
    void conflictCopiesAreOfferedOnceAndMerged();
    void followerTellsOfEveryKindOfChange();
};

// The session reads "before", the edit is opened, the file becomes "elsewhere", and the edit is
// then finished; "after" is what the file must hold at the end. In the rows with an error, "after"
// equals "elsewhere": a refused edit writes nothing.
void TestSharedFiles::editOnAFileChangedElsewhere_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("edit"); // add, change N, remove N
    QTest::addColumn<QByteArray>("elsewhere");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("error");

    // The new line goes to the end of the file as it now is, after the other program's line, and
    // not to where the end was when the add began.
    QTest::newRow("add: a line added elsewhere")
        << A + B << "add" << A + B + Other << A + B + Other + Typed << QString();
    QTest::newRow("add: lines removed elsewhere") << A + B << "add" << B << B + Typed << QString();
    // Lines count from 0, so "change 1" is B here and in the rows below.
    QTest::newRow("change: a line added after it") << A + B << "change 1" << A + B + Other << A + Typed + Other
                                                   << QString();
    QTest::newRow("change: a line added before it")
        << A + B << "change 1" << Other + A + B << Other + A + Typed << QString();
    QTest::newRow("change: the line at its place, a copy elsewhere")
        << A + B << "change 1" << A + B + B << A + Typed + B << QString();
    QTest::newRow("change: the line removed elsewhere") << A + B << "change 1" << A + C << A + C << MessagesNotSaved;
    QTest::newRow("change: two like it, neither at its place")
        << A + B << "change 1" << Other + Other + B + B << Other + Other + B + B << MessagesNotSaved;
    QTest::newRow("remove: a line added before it") << A + B + C << "remove 1" << Other + A + B + C << Other + A + C
                                                    << QString();
    QTest::newRow("remove: the line changed elsewhere")
        << A + B + C << "remove 1" << A + Other + C << A + Other + C << MessagesNotSaved;
}

void TestSharedFiles::editOnAFileChangedElsewhere()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, edit);
    QFETCH(QByteArray, elsewhere);
    QFETCH(QByteArray, after);
    QFETCH(QString, error);

    // The outcome must not depend on how the other program wrote, so each row runs once in place
    // and once by rename, with a new folder and session each time.
    for (const bool byRename : {false, true}) {
        Folder f;
        f.put(MessFileName, before);
        const auto session = f.started();
        // "change 1" gives 1. "add" has no second part, which converts to 0 and is not used.
        const int line = edit.section(' ', 1).toInt();
        // A change or an add is opened before the file is altered, as with a dialog left open. A
        // remove has no such first step: its number refers to the list the session still holds
        // from "before".
        if (edit.startsWith("change"))
            QVERIFY(session->beginChange(line));
        else if (edit == "add")
            session->beginAdd(Today);
        byRename ? f.replace(MessFileName, elsewhere) : f.rewrite(MessFileName, elsewhere);
        // Made only now, so that it hears what finishing the edit causes and not what opening it
        // did.
        Recorder told(*session);
        const QString raised = thrown([&] {
            if (edit.startsWith("remove"))
                session->remove(line);
            else
                session->finishEdit(daily("typed"));
        });
        QCOMPARE(raised, error);
        QCOMPARE(f.get(MessFileName), after);
        // The list shows the file as it is, and the edit is over either way.
        QCOMPARE(session->messages().lines().fileBytes(session->messages().count()), after);
        QVERIFY(!session->editing());
        // The messages are all daily, so due and total are both the number of lines: a change
        // refused over A + C must still report "counted 2/2".
        QVERIFY(told.calls.contains(QStringLiteral("counted %1/%1").arg(after.count("\r\n"))));
        // What the session saved or read is what it compares with next: a
        // second edit goes through at once.
        session->beginAdd(Today);
        // If the session still compared with the state from before the outside change, this edit
        // would meet a difference once more.
        session->finishEdit(daily("second"));
        QCOMPARE(f.get(MessFileName), after + rec("D", "second"));
    }
}

// The window read the file again while the dialog was open (the follower):
// the edit finds its line where it now stands.
void TestSharedFiles::editAfterTheFileWasFollowed()
{
    Folder f;
    f.put(MessFileName, A + B);
    const auto session = f.started();
    QVERIFY(session->beginChange(0));
    const LineRef<QByteArray> toRemove = session->messageAt(1);
    f.replace(MessFileName, Other + A + B);
    // Reading the file again must not end the open change, or finishEdit below would have no line
    // to work on.
    session->followFiles();
    QCOMPARE(session->messages().count(), 3);
    session->finishEdit(daily("typed"));
    QCOMPARE(f.get(MessFileName), Other + Typed + B);
    session->remove(toRemove);
    QCOMPARE(f.get(MessFileName), Other + Typed);
}

void TestSharedFiles::schemeCommandsOnAFileChangedElsewhere()
{
    Folder f;
    const QByteArray one = linesOf({sepBytes("One|Arial|8|0|1|2|3")});
    const QByteArray two = linesOf({sepBytes("Two|Arial|9|0|1|2|3")});
    f.put(SchFileName, one);
    const auto session = f.started();
    f.replace(SchFileName, one + two);
    // No followFiles() comes before this: the command itself has to notice the changed file and
    // take in "Two" before it adds its own line.
    session->addScheme("Mine");
    QCOMPARE(session->schemeNames(), (QStringList{"One", "Two", "Mine"}));
    // Only the front of the file is compared: both earlier lines must be there byte for byte,
    // whatever the new line for "Mine" looks like.
    QCOMPARE(f.get(SchFileName).left(one.size() + two.size()), one + two);

    // Removed elsewhere meanwhile: nothing is written, the list is the file.
    const LineRef<QString> first = session->schemeAt(0);
    f.replace(SchFileName, two);
    QCOMPARE(thrown([&] { session->removeScheme(first); }),
             QString("The scheme file was changed by another program, so your change was not saved.\n"
                     "The list now shows the file as it is"));
    QCOMPARE(f.get(SchFileName), two);
    QCOMPARE(session->schemeNames(), (QStringList{"Two"}));
}

void TestSharedFiles::quitLeavesChangedListsAsTheyAre()
{
    // Both ways of ending are run, since each has to leave these files alone.
    for (const bool endOfSession : {false, true}) {
        Folder f;
        f.put(MessFileName, A);
        const auto session = f.started();
        session->beginAdd(Today);
        // The session saves once itself, so at the quit the file is compared with the session's
        // own last write and not just with what was read at start-up.
        session->finishEdit(daily("typed"));
        f.replace(MessFileName, A + Typed + Other);
        f.rewrite(SchFileName, defaultSchemeFile() + Other);
        if (endOfSession)
            QCOMPARE(session->endOfSession(session->prefs().state(), session->jotter().text(), QuitTime), QStringList());
        else
            QCOMPARE(session->quit(session->prefs().state(), session->jotter().text(), QuitTime), QStringList());
        QCOMPARE(f.get(MessFileName), A + Typed + Other);
        QCOMPARE(f.get(SchFileName), defaultSchemeFile() + Other);
        // Exactly the four data files: no "changed elsewhere" copy was made, because the messages
        // and schemes were not overwritten.
        QCOMPARE(f.names(), (QStringList{JotFileName, MessFileName, PrefFileName, SchFileName}));
    }
}

void TestSharedFiles::quitKeepsTheOtherPreferencesAndJotter_data()
{
    QTest::addColumn<bool>("endOfSession");
    QTest::addColumn<bool>("typed"); // the jotter's text changed in the window
    QTest::newRow("quit, jotter typed in") << false << true;
    QTest::newRow("end of session, jotter typed in") << true << true;
    // The text handed over at the quit equals the text that was read, so there is nothing in the
    // jotter to save.
    QTest::newRow("quit, jotter as read") << false << false;
}

void TestSharedFiles::quitKeepsTheOtherPreferencesAndJotter()
{
    QFETCH(bool, endOfSession);
    QFETCH(bool, typed);

    Folder f;
    f.put(JotFileName, "mine\r\n");
    const auto session = f.started();
    const QByteArray otherPrefs = linesOf({"Clock", "RunTimes", "7"});
    const QByteArray otherJotter = "written on the other machine\r\n";
    f.replace(PrefFileName, otherPrefs);
    f.rewrite(JotFileName, otherJotter);
    const QString text = typed ? QStringLiteral("mine\r\nand more") : session->jotter().text();
    // The comma operator runs endOfSession() first and reads keptCopies() after it. Both ways of
    // ending must give the same list.
    const QStringList kept = endOfSession ? (session->endOfSession(session->prefs().state(), text, QuitTime),
                                             session->keptCopies())
                                          : session->quit(session->prefs().state(), text, QuitTime);

    const QString keptPrefs = f.path("QDPFile (changed elsewhere 2026-12-20 09.41).Txt");
    const QString keptJotter = f.path("QDJFile (changed elsewhere 2026-12-20 09.41).Txt");
    // The preferences are written at every one of these quits, so the other version is always set
    // aside here. The jotter's is set aside only when the window's own text is about to replace
    // it.
    QCOMPARE(kept, typed ? (QStringList{keptPrefs, keptJotter}) : (QStringList{keptPrefs}));
    QCOMPARE(readFile(keptPrefs), otherPrefs);
    QVERIFY(f.get(PrefFileName).contains("09:41:07 on 20/12/2026"));
    if (typed) {
        QCOMPARE(readFile(keptJotter), otherJotter);
        // The text had no line end after "and more"; the saved file has one.
        QCOMPARE(f.get(JotFileName), QByteArray("mine\r\nand more\r\n"));
    } else {
        // Nothing of the window's own to save: the other version stays.
        QVERIFY(!QFile::exists(keptJotter));
        QCOMPARE(f.get(JotFileName), otherJotter);
    }
}

void TestSharedFiles::followedFilesAreReadAgain_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::newRow("written in place") << false;
    QTest::newRow("replaced by a rename") << true;
}

void TestSharedFiles::followedFilesAreReadAgain()
{
    QFETCH(bool, byRename);
    Folder f;
    f.put(MessFileName, A + rec("N21/12/2026", "tomorrow"));
    const auto session = f.started();
    // Moved off the start-up date so that the end of the test can show that reading the files
    // again does not reset it. The recorder is made after this, so no "date" call appears in its
    // list.
    session->setDate(QDate(2026, 12, 21));
    const QString jotter = session->jotter().text();
    Recorder told(*session);
    session->followFiles();
    QCOMPARE(told.calls, QStringList()); // nothing changed, nothing read

    // One daily message and two for 21 December, the date now shown, so all three are due: "3/3".
    const QByteArray messages = A + rec("N21/12/2026", "tomorrow") + rec("N21/12/2026", "also");
    byRename ? f.replace(MessFileName, messages) : f.rewrite(MessFileName, messages);
    const QByteArray schemes = defaultSchemeFile() + linesOf({sepBytes("New|Arial|8|0|1|2|3")});
    byRename ? f.replace(SchFileName, schemes) : f.rewrite(SchFileName, schemes);
    // The preferences and the jotter are the window's until the quit.
    f.replace(JotFileName, "other\r\n");
    session->followFiles();
    // The whole list is compared, so it also shows that the changed jotter caused no call. The
    // counts come straight after the messages, and the schemes last.
    QCOMPARE(told.calls, (QStringList{"messages 3/3", "counted 3/3", "schemes Pastal,Autumn,Summer days,New"}));
    QCOMPARE(session->date(), QDate(2026, 12, 21));
    QCOMPARE(session->jotter().text(), jotter);
    told.calls.clear();
    // The changed files were taken in by the call before, so a further one must find nothing new,
    // even though the jotter still differs on disk.
    session->followFiles();
    QCOMPARE(told.calls, QStringList());
}

void TestSharedFiles::unreadableFileIsReportedOnceAndNotWritten()
{
    Folder f;
    f.put(MessFileName, A);
    const auto session = f.started();
    // A record that does not convert: reported, the lines before it listed.
    f.replace(MessFileName, A + rec("Y31/02/2026", "no such day") + B);
    QCOMPARE(thrown([&] { session->followFiles(); }), QString("'31/02/2026' is not a valid date"));
    // The file has changed again, from B to C at its end, but the bad line is the same. The same
    // error must not be raised at each change.
    f.replace(MessFileName, A + rec("Y31/02/2026", "no such day") + C);
    QCOMPARE(thrown([&] { session->followFiles(); }), QString());

    // A file that cannot be read at all.
    QVERIFY(QFile::remove(f.path(MessFileName)));
    // A named pipe stands where the file was: the name exists, but it is no regular file. Simply
    // opening a pipe to read can block until something writes to it, so the reader has to give an
    // error instead of waiting.
    QVERIFY(::mkfifo(QFile::encodeName(f.path(MessFileName)).constData(), 0600) == 0);
    const QString error = thrown([&] { session->followFiles(); });
    QVERIFY2(error.contains(MessFileName), qPrintable(error));
    // After a failed read the list is empty and marked as not loaded. The mark is what sets it
    // apart from a file that really has no lines.
    QVERIFY(!session->messages().loaded());
    QCOMPARE(session->messages().count(), 0);
    QCOMPARE(thrown([&] { session->followFiles(); }), QString());
    // With no list loaded, a command has to raise an error. Saving the empty list would wipe out
    // the messages.
    QVERIFY(!thrown([&] { session->remove(0); }).isEmpty());
    QCOMPARE(thrown([&] { session->quit(session->prefs().state(), session->jotter().text(), QuitTime); }), QString());
    // Had the quit saved its empty list under this name, a regular file would now be here.
    QVERIFY(!QFileInfo(f.path(MessFileName)).isFile());

    // Readable again: followed again, then written.
    QVERIFY(QFile::remove(f.path(MessFileName)));
    f.put(MessFileName, A + B);
    QCOMPARE(thrown([&] { session->followFiles(); }), QString());
    QCOMPARE(session->messages().count(), 2);
    session->beginAdd(Today);
    session->finishEdit(daily("typed"));
    QCOMPARE(f.get(MessFileName), A + B + Typed);
}

void TestSharedFiles::conflictCopiesAreOfferedOnceAndMerged()
{
    Folder f;
    f.put(MessFileName, A + B);
    const QString copy = "QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt";
    // The added line stands between A and B in the copy. The merge puts it at the end of the
    // session's file, and A and B, which both files hold, are not doubled.
    f.put(copy, A + Other + B);
    const QString schemeCopy = "QDSFile (conflicted copy 2026-12-21 140500).Txt";
    f.put(schemeCopy, defaultSchemeFile() + linesOf({sepBytes("Theirs|Arial|8|0|1|2|3")}));
    const auto session = f.started();

    const QList<ConflictCopy> copies = session->newConflictCopies();
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies[0].path, f.path(copy));
    QCOMPARE(copies[1].path, f.path(schemeCopy));
    QVERIFY(session->newConflictCopies().isEmpty()); // once each

    Recorder told(*session);
    // Only Other is new, so the count is 1 although the copy has three lines.
    QCOMPARE(session->mergeConflictCopy(copies[0]).added, 1);
    QCOMPARE(f.get(MessFileName), A + B + Other);
    QCOMPARE(session->messages().count(), 3);
    QCOMPARE(session->mergeConflictCopy(copies[1]).added, 1);
    QCOMPARE(session->schemeNames().last(), QString("Theirs"));
    // Each merge tells the listeners just as a read does, so the window needs no followFiles() to
    // show the new lines.
    QCOMPARE(told.calls, (QStringList{"messages 3/3", "counted 3/3", "schemes Pastal,Autumn,Summer days,Theirs"}));

    // One that appears later is offered then; a merged one never again.
    const QString later = "QDMFile (Ann's conflicted copy 2026-12-22).Txt";
    f.put(later, C);
    const QList<ConflictCopy> more = session->newConflictCopies();
    QCOMPARE(more.size(), 1);
    QCOMPARE(more[0].path, f.path(later));
    // The session's edits go on over the merged file.
    session->beginAdd(Today);
    session->finishEdit(daily("typed"));
    QCOMPARE(f.get(MessFileName), A + B + Other + Typed);
}

void TestSharedFiles::followerTellsOfEveryKindOfChange()
{
    Folder f;
    f.put(MessFileName, A);
    f.put(SchFileName, defaultSchemeFile());
    // What the folder held at the last call.
    auto state = [&f] {
        QByteArray all = f.names().join(',').toUtf8();
        for (const QString &name : {MessFileName, JotFileName})
            all += '|' + (QFile::exists(f.path(name)) ? f.get(name) : QByteArray());
        return all;
    };
    QByteArray atLastCall;
    FileFollower follower({f.path(MessFileName), f.path(SchFileName), f.path(JotFileName)}, {f.dir.path()},
                          [&] { atLastCall = state(); });
    // Waits until a call has recorded the folder as it is now. A call that came too early recorded
    // an older state and does not count, and several changes may share one call as long as it
    // comes after the last.
    auto seen = [&] {
        const QByteArray now = state();
        return QTest::qWaitFor([&] { return atLastCall == now; }, patience(10s));
    };
    f.rewrite(MessFileName, A + B);
    QVERIFY(seen());
    f.replace(MessFileName, A + B + C);
    // Two renames in a row: the follower may lose sight of the first new file before it has
    // watched it, and still has to tell of the second.
    f.replace(MessFileName, A);
    QVERIFY(seen());
    // The file that replaced the old one is watched in its turn.
    f.rewrite(MessFileName, A + C);
    QVERIFY(seen());
    // A file made later, then written in place; a conflict copy left beside.
    f.put(JotFileName, "note\r\n");
    QVERIFY(seen());
    // The jotter's path was given to the follower before the file existed. This passes only if the
    // file is watched once it has been made.
    f.rewrite(JotFileName, "note, changed in place\r\n");
    QVERIFY(seen());
    // The copy is none of the three watched files, so only the watch on the folder can tell of it.
    f.put("QDMFile.sync-conflict-20261221-140500-ABCDEFG.Txt", B);
    QVERIFY(seen());
}

QD_TEST_MAIN(QCoreApplication, TestSharedFiles)
#include "tst_sharedfiles.moc"
