// Starting at login: the shell command "--autostart on|off|status" on a
// temporary XDG_CONFIG_HOME, the entry it writes checked by
// desktop-file-validate, entries the desktop turned off, and folders and
// files that cannot be written.
#include "AppId.h"
#include "Autostart.h"
#include "DataFiles.h"
#include "Error.h"
#include "FaultConditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <optional>

using namespace qd;
using namespace qd::faults;
using namespace qd::testing;

namespace {

const QString Program = QStringLiteral("/usr/bin/quillday");

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome run(const QString &word, const QString &program = Program)
{
    Outcome o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    o.code = autostart::runCommand(word, program, out, err);
    return o;
}


// The value of key in an entry's text ("" when it has none).
QByteArray valueOf(const QByteArray &entry, const QByteArray &key)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QByteArray();
}

bool haveValidator()
{
    return !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
}

// The cases that validate the entry they write cannot run without the validator.
#define REQUIRE_VALIDATOR()                                                              \
    do {                                                                                 \
        if (!haveValidator())                                                            \
            QD_CANNOT_RUN("desktop-file-validate is not installed (desktop-file-utils)"); \
    } while (false)

// desktop-file-validate's complaints about the entry at path; empty when none.
QString validatorComplaints(const QString &path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("desktop-file-validate"), {path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode() == 0 ? output : output + QStringLiteral(" (exit %1)").arg(p.exitCode());
}

} // namespace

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

private:
    QString config() const { return m_dir->filePath(QStringLiteral("config")); }
    QString autostartFolder() const { return config() + QStringLiteral("/autostart"); }
    QString entry() const { return autostartFolder() + u'/' + AppId + QStringLiteral(".desktop"); }

    std::optional<QTemporaryDir> m_dir;
};

void TestAutostart::init()
{
    // Nothing here may reach the user's own settings or data.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    qputenv("QUILLDAY_DATA_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
}

void TestAutostart::cleanup()
{
    m_dir.reset();
}

void TestAutostart::entryPath_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome"); // "<unset>" to unset it
    QTest::addColumn<QString>("base");             // the folder that holds autostart/

    QTest::newRow("set") << QByteArray("/somewhere/cfg") << QStringLiteral("/somewhere/cfg");
    QTest::newRow("trailing slash") << QByteArray("/somewhere/cfg/") << QStringLiteral("/somewhere/cfg");
    QTest::newRow("unset") << QByteArray("<unset>") << QStringLiteral("<home>/.config");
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
    QCOMPARE(autostart::entryPath(), base + QStringLiteral("/autostart/org.quillday.Quillday.desktop"));
}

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
    QVERIFY(!QFile::exists(config()));

    // "on" makes the missing folders, private to the user as XDG asks.
    o = run(QStringLiteral("on"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out + o.err, QString());
    QVERIFY(QFile::exists(entry()));
    QCOMPARE(QFileInfo(config()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{AppId + ".desktop"});
    const QByteArray written = readFile(entry());
    QCOMPARE(valueOf(written, "Exec"), QByteArray("/usr/bin/quillday /P /QNM"));
    QCOMPARE(validatorComplaints(entry()), QString());

    o = run(QStringLiteral("status"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out, QStringLiteral("on\n"));
    // "on" again writes the same entry.
    QCOMPARE(run(QStringLiteral("on")).code, 0);
    QCOMPARE(readFile(entry()), written);

    o = run(QStringLiteral("off"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out + o.err, QString());
    QVERIFY(!QFile::exists(entry()));
    QCOMPARE(run(QStringLiteral("status")).out, QStringLiteral("off\n"));
}

void TestAutostart::entryStartsTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("exec");    // as it stands in the file
    QTest::addColumn<QByteArray>("tryExec"); // as it stands in the file

    QTest::newRow("plain path") << QStringLiteral("/usr/local/bin/quillday")
                                << QByteArray("/usr/local/bin/quillday /P /QNM") << QByteArray("/usr/local/bin/quillday");
    QTest::newRow("blank in a folder name") << QStringLiteral("/opt/My Apps/quillday")
                                            << QByteArray("\"/opt/My Apps/quillday\" /P /QNM")
                                            << QByteArray("/opt/My Apps/quillday");
    // Inside quotes ", `, $ and \ take a backslash; the string escapes then
    // double every backslash.
    QTest::newRow("quote, dollar, backquote") << QStringLiteral("/opt/a\"b$c`d/quillday")
                                              << QByteArray("\"/opt/a\\\\\"b\\\\$c\\\\`d/quillday\" /P /QNM")
                                              << QByteArray("/opt/a\"b$c`d/quillday");
    QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/quillday")
                               << QByteArray("\"/opt/a\\\\\\\\b/quillday\" /P /QNM") << QByteArray("/opt/a\\\\b/quillday");
    QTest::newRow("percent") << QStringLiteral("/opt/100%/quillday") << QByteArray("/opt/100%%/quillday /P /QNM")
                             << QByteArray("/opt/100%/quillday");
    QTest::newRow("tilde and semicolon") << QStringLiteral("/opt/~q;r/quillday")
                                         << QByteArray("\"/opt/~q;r/quillday\" /P /QNM") << QByteArray("/opt/~q;r/quillday");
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
    QTest::newRow("Hidden = true, CR LF") << QByteArray("Hidden = true\r\n") << false;
    QTest::newRow("Hidden=false") << QByteArray("Hidden=false\n") << true;
    // What GNOME's own switch writes when the user turns the entry off.
    QTest::newRow("X-GNOME-Autostart-enabled=false") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("Hidden=true commented out") << QByteArray("#Hidden=true\n") << true;
    QTest::newRow("Hidden=true in an action group") << QByteArray("[Desktop Action x]\nName=x\nHidden=true\n") << true;
}

void TestAutostart::turnedOffByTheDesktop()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, on);

    QCOMPARE(run(QStringLiteral("on")).code, 0);
    writeFile(entry(), readFile(entry()) + extra);
    QCOMPARE(autostart::isOn(entry()), on);
    const Outcome o = run(QStringLiteral("status"));
    QCOMPARE(o.code, 0);
    QCOMPARE(o.out, on ? QStringLiteral("on\n") : QStringLiteral("off\n"));
    QCOMPARE(o.err, QString());

    // "on" turns it on again, whatever the desktop had set.
    QCOMPARE(run(QStringLiteral("on")).code, 0);
    QVERIFY(autostart::isOn(entry()));
}

