// SPDX-License-Identifier: GPL-3.0-or-later
// Starting at login: the shell command "--autostart on|off|status" on a
// temporary XDG_CONFIG_HOME, the entry it writes checked by
// desktop-file-validate, entries the desktop turned off, folders and files
// that cannot be written; an existing entry changed line by line, what
// starts nothing, what is no file, and another program changing the entry
// at the same time.
#include "AppId.h"
#include "Autostart.h"
#include "DataFiles.h"
#include "EntryValidator.h"
#include "Error.h"
#include "FaultConditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

using namespace qd;
using namespace qd::faults;
using namespace qd::testing;

namespace {

// The path that goes into the entries as the program to start. Expected texts further down spell
// out /usr/bin/quillday by hand, so a change here has to be made there as well.
const QString Program = QStringLiteral("/usr/bin/quillday");

// What one command gave back. The code starts at -1, which differs from the 0, 1 and 2 that the
// cases expect, so an Outcome that was not filled in cannot pass for a result.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Runs the command inside the test process, with string streams in place of standard output and
// standard error. Exit code and both texts can then be compared exactly, without starting a
// program.
Outcome run(const QString &word, const QString &program = Program)
{
    Outcome o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    o.code = autostart::runCommand(word, program, out, err);
    // A QTextStream on a QString appends to it directly, so both texts are complete here without a
    // flush.
    return o;
}

// The value of key in an entry's text ("" when it has none).
QByteArray valueOf(const QByteArray &entry, const QByteArray &key)
{
    // The first line that begins with the key counts, in whatever group it stands. The '=' belongs
    // to the match: "Name" finds "Name=Q" but not "Name[de]=Q", and "Exec = q" with blanks is not
    // found either. A key with an empty value looks the same as a missing key.
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name. init() and cleanup() run around each row, so rows share
// no files. The environment variables, however, belong to the whole process and stay as the last
// row left them until init() sets them again.
class TestAutostart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void entryPath_data();
    void entryPath();
    void onStatusOff();
    void entryStartsTheProgram_data();
    void entryStartsTheProgram();
    void turnedOffByTheDesktop_data();
    void turnedOffByTheDesktop();
    void badWord_data();
    void badWord();
    void wordInAnyLetterCase_data();
    void wordInAnyLetterCase();
    void cannotChange_data();
    void cannotChange();
    void noHomeFolder_data();
    void noHomeFolder();
    void onKeepsTheEntry_data();
    void onKeepsTheEntry();
    void onKeepsTheFileMode();
    void onRefusesWhatIsNoEntry_data();
    void onRefusesWhatIsNoEntry();
    void offKeepsTheUsersKeys_data();
    void offKeepsTheUsersKeys();
    void statusOfAnEntry_data();
    void statusOfAnEntry();
    void notARegularFile_data();
    void notARegularFile();
    void onAndOffAtOnce();

private:
    // Worked out from m_dir and not from the environment, so noHomeFolder() can still look at this
    // folder after it has overwritten XDG_CONFIG_HOME.
    QString config() const { return m_dir->filePath(QStringLiteral("config")); }
    QString autostartFolder() const { return config() + QStringLiteral("/autostart"); }
    // Put together here without asking autostart::entryPath(), so a command that wrote to another
    // place shows up as a missing file.
    QString entry() const { return autostartFolder() + u'/' + AppId + QStringLiteral(".desktop"); }

    // Optional because each row needs a new folder: init() fills it and cleanup() empties it. It
    // holds nothing while a _data slot runs, since Qt Test calls those before init(). Tables
    // therefore use marks such as <home> or <entry>, which the test slot replaces.
    std::optional<QTemporaryDir> m_dir;
};

void TestAutostart::init()
{
    // Nothing here may reach the user's own settings or data.
    m_dir.emplace();
    // When a check fails in init(), Qt Test does not run the test slot, so no case goes on with a
    // folder that could not be made.
    QVERIFY(m_dir->isValid());
    // These lines set variables but make no folders. onStatusOff(), badWord() and noHomeFolder()
    // depend on that when they check that config() does not exist.
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    qputenv("QUILLDAY_DATA_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
}

void TestAutostart::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with all that the row wrote. Qt Test calls
    // cleanup() after a failed row too.
    m_dir.reset();
}

void TestAutostart::entryPath_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome"); // "<unset>" to unset it
    QTest::addColumn<QString>("base");             // the folder that holds autostart/

    QTest::newRow("set") << QByteArray("/somewhere/cfg") << QStringLiteral("/somewhere/cfg");
    // The slash must not be doubled: "/somewhere/cfg/" has to give "/somewhere/cfg/autostart/...",
    // the same as the row above.
    QTest::newRow("trailing slash") << QByteArray("/somewhere/cfg/") << QStringLiteral("/somewhere/cfg");
    QTest::newRow("unset") << QByteArray("<unset>") << QStringLiteral("<home>/.config");
    // A variable that is set but empty counts as unset, so the path falls back to .config in the
    // home folder.
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("<home>/.config");
    // The XDG rules: a relative path is invalid and is ignored.
    QTest::newRow("relative") << QByteArray("cfg") << QStringLiteral("<home>/.config");
}

void TestAutostart::entryPath()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, base);
    if (xdgConfigHome == "<unset>")
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
    base.replace(QStringLiteral("<home>"), m_dir->filePath(QStringLiteral("home")));
    // The file name is written out in full instead of being built from AppId. A changed AppId then
    // fails here, where entry() would simply follow it.
    QCOMPARE(autostart::entryPath(), base + QStringLiteral("/autostart/org.quillday.Quillday.desktop"));
}

// One entry's whole life in order: nothing there, on, on again, off. Each step starts from the
// files the step before it left, so the steps cannot be moved about.
void TestAutostart::onStatusOff()
{
    REQUIRE_VALIDATOR();
    Outcome o = run(QStringLiteral("status"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out, QStringLiteral("off\n"));
    QCOMPARE(o.err, QString());
    // "off" with no entry is already done.
    o = run(QStringLiteral("off"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out + o.err, QString());
    // Neither "status" nor "off" may create the configuration folder just by looking into it.
    QVERIFY(!QFile::exists(config()));

    // "on" makes the missing folders, private to the user as XDG asks.
    o = run(QStringLiteral("on"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out + o.err, QString());
    QVERIFY(QFile::exists(entry()));
    // Qt keeps permissions as hexadecimal digits, with the group in 0x0070 and others in 0x0007. A
    // folder of mode 0700 gives 0x7700, and masked with 0x0077 that is 0. Any access for group or
    // others leaves a bit standing.
    QCOMPARE(QFileInfo(config()).permissions() & 0x0077, QFileDevice::Permissions());
    // QDir::Hidden also lists names that begin with a dot, so a temporary file left behind under
    // such a name would fail the comparison.
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{AppId + ".desktop"});
    const QByteArray written = readFile(entry());
    QCOMPARE(valueOf(written, "Exec"), QByteArray("/usr/bin/quillday /P /QNM"));
    QCOMPARE(validatorComplaints(entry()), QString());

    o = run(QStringLiteral("status"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out, QStringLiteral("on\n"));
    // "on" again writes the same entry.
    QCOMPARE(run(QStringLiteral("on")).code, 0);
    // The whole text is compared, so a second "on" may not add a line, repeat a key or change the
    // order.
    QCOMPARE(readFile(entry()), written);

    o = run(QStringLiteral("off"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out + o.err, QString());
    QVERIFY(!QFile::exists(entry()));
    QCOMPARE(run(QStringLiteral("status")).out, QStringLiteral("off\n"));
}

void TestAutostart::entryStartsTheProgram_data()
{
    // One path is written by two sets of rules. Exec is a command line: quoting, a doubled percent
    // sign and then the string escapes apply. TryExec is a single path and takes the string
    // escapes alone.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("exec");    // as it stands in the file
    QTest::addColumn<QByteArray>("tryExec"); // as it stands in the file

    QTest::newRow("plain path") << QStringLiteral("/usr/local/bin/quillday")
                                << QByteArray("/usr/local/bin/quillday /P /QNM") << QByteArray("/usr/local/bin/quillday");
    // In Exec the blank would end the program's name, so the path is quoted. TryExec holds one
    // path and nothing else, so its blank needs no quotes.
    QTest::newRow("blank in a folder name") << QStringLiteral("/opt/My Apps/quillday")
                                            << QByteArray("\"/opt/My Apps/quillday\" /P /QNM")
                                            << QByteArray("/opt/My Apps/quillday");
    // Inside quotes ", `, $ and \ take a backslash; the string escapes then
    // double every backslash.
    QTest::newRow("quote, dollar, backquote") << QStringLiteral("/opt/a\"b$c`d/quillday")
                                              << QByteArray("\"/opt/a\\\\\"b\\\\$c\\\\`d/quillday\" /P /QNM")
                                              << QByteArray("/opt/a\"b$c`d/quillday");
    // The one backslash in the path becomes two inside the quotes, and the string escapes make
    // four of them in Exec. TryExec has no quoting step and ends with two. The C++ literals show
    // twice as many again.
    QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/quillday")
                               << QByteArray("\"/opt/a\\\\\\\\b/quillday\" /P /QNM") << QByteArray("/opt/a\\\\b/quillday");
    // In Exec a percent sign begins a field code such as %U, so a literal one is doubled. TryExec
    // knows no field codes and keeps it single. The percent sign alone does not call for quotes.
    QTest::newRow("percent") << QStringLiteral("/opt/100%/quillday") << QByteArray("/opt/100%%/quillday /P /QNM")
                             << QByteArray("/opt/100%/quillday");
    // Both characters mean something to a shell, so the path is quoted, but neither takes a
    // backslash inside the quotes.
    QTest::newRow("tilde and semicolon") << QStringLiteral("/opt/~q;r/quillday")
                                         << QByteArray("\"/opt/~q;r/quillday\" /P /QNM") << QByteArray("/opt/~q;r/quillday");
    // The accented letter is written as its two UTF-8 bytes, c3 a9, and needs neither quotes nor
    // an escape.
    QTest::newRow("not ASCII") << QStringLiteral("/home/jos\u00e9/bin/quillday")
                               << QByteArray("/home/jos\xc3\xa9/bin/quillday /P /QNM")
                               << QByteArray("/home/jos\xc3\xa9/bin/quillday");
}

void TestAutostart::entryStartsTheProgram()
{
    REQUIRE_VALIDATOR();
    QFETCH(QString, program);
    QFETCH(QByteArray, exec);
    QFETCH(QByteArray, tryExec);

    // The autostart folder does not exist yet at this point, so turnOn() has to make it as well as
    // the entry.
    autostart::turnOn(entry(), program);
    const QByteArray written = readFile(entry());
    QCOMPARE(valueOf(written, "Exec"), exec);
    QCOMPARE(valueOf(written, "TryExec"), tryExec);
    QCOMPARE(valueOf(written, "Type"), QByteArray("Application"));
    QCOMPARE(valueOf(written, "Icon"), AppId.toUtf8());
    QCOMPARE(validatorComplaints(entry()), QString());
    QVERIFY(autostart::isOn(entry()));
}

void TestAutostart::turnedOffByTheDesktop_data()
{
    QTest::addColumn<QByteArray>("extra"); // lines added to the written entry
    QTest::addColumn<bool>("on");

    QTest::newRow("as written") << QByteArray() << true;
    QTest::newRow("Hidden=true") << QByteArray("Hidden=true\n") << false;
    // The line is read with the blanks around "=" and the carriage return taken off. Otherwise the
    // value would be " true\r" and the switch would be missed.
    QTest::newRow("Hidden = true, CR LF") << QByteArray("Hidden = true\r\n") << false;
    QTest::newRow("Hidden=false") << QByteArray("Hidden=false\n") << true;
    // What GNOME's own switch writes when the user turns the entry off.
    QTest::newRow("X-GNOME-Autostart-enabled=false") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("Hidden=true commented out") << QByteArray("#Hidden=true\n") << true;
    // The added lines open a new group, so this Hidden belongs to the action and says nothing
    // about the entry itself.
    QTest::newRow("Hidden=true in an action group") << QByteArray("[Desktop Action x]\nName=x\nHidden=true\n") << true;
}

void TestAutostart::turnedOffByTheDesktop()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, on);

    QCOMPARE(run(QStringLiteral("on")).code, 0);
    // The extra lines go to the end of what "on" has just written, as if another program had
    // edited the file in between.
    writeFile(entry(), readFile(entry()) + extra);
    QCOMPARE(autostart::isOn(entry()), on);
    const Outcome o = run(QStringLiteral("status"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out, on ? QStringLiteral("on\n") : QStringLiteral("off\n"));
    QCOMPARE(o.err, QString());

    // "on" turns it on again, whatever the desktop had set.
    QCOMPARE(run(QStringLiteral("on")).code, 0);
    // This is also checked for the rows that were on all along, where the second "on" must not do
    // harm.
    QVERIFY(autostart::isOn(entry()));
}

void TestAutostart::badWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("missing") << QString();
    // Only the ASCII letters a to z change case: a long s is no "s".
    QTest::newRow("long s") << QStringLiteral("\u017Ftatus");
    QTest::newRow("other word") << QStringLiteral("yes");
    // The word is compared as it stands, without trimming, so a blank at the end makes it another
    // word.
    QTest::newRow("trailing blank") << QStringLiteral("status ");
}

void TestAutostart::badWord()
{
    QFETCH(QString, word);
    const Outcome o = run(word);
    // Code 2 stands for a wrong call. A command that was understood but failed gives 1, as
    // cannotChange() checks.
    QCOMPARE(o.code, 2);
    QCOMPARE(o.out, QString());
    QCOMPARE(o.err, QStringLiteral("Usage: quillday --autostart on|off|status\n"));
    // The word is refused before anything is written, so not even the folder appears.
    QVERIFY(!QFile::exists(config()));
}

void TestAutostart::wordInAnyLetterCase_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("off");
    // Plain literals fit a QString column because Qt Test turns a const char * into a QString when
    // it fills the row.
    QTest::newRow("upper case") << "ON" << "STATUS" << "OFF";
    QTest::newRow("capitalised") << "On" << "Status" << "Off";
    QTest::newRow("mixed") << "oN" << "sTaTuS" << "oFf";
}

void TestAutostart::wordInAnyLetterCase()
{
    QFETCH(QString, on);
    QFETCH(QString, status);
    QFETCH(QString, off);
    Outcome o = run(on);
    QCOMPARE(o.err, QString());
    QCOMPARE(o.code, 0);
    QVERIFY(autostart::isOn(entry()));
    o = run(status);
    QCOMPARE(o.out, QStringLiteral("on\n"));
    QCOMPARE(o.code, 0);
    o = run(off);
    QCOMPARE(o.err, QString());
    QCOMPARE(o.code, 0);
    QVERIFY(!QFile::exists(entry()));
    // The same word is used once more, now with no entry there, so both answers of "status" are
    // seen for each spelling.
    QCOMPARE(run(status).out, QStringLiteral("off\n"));
}

namespace {

// What stands in the way of the command. cannotChange() first builds the folder, and the old entry
// if the row wants one, and then brings about one of these. Mode bits do not hold root back, which
// is why three of them need a normal user; the immutable flag holds for root too.
enum class Condition {
    AutostartIsAFile,     // $XDG_CONFIG_HOME/autostart is a plain file
    ConfigIsAFile,        // $XDG_CONFIG_HOME itself is a plain file
    ReadOnlyAutostart,    // the autostart folder, for a normal user
    ReadOnlyConfig,       // $XDG_CONFIG_HOME without autostart/, for a normal user
    UnreadableEntry,      // the entry with mode 000, for a normal user
    ImmutableEntry,       // chattr +i on the entry
    ImmutableAutostart,   // chattr +i on the autostart folder
};

} // namespace

// Needed to keep the enum in a test data column. It has to stand outside the unnamed namespace,
// because the macro specialises a template of Qt's at global scope.
Q_DECLARE_METATYPE(Condition)

void TestAutostart::cannotChange_data()
{
    QTest::addColumn<Condition>("condition");
    // The old entry is switched off so that "on" has something to change. With an entry that is
    // already on, "on" could succeed without writing, and the error would not be seen.
    QTest::addColumn<bool>("entryBefore"); // a turned-off entry is there
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("error"); // <entry>, <autostart> stand for the paths

    // The two plain file rows fail at different steps. Here the folder's name is taken, so the
    // error comes when the entry is saved inside it; in the next row the autostart folder cannot
    // even be made.
    QTest::newRow("autostart is a file, on") << Condition::AutostartIsAFile << false << "on"
                                             << "Could not save <entry>: Not a directory";
    QTest::newRow("config is a file, on") << Condition::ConfigIsAFile << false << "on"
                                          << "Could not create the folder <autostart>: Not a directory";
    QTest::newRow("read-only autostart folder, on") << Condition::ReadOnlyAutostart << true << "on"
                                                    << "Could not save <entry>: Permission denied";
    // Removing a file needs write permission on its folder, not on the file. The old entry holds
    // only the program's own lines and Hidden=true, so "off" goes for removal, and the message
    // says remove and not save.
    QTest::newRow("read-only autostart folder, off") << Condition::ReadOnlyAutostart << true << "off"
                                                     << "Could not remove <entry>: Permission denied";
    QTest::newRow("read-only config folder, on") << Condition::ReadOnlyConfig << false << "on"
                                                 << "Could not create the folder <autostart>: Permission denied";
    QTest::newRow("unreadable entry, status") << Condition::UnreadableEntry << true << "status"
                                              << "Could not read <entry>: Permission denied";
    // The immutable flag gives "Operation not permitted", where missing mode bits give "Permission
    // denied". The two texts show that the system's own reason reaches the user.
    QTest::newRow("immutable entry, on") << Condition::ImmutableEntry << true << "on"
                                         << "Could not save <entry>: Operation not permitted";
    QTest::newRow("immutable entry, off") << Condition::ImmutableEntry << true << "off"
                                          << "Could not remove <entry>: Operation not permitted";
    QTest::newRow("immutable autostart folder, on") << Condition::ImmutableAutostart << true << "on"
                                                    << "Could not save <entry>: Operation not permitted";
    QTest::newRow("immutable autostart folder, off") << Condition::ImmutableAutostart << true << "off"
                                                     << "Could not remove <entry>: Operation not permitted";
}

void TestAutostart::cannotChange()
{
    QFETCH(Condition, condition);
    QFETCH(bool, entryBefore);
    QFETCH(QString, word);
    QFETCH(QString, error);

    // Root ignores permissions: those cases run again as a normal user.
    const bool asUser = condition == Condition::ReadOnlyAutostart || condition == Condition::ReadOnlyConfig
        || condition == Condition::UnreadableEntry;
    if (asUser && isRoot())
        RUN_IN_CHILD(normalUserPrefix());

    // The full folder is built for every condition. Those that need less take parts of it away
    // again in the switch below.
    QVERIFY(QDir().mkpath(autostartFolder()));
    if (entryBefore) {
        autostart::turnOn(entry(), Program);
        writeFile(entry(), readFile(entry()) + "Hidden=true\n");
    }
    // When config() is a plain file there can be no autostart folder below it, so the temporary
    // folder that holds the file is watched instead.
    const QString watched = condition == Condition::ConfigIsAFile ? m_dir->path() : autostartFolder();

    // Both live outside the switch because the condition has to last while the command runs, and
    // lift() is called on them near the end.
    std::optional<ReadOnlyFolder> readOnly;
    std::optional<Immutable> immutable;
    switch (condition) {
    case Condition::AutostartIsAFile:
        // The folder has to go first, since the plain file takes over its name.
        QVERIFY(QDir(autostartFolder()).removeRecursively());
        writeFile(autostartFolder(), "not a folder");
        break;
    case Condition::ConfigIsAFile:
        QVERIFY(QDir(config()).removeRecursively());
        writeFile(config(), "not a folder");
        break;
    case Condition::ReadOnlyAutostart:
        readOnly.emplace(autostartFolder());
        break;
    case Condition::ReadOnlyConfig:
        // The order matters: removing autostart/ needs write permission in config(), which the
        // next line takes away.
        QVERIFY(QDir(autostartFolder()).removeRecursively());
        readOnly.emplace(config());
        break;
    case Condition::UnreadableEntry:
        // An empty set of permissions is mode 000, so even the owner cannot open the entry.
        QVERIFY(QFile::setPermissions(entry(), QFileDevice::Permissions()));
        break;
    case Condition::ImmutableEntry:
    case Condition::ImmutableAutostart:
        immutable.emplace(condition == Condition::ImmutableEntry ? entry() : autostartFolder());
        // Setting this flag takes a privilege and a file system that knows it. Where either is
        // lacking, the row is reported as one that cannot run here, not as a failure.
        if (!immutable->isSet())
            QD_CANNOT_RUN(("cannot set the immutable flag here: " + immutable->error()).toLocal8Bit());
        break;
    }
    if (readOnly)
        QVERIFY(readOnly->isSet());
    // Taken after the condition is in place, so the changes made by the setup itself do not count
    // as changes made by the command.
    const FolderSnapshot before = FolderSnapshot::take(watched);

    const Outcome o = run(word);
    error.replace(QStringLiteral("<entry>"), entry()).replace(QStringLiteral("<autostart>"), autostartFolder());
    QCOMPARE(o.code, 1);
    QCOMPARE(o.out, QString());
    QCOMPARE(o.err, QStringLiteral("quillday: ") + error + u'\n');
    // The old entry is as it was, and no temporary file is left beside it.
    QCOMPARE(FolderSnapshot::take(watched), before);

    // Once the condition is gone the same command works.
    if (readOnly)
        QVERIFY(readOnly->lift());
    // The flag has to come off before the command is repeated, as it would block the second run
    // just like the first.
    if (immutable)
        QVERIFY(immutable->lift());
    // The owner may change the mode of a file that he cannot read, so this works from mode 000 and
    // gives 0600.
    if (condition == Condition::UnreadableEntry)
        QVERIFY(QFile::setPermissions(entry(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Just the plain file is taken away and no folder is put back, so the repeated "on" has to
    // make the folders itself.
    if (condition == Condition::AutostartIsAFile || condition == Condition::ConfigIsAFile)
        QVERIFY(QFile::remove(condition == Condition::ConfigIsAFile ? config() : autostartFolder()));
    const Outcome again = run(word);
    QCOMPARE(again.err, QString());
    QCOMPARE(again.code, 0);
    if (word == u"on")
        QVERIFY(autostart::isOn(entry()));
    if (word == u"off")
        QVERIFY(!QFile::exists(entry()));
    // The entry can be read again, but it still carries the Hidden=true line from the setup, so
    // the right answer is "off".
    if (word == u"status")
        QCOMPARE(again.out, QStringLiteral("off\n"));
}

// Without a home folder there is no autostart folder to speak of: every
// word refuses, and nothing is written anywhere.
void TestAutostart::noHomeFolder_data()
{
    QTest::addColumn<QByteArray>("home");          // "<unset>" to unset it
    QTest::addColumn<QByteArray>("xdgConfigHome"); // "<unset>" to unset it
    QTest::newRow("HOME unset") << QByteArray("<unset>") << QByteArray("<unset>");
    // Empty variables are treated like missing ones here too, so there is no path to fall back on.
    QTest::newRow("HOME empty") << QByteArray("") << QByteArray("");
    QTest::newRow("HOME relative") << QByteArray("home") << QByteArray("<unset>");
    QTest::newRow("both relative") << QByteArray("home") << QByteArray("config");
    QTest::newRow("HOME is /, relative config") << QByteArray("<unset>") << QByteArray("config");
}

void TestAutostart::noHomeFolder()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, xdgConfigHome);
    for (const auto &[name, value] : {std::pair{"HOME", home}, std::pair{"XDG_CONFIG_HOME", xdgConfigHome}}) {
        // An unset variable and an empty one are different states of the environment, and a
        // QByteArray column cannot show that difference safely to a reader, so the mark stands for
        // the first.
        if (value == "<unset>")
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    const QString why = QStringLiteral(
        "No home folder is known: HOME is not set to an absolute path, and XDG_CONFIG_HOME is not one either");
    // entryPath() reports the failure by throwing, with the bare reason as its text. The loop
    // below expects the same reason from the command, with "quillday: " in front and exit code 1.
    try {
        autostart::entryPath();
        QFAIL("entryPath() gave a path");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), why);
    }
    for (const char *word : {"on", "off", "status"}) {
        const Outcome o = run(QString::fromLatin1(word));
        QCOMPARE(o.err, QStringLiteral("quillday: ") + why + u'\n');
        QCOMPARE(o.out, QString());
        QCOMPARE(o.code, 1);
    }
    // config() still names the folder that init() had chosen, and none of the three words may have
    // made it.
    QVERIFY(!QFile::exists(config()));
}

// "on" over an entry that is already there changes only what starting at
// login needs: the desktop's switches, the type, the program and its two
// options. The user's own keys, comments, groups and extra arguments stay.
void TestAutostart::onKeepsTheEntry_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // <fresh> stands for the program's own lines
    QTest::addColumn<bool>("valid");       // desktop-file-validate takes what is written

    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Quillday\n";
    const QByteArray exec = "Exec=/usr/bin/quillday /P /QNM";
    QTest::newRow("an extra option") << head + "Exec=quillday -style=fusion\n" << head + exec + " -style=fusion\n"
                                     << true;
    // The old path gives way to the new one, /qnm and /p are dropped in whatever case they stand,
    // and /P /QNM is written right after the path. What remains, -reverse, follows:
    // "/usr/bin/quillday /P /QNM -reverse".
    QTest::newRow("an old path, the options in another case")
        << head + "Exec=/opt/old/quillday /qnm -reverse /p\n" << head + exec + " -reverse\n" << true;
    QTest::newRow("the program's path quoted") << head + "Exec=\"/opt/My Apps/quillday\" /P\n" << head + exec + "\n"
                                               << true;
    // At login there is no file or address to hand over, and %i, %c, %k
    // would hand the program options it does not take.
    QTest::newRow("field codes") << head + "Exec=quillday %U -reverse %i %c\n" << head + exec + " -reverse\n" << true;
    // They would make the login start run a shell command, or refuse to start.
    QTest::newRow("double-dash options") << head + "Exec=quillday --list -reverse --from=2026-01-01\n"
                                         << head + exec + " -reverse\n" << true;
    // The words in front of the program are kept. Only the program's own word is replaced, and the
    // two options go directly behind it, not at the end of the line.
    QTest::newRow("a command before it") << head + "Exec=env LANG=de_DE.UTF-8 quillday -reverse\n"
                                         << head + "Exec=env LANG=de_DE.UTF-8 /usr/bin/quillday /P /QNM -reverse\n"
                                         << true;
    // The arguments are carried over with their quotes and backslashes as they stood in the file.
    // Writing them anew could change the four backslashes shown here as eight.
    QTest::newRow("quoted arguments as written") << head + "Exec=quillday -title \"My day\" \"a\\\\\\\\b\"\n"
                                                 << head + exec + " -title \"My day\" \"a\\\\\\\\b\"\n" << true;
    // \s is the string escape for a blank. It is undone before the line is split, so this is the
    // program with one argument and not one long name.
    QTest::newRow("an escaped blank") << head + "Exec=quillday\\s-reverse\n" << head + exec + " -reverse\n" << true;
    // The name occurs only inside an argument of sh, so the line does not count as one that starts
    // the program, and the whole of it is replaced.
    QTest::newRow("another program") << head + "Exec=sh -c \"sleep 5; quillday\"\n" << head + exec + "\n" << true;
    // A line whose quote never closes cannot be split into arguments, so nothing of it is kept,
    // not even -reverse.
    QTest::newRow("an open quote") << head + "Exec=quillday \"-reverse\n" << head + exec + "\n" << true;
    // A TryExec that is there gets the new path. The rows without one show that none is added to
    // an existing group.
    QTest::newRow("a stale TryExec") << head + "TryExec=/opt/old/quillday\nExec=/opt/old/quillday /P /QNM\n"
                                     << head + "TryExec=/usr/bin/quillday\n" + exec + "\n" << true;
    // Missing keys are added at the end of the group, in the order Type, Name, Exec, after the
    // user's own line.
    QTest::newRow("no Type, Name or Exec") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-Delay=5\n")
                                           << "[Desktop Entry]\nX-GNOME-Autostart-Delay=5\nType=Application\nName=Quillday\n"
                                                  + exec + "\n"
                                           << true;
    // The type is changed in place, while Name and URL stay as the user had them.
    QTest::newRow("a link") << QByteArray("[Desktop Entry]\nType=Link\nName=Q\nURL=file:///\n")
                            << "[Desktop Entry]\nType=Application\nName=Q\nURL=file:///\n" + exec + "\n" << false;
    // Only the values of the two switches change. The blanks around "=" and the CR LF line ends
    // are kept, so the rest of the file stays the same byte for byte.
    QTest::newRow("switched off, blanks around =, CR LF")
        << QByteArray("[Desktop Entry]\r\nType=Application\r\nName=Quillday\r\nExec=/usr/bin/quillday /P /QNM\r\n"
                      "Hidden = true\r\nX-GNOME-Autostart-enabled=false\r\n")
        << QByteArray("[Desktop Entry]\r\nType=Application\r\nName=Quillday\r\nExec=/usr/bin/quillday /P /QNM\r\n"
                      "Hidden = false\r\nX-GNOME-Autostart-enabled=true\r\n")
        << false;
    QTest::newRow("comments, blank lines, a group after")
        << "# mine\n\n" + head + "# the options\nExec=quillday\n\n[X-Mine]\nKey=1\n"
        << "# mine\n\n" + head + "# the options\n" + exec + "\n\n[X-Mine]\nKey=1\n" << true;
    QTest::newRow("no line end at the end") << head + "Exec=quillday" << head + exec + "\n" << true;
    QTest::newRow("empty") << QByteArray() << QByteArray("<fresh>") << true;
    QTest::newRow("only comments") << QByteArray("# a note\n\n") << QByteArray("# a note\n\n<fresh>") << true;
    // The new group goes in front of the first group but behind the comment that opens the file.
    // The Exec line of the action is left as it was.
    QTest::newRow("only an action group") << QByteArray("# a note\n[Desktop Action Quiet]\nName=Quiet\nExec=quillday\n")
                                          << QByteArray("# a note\n<fresh>[Desktop Action Quiet]\nName=Quiet\nExec=quillday\n")
                                          << false;
}