void TestAutostart::badWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("missing") << QString();
    // Only the ASCII letters a to z change case: a long s is no "s".
    QTest::newRow("long s") << QStringLiteral("\u017Ftatus");
    QTest::newRow("other word") << QStringLiteral("yes");
    QTest::newRow("trailing blank") << QStringLiteral("status ");
}

void TestAutostart::badWord()
{
    QFETCH(QString, word);
    const Outcome o = run(word);
    QCOMPARE(o.code, 2);
    QCOMPARE(o.out, QString());
    QCOMPARE(o.err, QStringLiteral("Usage: quillday --autostart on|off|status\n"));
    QVERIFY(!QFile::exists(config()));
}

void TestAutostart::wordInAnyLetterCase_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("off");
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
    QCOMPARE(run(status).out, QStringLiteral("off\n"));
}

namespace {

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

Q_DECLARE_METATYPE(Condition)

void TestAutostart::cannotChange_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("entryBefore"); // a turned-off entry is there
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("error"); // <entry>, <autostart> stand for the paths

    QTest::newRow("autostart is a file, on") << Condition::AutostartIsAFile << false << "on"
                                             << "Could not save <entry>: Not a directory";
    QTest::newRow("config is a file, on") << Condition::ConfigIsAFile << false << "on"
                                          << "Could not create the folder <autostart>: Not a directory";
    QTest::newRow("read-only autostart folder, on") << Condition::ReadOnlyAutostart << true << "on"
                                                    << "Could not save <entry>: Permission denied";
    QTest::newRow("read-only autostart folder, off") << Condition::ReadOnlyAutostart << true << "off"
                                                     << "Could not remove <entry>: Permission denied";
    QTest::newRow("read-only config folder, on") << Condition::ReadOnlyConfig << false << "on"
                                                 << "Could not create the folder <autostart>: Permission denied";
    QTest::newRow("unreadable entry, status") << Condition::UnreadableEntry << true << "status"
                                              << "Could not read <entry>: Permission denied";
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

    QVERIFY(QDir().mkpath(autostartFolder()));
    if (entryBefore) {
        autostart::turnOn(entry(), Program);
        writeFile(entry(), readFile(entry()) + "Hidden=true\n");
    }
    const QString watched = condition == Condition::ConfigIsAFile ? m_dir->path() : autostartFolder();

    std::optional<ReadOnlyFolder> readOnly;
    std::optional<Immutable> immutable;
    switch (condition) {
    case Condition::AutostartIsAFile:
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
        QVERIFY(QDir(autostartFolder()).removeRecursively());
        readOnly.emplace(config());
        break;
    case Condition::UnreadableEntry:
        QVERIFY(QFile::setPermissions(entry(), QFileDevice::Permissions()));
        break;
    case Condition::ImmutableEntry:
    case Condition::ImmutableAutostart:
        immutable.emplace(condition == Condition::ImmutableEntry ? entry() : autostartFolder());
        if (!immutable->isSet())
            QD_CANNOT_RUN(("cannot set the immutable flag here: " + immutable->error()).toLocal8Bit());
        break;
    }
    if (readOnly)
        QVERIFY(readOnly->isSet());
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
    if (immutable)
        QVERIFY(immutable->lift());
    if (condition == Condition::UnreadableEntry)
        QVERIFY(QFile::setPermissions(entry(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (condition == Condition::AutostartIsAFile || condition == Condition::ConfigIsAFile)
        QVERIFY(QFile::remove(condition == Condition::ConfigIsAFile ? config() : autostartFolder()));
    const Outcome again = run(word);
    QCOMPARE(again.err, QString());
    QCOMPARE(again.code, 0);
    if (word == u"on")
        QVERIFY(autostart::isOn(entry()));
    if (word == u"off")
        QVERIFY(!QFile::exists(entry()));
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
        if (value == "<unset>")
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    const QString why = QStringLiteral(
        "No home folder is known: HOME is not set to an absolute path, and XDG_CONFIG_HOME is not one either");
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
    QVERIFY(!QFile::exists(config()));
}

QD_TEST_MAIN(QCoreApplication, TestAutostart)
#include "tst_autostart.moc"