void TestAutostart::onKeepsTheEntry()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, valid);
    after.replace("<fresh>", autostart::entryText(Program));
    QVERIFY(QDir().mkpath(autostartFolder()));
    writeFile(entry(), before);

    autostart::turnOn(entry(), Program);
    QCOMPARE(readFile(entry()), after);
    QVERIFY(autostart::isOn(entry()));
    // The validator is an extra here: without it the row still runs and compares the text.
    // REQUIRE_VALIDATOR() would give up the whole case.
    if (valid && haveValidator())
        QCOMPARE(validatorComplaints(entry()), QString());
    // Once more changes nothing, and nothing is left beside the entry.
    autostart::turnOn(entry(), Program);
    QCOMPARE(readFile(entry()), after);
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{AppId + ".desktop"});
}

void TestAutostart::onKeepsTheFileMode()
{
    QCOMPARE(run(QStringLiteral("on")).code, 0);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(entry(), mode));
    // The added line forces the next "on" to rewrite the file; without it the mode could survive
    // simply because nothing was written.
    writeFile(entry(), readFile(entry()) + "Hidden=true\n");
    QCOMPARE(run(QStringLiteral("on")).code, 0);
    QVERIFY(autostart::isOn(entry()));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(entry()).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits. Read and write for the owner are
    // 0600 and read for the group is 0040, which makes 0640.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

// A file whose lines a desktop cannot read as an entry is not guessed at:
// "on" says which line, and the file stays as it is.
void TestAutostart::onRefusesWhatIsNoEntry_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("a host name") << QByteArray("myhost\n") << "line 1 is neither a group, a key nor a comment";
    QTest::newRow("a stray line in the group")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Quillday\nExec=quillday\noops\n")
        << "line 5 is neither a group, a key nor a comment";
    QTest::newRow("keys before any group") << QByteArray("# mine\nType=Application\n[Desktop Entry]\nName=Q\n")
                                           << "line 2 is a key outside any group";
    QTest::newRow("a key without a name") << QByteArray("[Desktop Entry]\n=x\n")
                                          << "line 2 is neither a group, a key nor a comment";
}

void TestAutostart::onRefusesWhatIsNoEntry()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    QVERIFY(QDir().mkpath(autostartFolder()));
    writeFile(entry(), text);
    const FolderSnapshot before = FolderSnapshot::take(autostartFolder());
    const Outcome o = run(QStringLiteral("on"));
    // Giving both values to one arg() call fills %1 and %2 in a single pass, so a percent sign in
    // the path is not taken for a place to fill.
    QCOMPARE(o.err, QStringLiteral("quillday: Could not turn on %1: %2\n").arg(entry(), why));
    QCOMPARE(o.code, 1);
    QCOMPARE(FolderSnapshot::take(autostartFolder()), before);
}

// "off" removes an entry that holds nothing but what "on" writes; one that
// holds something of the user's is switched off instead, so that "on" can
// bring it back.
void TestAutostart::offKeepsTheUsersKeys_data()
{
    QTest::addColumn<QByteArray>("before"); // <own> stands for the program's own entry
    QTest::addColumn<QByteArray>("after");  // <removed>: no file is left

    const QByteArray own = autostart::entryText(Program);
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Quillday\nExec=/usr/bin/quillday /P /QNM\n";
    QTest::newRow("the program's own") << own << QByteArray("<removed>");
    QTest::newRow("its own, switched off") << own + "Hidden=true\n" << QByteArray("<removed>");
    // The path does not have to match the running program: an entry written for an older place is
    // still the program's own and is removed.
    QTest::newRow("its own, for another path") << autostart::entryText(QStringLiteral("/opt/old/quillday"))
                                               << QByteArray("<removed>");
    QTest::newRow("empty") << QByteArray() << QByteArray("<removed>");
    // The delay is the user's, so the file stays and is switched off by a Hidden line at its end.
    // There was no X-GNOME-Autostart-enabled line, and none is added.
    QTest::newRow("a key of the user's") << head + "X-GNOME-Autostart-Delay=20\n"
                                         << head + "X-GNOME-Autostart-Delay=20\nHidden=true\n";
    // A comment alone is enough to keep the file. The expected text comes from entryText(), with
    // enabled=true turned to false where it stands and Hidden=true added at the end.
    QTest::newRow("a comment of the user's")
        << "# mine\n" + own
        << "# mine\n" + QByteArray(own).replace("enabled=true", "enabled=false") + "Hidden=true\n";
    // Switches that exist are changed where they stand, so no second Hidden line appears. The
    // Hidden in [X-Mine] belongs to another group and keeps its value.
    QTest::newRow("the desktop's switches there")
        << head + "Hidden=false\nX-GNOME-Autostart-enabled=true\nName[de]=Q\n\n[X-Mine]\nHidden=false\n"
        << head + "Hidden=true\nX-GNOME-Autostart-enabled=false\nName[de]=Q\n\n[X-Mine]\nHidden=false\n";
    // It starts nothing already; the user's lines stay.
    QTest::newRow("no entry group") << QByteArray("myhost\n") << QByteArray("myhost\n");
}

void TestAutostart::offKeepsTheUsersKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(QDir().mkpath(autostartFolder()));
    writeFile(entry(), before);
    const Outcome o = run(QStringLiteral("off"));
    QCOMPARE(o.err, QString());
    QCOMPARE(o.code, 0);
    if (after == "<removed>") {
        QVERIFY(!QFile::exists(entry()));
        return;
    }
    QCOMPARE(readFile(entry()), after);
    QVERIFY(!autostart::isOn(entry()));
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{AppId + ".desktop"});
    // Only a text that begins with the group header is put to the validator, which leaves out the
    // rows that begin with a comment or with "myhost".
    if (after.startsWith("[Desktop Entry]") && haveValidator())
        QCOMPARE(validatorComplaints(entry()), QString());
}

// What a desktop starts: a [Desktop Entry] group of Type=Application with
// an Exec line, not switched off.
void TestAutostart::statusOfAnEntry_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("on");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("comments only") << QByteArray("# Hidden=false\n\n") << false;
    // Asking for the status does not refuse such a file as "on" does; a text without an entry
    // group simply starts nothing.
    QTest::newRow("no group") << QByteArray("myhost\n") << false;
    QTest::newRow("keys outside a group") << QByteArray("Type=Application\nExec=quillday\n") << false;
    QTest::newRow("an action group only") << QByteArray("[Desktop Action A]\nType=Application\nExec=quillday\n") << false;
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\nName=Q\n") << false;
    QTest::newRow("blank Exec") << QByteArray("[Desktop Entry]\nType=Application\nName=Q\nExec= \n") << false;
    QTest::newRow("no Type") << QByteArray("[Desktop Entry]\nName=Q\nExec=quillday\n") << false;
    QTest::newRow("Type=Link") << QByteArray("[Desktop Entry]\nType=Link\nName=Q\nExec=quillday\n") << false;
    // The group ends at the next header, so this Exec belongs to [X-A] and the entry itself has
    // none.
    QTest::newRow("Exec in the next group") << QByteArray("[Desktop Entry]\nType=Application\n[X-A]\nExec=q\n") << false;
    QTest::newRow("the smallest that starts") << QByteArray("[Desktop Entry]\nType=Application\nExec=quillday\n")
                                              << true;
    // The Hidden=true stands in an earlier group and does not count, and blanks around "=" are
    // accepted for Type and Exec.
    QTest::newRow("after a comment and another group")
        << QByteArray("# c\n[X-A]\nHidden=true\n[Desktop Entry]\nType = Application\nExec = quillday\n") << true;
    QTest::newRow("a localised Hidden is no switch")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=quillday\nHidden[de]=true\n") << true;
}

void TestAutostart::statusOfAnEntry()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, on);
    QVERIFY(QDir().mkpath(autostartFolder()));
    writeFile(entry(), text);
    QCOMPARE(autostart::isOn(entry()), on);
}

namespace {

// What stands in the entry's place instead of a file. The first two block all three words; the
// link to itself can be told from them because "on" may replace it.
enum class Special { Fifo, Folder, LinkLoop };

} // namespace

Q_DECLARE_METATYPE(Special)

// Something other than a file where the entry belongs is reported and left
// alone; a FIFO is never opened (its reader would wait for a writer).
void TestAutostart::notARegularFile_data()
{
    QTest::addColumn<Special>("special");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("error"); // <entry> stands for its path
    const QString notRegular = QStringLiteral("Could not read <entry>: it is not a regular file");
    // addRow() builds its name like printf, so each word gets rows of its own, such as "FIFO,
    // off".
    for (const char *word : {"on", "off", "status"}) {
        QTest::addRow("FIFO, %s", word) << Special::Fifo << QString::fromLatin1(word) << notRegular;
        QTest::addRow("folder, %s", word) << Special::Folder << QString::fromLatin1(word) << notRegular;
    }
    // A link is replaced or removed, never followed to write.
    QTest::newRow("link to itself, status") << Special::LinkLoop << "status"
                                            << "Could not read <entry>: Too many levels of symbolic links";
}

void TestAutostart::notARegularFile()
{
    QFETCH(Special, special);
    QFETCH(QString, word);
    QFETCH(QString, error);
    QVERIFY(QDir().mkpath(autostartFolder()));
    const QByteArray path = QFile::encodeName(entry());
    switch (special) {
    case Special::Fifo: QCOMPARE(::mkfifo(path.constData(), 0600), 0); break;
    case Special::Folder: QVERIFY(QDir().mkdir(entry())); break;
    // The link is given its own path as target, so following it leads round in a circle until the
    // system gives up.
    case Special::LinkLoop: QVERIFY(QFile::link(entry(), entry())); break;
    }
    const Outcome o = run(word);
    QCOMPARE(o.err, QStringLiteral("quillday: ") + error.replace(QStringLiteral("<entry>"), entry()) + u'\n');
    QCOMPARE(o.out, QString());
    QCOMPARE(o.code, 1);
    struct stat st {};
    // lstat() looks at the link itself. stat() would follow it and fail on the loop.
    QCOMPARE(::lstat(path.constData(), &st), 0);
    switch (special) {
    case Special::Fifo: QVERIFY(S_ISFIFO(st.st_mode)); break;
    case Special::Folder: QVERIFY(S_ISDIR(st.st_mode)); break;
    case Special::LinkLoop: QVERIFY(S_ISLNK(st.st_mode)); break;
    }
    // QDir::System is needed here, because without it Qt leaves FIFOs and links that lead nowhere
    // out of the list.
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{AppId + ".desktop"});
    // A link that leads nowhere is replaced by "on" and removed by "off".
    if (special == Special::LinkLoop) {
        QCOMPARE(run(QStringLiteral("on")).code, 0);
        QVERIFY(autostart::isOn(entry()));
    }
}

// "on", "off" and "status" while something else keeps making and removing
// the entry as fast as it can (a second shell, the menu, a desktop's own
// settings): each does its work and says nothing about a file that was
// there a moment before.
void TestAutostart::onAndOffAtOnce()
{
    QVERIFY(QDir().mkpath(autostartFolder()));
    const QString path = entry();
    const QByteArray name = QFile::encodeName(path);
    // The spare file lies in the same folder, hence on the same file system, so rename() can put
    // it in place in one step. The commands then meet a complete entry or none, not a half-written
    // one.
    const QByteArray spare = QFile::encodeName(autostartFolder() + QStringLiteral("/spare"));
    const QByteArray own = autostart::entryText(Program);
    std::atomic<bool> done = false;
    std::unique_ptr<QThread> other(QThread::create([&] {
        while (!done) {
            QFile f(QString::fromLocal8Bit(spare));
            // Only a fully written spare file is moved into place. If opening or writing fails,
            // the round goes on to unlink().
            if (f.open(QIODevice::WriteOnly) && f.write(own) == own.size()) {
                // QFile holds written bytes in a buffer, so the file is closed first; otherwise
                // the entry could appear under its name while still empty.
                f.close();
                ::rename(spare.constData(), name.constData());
            }
            ::unlink(name.constData());
        }
    }));
    other->start();
    // Errors are collected and checked after the loop. A failing check inside it would leave the
    // slot while the other thread is still using these local variables.
    QStringList failures;
    // Even rounds turn the entry on and odd ones turn it off. The answer of isOn() is dropped
    // because either is right at that moment; what counts is that nothing throws. Five errors are
    // enough to end the loop early.
    for (int i = 0; i < 2000 && failures.size() < 5; ++i) {
        try {
            if (i % 2 == 0)
                autostart::turnOn(path, Program);
            else
                autostart::turnOff(path);
            (void)autostart::isOn(path);
        } catch (const QuilldayError &e) {
            failures << e.text();
        }
    }
    // The other thread looks at this flag once per round, so it has to be set before the wait
    // below, which would otherwise run into its time limit.
    done = true;
    QVERIFY(other->wait(QDeadlineTimer(patience(std::chrono::minutes(4)))));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    // Nothing of the program's own is left beside the entry.
    QFile::remove(QString::fromLocal8Bit(spare));
    // Whether the entry is left depends on how the two sides met, so an empty folder and the entry
    // alone are both accepted. Any further name is a leftover and fails.
    const QStringList left = QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty() || left == QStringList{AppId + ".desktop"}, qPrintable(left.join(u' ')));
}

// The .moc include has to follow in this source file, because the class with Q_OBJECT is declared
// here and not in a header.
QD_TEST_MAIN(QCoreApplication, TestAutostart)
#include "tst_autostart.moc"
