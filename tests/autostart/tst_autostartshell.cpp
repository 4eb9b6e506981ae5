// SPDX-License-Identifier: GPL-3.0-or-later
// "--autostart on|off|status" as a user runs it: the real program on a
// temporary XDG_CONFIG_HOME. A user's own entry keeps its keys, comments and
// groups; a symlinked entry is replaced, never written through; entries
// that start nothing say "off"; a FIFO is reported, not opened; no home
// folder is a clear refusal; the words in any letter case; "on" and "off"
// at the same time.
#include "AppId.h"
#include "DataFiles.h"
#include "EntryValidator.h"
#include "Isolation.h"
#include "ShellRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qd;
using namespace qd::testing;

namespace {

// The program as the entry names it.
QByteArray program()
{
    return QFileInfo(QStringLiteral(QUILLDAY_BINARY)).canonicalFilePath().toUtf8();
}

QByteArray withProgram(QByteArray text)
{
    return text.replace("<program>", program());
}

// An entry a user made their own: a comment before the group and one among
// the keys, a translation, a delay before the start, an old program path
// with an extra Qt option and a field code, an action group; the desktop's
// switches set to off.
const QByteArray UsersEntry =
    "# Started at login, a little after the panel\n"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Quillday\n"
    "Name[de]=Quillday-Erinnerung\n"
    "# the German comment is my own\n"
    "Comment=Today's reminders\n"
    "Comment[de]=Die Erinnerungen des Tages\n"
    "Exec=/opt/old/bin/quillday /QNM -style=fusion %U\n"
    "Icon=org.quillday.Quillday\n"
    "Terminal=false\n"
    "X-GNOME-Autostart-Delay=20\n"
    "X-GNOME-Autostart-enabled=false\n"
    "Hidden=true\n"
    "Actions=Quiet;\n"
    "\n"
    "[Desktop Action Quiet]\n"
    "Name=Only the day's list\n"
    "Exec=quillday --list\n";

// The same entry turned on: the program and both options run, the user's own
// option stays; the switches say on; every other line as it was.
const QByteArray UsersEntryOn =
    "# Started at login, a little after the panel\n"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Quillday\n"
    "Name[de]=Quillday-Erinnerung\n"
    "# the German comment is my own\n"
    "Comment=Today's reminders\n"
    "Comment[de]=Die Erinnerungen des Tages\n"
    "Exec=<program> /P /QNM -style=fusion\n"
    "Icon=org.quillday.Quillday\n"
    "Terminal=false\n"
    "X-GNOME-Autostart-Delay=20\n"
    "X-GNOME-Autostart-enabled=true\n"
    "Hidden=false\n"
    "Actions=Quiet;\n"
    "\n"
    "[Desktop Action Quiet]\n"
    "Name=Only the day's list\n"
    "Exec=quillday --list\n";

// What a folder holds: every name, with the bytes of the regular files
// (a FIFO is never opened).
QStringList folderState(const QString &folder)
{
    QStringList state;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        QString line = info.fileName();
        struct stat st {};
        if (::lstat(QFile::encodeName(info.filePath()).constData(), &st) == 0 && S_ISREG(st.st_mode))
            line += u' ' + QString::fromLatin1(readFile(info.filePath()).toHex());
        state << line;
    }
    return state;
}

bool isFifo(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

class TestAutostartShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keepsTheUsersEntry();
    void symlinkedEntryIsReplaced_data();
    void symlinkedEntryIsReplaced();
    void offRemovesALinkNotItsTarget();
    void entriesThatStartNothingAreOff_data();
    void entriesThatStartNothingAreOff();
    void fifoIsReportedNotOpened_data();
    void fifoIsReportedNotOpened();
    void noHomeFolder_data();
    void noHomeFolder();
    void configHomeWithoutHome();
    void wordsInAnyLetterCase();
    void onAndOffAtTheSameTime();

private:
    QString config() const { return m_tmp->filePath(QStringLiteral("config")); }
    QString folder() const { return config() + QStringLiteral("/autostart"); }
    QString entry() const { return folder() + u'/' + AppId + QStringLiteral(".desktop"); }
    QString outside() const { return m_tmp->filePath(QStringLiteral("elsewhere")); }
    ShellRun shell() const
    {
        ShellRun run;
        run.configHome = config();
        run.dataDir = m_tmp->filePath(QStringLiteral("data"));
        const QString home = m_tmp->filePath(QStringLiteral("home"));
        run.adjust = [home](QProcessEnvironment &env) { env.insert(QStringLiteral("HOME"), home); };
        return run;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestAutostartShell::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(QDir().mkpath(outside()));
}

void TestAutostartShell::keepsTheUsersEntry()
{
    REQUIRE_VALIDATOR();
    const ShellRun run = shell();
    writeFile(entry(), UsersEntry);
    QCOMPARE(validatorComplaints(entry()), QString());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("off\n"));

    ShellResult r = run({"--autostart", "on"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QCOMPARE(readFile(entry()), withProgram(UsersEntryOn));
    QCOMPARE(validatorComplaints(entry()), QString());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("on\n"));
    // Once more changes nothing.
    QCOMPARE(run({"--autostart", "on"}).code, 0);
    QCOMPARE(readFile(entry()), withProgram(UsersEntryOn));

    // "off" keeps the user's keys too: it switches the entry off instead of
    // removing it, and "on" brings it back as it was.
    r = run({"--autostart", "off"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QByteArray off = withProgram(UsersEntryOn);
    off.replace("X-GNOME-Autostart-enabled=true\n", "X-GNOME-Autostart-enabled=false\n")
        .replace("Hidden=false\n", "Hidden=true\n");
    QCOMPARE(readFile(entry()), off);
    QCOMPARE(validatorComplaints(entry()), QString());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("off\n"));
    QCOMPARE(run({"--autostart", "on"}).code, 0);
    QCOMPARE(readFile(entry()), withProgram(UsersEntryOn));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{AppId + ".desktop"});
}

void TestAutostartShell::symlinkedEntryIsReplaced_data()
{
    QTest::addColumn<QByteArray>("target"); // "<none>": the link dangles; "<fifo>": a FIFO
    QTest::addColumn<QByteArray>("after");  // the entry "on" leaves; empty: the program's own

    QTest::newRow("to a copy of /etc/hostname") << QByteArray("myhost\n") << QByteArray();
    QTest::newRow("to the user's entry elsewhere") << UsersEntry << UsersEntryOn;
    QTest::newRow("dangling") << QByteArray("<none>") << QByteArray();
    QTest::newRow("to a FIFO") << QByteArray("<fifo>") << QByteArray();
}

void TestAutostartShell::symlinkedEntryIsReplaced()
{
    REQUIRE_VALIDATOR();
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, after);
    const QString targetPath = outside() + QStringLiteral("/hostname");
    if (target == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(targetPath).constData(), 0600), 0);
    else if (target != "<none>")
        writeFile(targetPath, target);
    QVERIFY(QFile::link(targetPath, entry()));
    const QStringList before = folderState(outside());

    const ShellRun run = shell();
    const ShellResult r = run({"--autostart", "on"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    // The link itself is replaced by the entry; what it pointed to is as it
    // was, and nothing new stands beside it.
    QVERIFY(!QFileInfo(entry()).isSymLink());
    QVERIFY(QFileInfo(entry()).isFile());
    QCOMPARE(folderState(outside()), before);
    QCOMPARE(QFileInfo::exists(targetPath), target != "<none>");
    if (target == "<fifo>")
        QVERIFY(isFifo(targetPath));
    const QByteArray written = readFile(entry());
    if (after.isEmpty())
        QVERIFY2(written.contains(withProgram("\nExec=<program> /P /QNM\n")), written.constData());
    else
        QCOMPARE(written, withProgram(after));
    QCOMPARE(validatorComplaints(entry()), QString());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("on\n"));
}

void TestAutostartShell::offRemovesALinkNotItsTarget()
{
    const QString targetPath = outside() + QStringLiteral("/mine.desktop");
    writeFile(targetPath, UsersEntryOn);
    QVERIFY(QFile::link(targetPath, entry()));
    const ShellRun run = shell();
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("on\n"));
    const ShellResult r = run({"--autostart", "off"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(!QFileInfo(entry()).isSymLink() && !QFileInfo::exists(entry()));
    QCOMPARE(readFile(targetPath), UsersEntryOn);
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("off\n"));
}

void TestAutostartShell::entriesThatStartNothingAreOff_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank lines and comments") << QByteArray("\n# nothing here yet\n\n");
    QTest::newRow("no group at all") << QByteArray("myhost\n");
    QTest::newRow("only an action group") << QByteArray("[Desktop Action Quiet]\nName=Quiet\nExec=quillday\n");
    QTest::newRow("keys before any group") << QByteArray("Type=Application\nName=Quillday\nExec=quillday /P /QNM\n");
    QTest::newRow("another group's name") << QByteArray("[Desktop Entryx]\nType=Application\nName=Q\nExec=quillday\n");
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\nName=Quillday\n");
    QTest::newRow("empty Exec") << QByteArray("[Desktop Entry]\nType=Application\nName=Quillday\nExec=\n");
    QTest::newRow("a link, not a program") << QByteArray("[Desktop Entry]\nType=Link\nName=Q\nExec=quillday\nURL=https://example.org/\n");
    QTest::newRow("no Type") << QByteArray("[Desktop Entry]\nName=Quillday\nExec=quillday /P /QNM\n");
}

void TestAutostartShell::entriesThatStartNothingAreOff()
{
    QFETCH(QByteArray, text);
    writeFile(entry(), text);
    const ShellResult r = shell()({"--autostart", "status"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray("off\n"));
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(entry()), text);
}

void TestAutostartShell::fifoIsReportedNotOpened_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("linked"); // the entry is a symlink to the FIFO
    for (const char *word : {"status", "on", "off"}) {
        QTest::addRow("%s, the entry", word) << QString::fromLatin1(word) << false;
        if (QByteArrayView(word) == "status")
            QTest::addRow("%s, a link to it", word) << QString::fromLatin1(word) << true;
    }
}

void TestAutostartShell::fifoIsReportedNotOpened()
{
    QFETCH(QString, word);
    QFETCH(bool, linked);
    const QString fifo = linked ? outside() + QStringLiteral("/fifo") : entry();
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (linked)
        QVERIFY(QFile::link(fifo, entry()));

    // A reader that opened the FIFO would wait for a writer for good.
    const ShellResult r = shell()({"--autostart", word});
    QCOMPARE(r.err, "quillday: Could not read " + QFile::encodeName(entry()) + ": it is not a regular file\n");
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.code, 1);
    QVERIFY(isFifo(fifo));
}

void TestAutostartShell::noHomeFolder_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("home"); // "<unset>" to unset it
    for (const char *word : {"on", "off", "status"}) {
        QTest::addRow("%s, HOME unset", word) << QString::fromLatin1(word) << QStringLiteral("<unset>");
        QTest::addRow("%s, HOME empty", word) << QString::fromLatin1(word) << QString();
        QTest::addRow("%s, HOME relative", word) << QString::fromLatin1(word) << QStringLiteral("home");
    }
}

void TestAutostartShell::noHomeFolder()
{
    QFETCH(QString, word);
    QFETCH(QString, home);
    ShellRun run = shell();
    run.workDir = QStringLiteral("/");
    run.adjust = [home](QProcessEnvironment &env) {
        env.remove(QStringLiteral("HOME"));
        if (home != u"<unset>")
            env.insert(QStringLiteral("HOME"), home);
        // A relative XDG_CONFIG_HOME is ignored as well.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("config"));
    };
    // As a normal user, so that a program that still took "/" for the home
    // folder could not write there.
    if (isRoot())
        run.prefix = normalUserPrefix();
    if (!run.prefix.isEmpty() && QStandardPaths::findExecutable(run.prefix.first()).isEmpty())
        QD_CANNOT_RUN("setpriv is not installed");
    const bool hadRootConfig = QFileInfo::exists(QStringLiteral("/.config"));

    const ShellResult r = run({"--autostart", word});
    // A build folder a normal user cannot reach.
    if (!run.prefix.isEmpty() && r.err.startsWith(run.prefix.first().toLocal8Bit() + ':'))
        QD_CANNOT_RUN("the program cannot run as a normal user here: " + r.errLine());
    QCOMPARE(QString::fromLocal8Bit(r.err),
             QStringLiteral("quillday: No home folder is known: HOME is not set to an absolute path, and "
                            "XDG_CONFIG_HOME is not one either\n"));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.code, 1);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.config")), hadRootConfig);
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("config/autostart/") + AppId + ".desktop")));
}

void TestAutostartShell::configHomeWithoutHome()
{
    ShellRun run = shell();
    run.adjust = [](QProcessEnvironment &env) { env.remove(QStringLiteral("HOME")); };
    ShellResult r = run({"--autostart", "on"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(QFileInfo(entry()).isFile());
    QCOMPARE(run({"--autostart", "status"}).out, QByteArray("on\n"));
}

void TestAutostartShell::wordsInAnyLetterCase()
{
    const ShellRun run = shell();
    ShellResult r = run({"--autostart", "ON"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(QFileInfo(entry()).isFile());
    r = run({"--autostart", "STATUS"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray("on\n"));
    r = run({"--autostart=Off"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
    QVERIFY(!QFileInfo::exists(entry()));
    QCOMPARE(run({"--autostart", "Status"}).out, QByteArray("off\n"));
    QCOMPARE(run({"--autostart", "oN"}).code, 0);
    QCOMPARE(run({"--autostart", "sTaTuS"}).out, QByteArray("on\n"));
}

// Two runs that change the entry at the same time both do what they were
// asked, or what the other left is as good: neither reports a failure.
void TestAutostartShell::onAndOffAtTheSameTime()
{
    const ShellRun run = shell();
    for (int round = 0; round < 40; ++round) {
        std::vector<ShellProcess> runs;
        for (int i = 0; i < 4; ++i)
            runs.push_back(run.start({"--autostart", i % 2 ? "off" : "on"}));
        for (ShellProcess &p : runs) {
            const ShellResult r = p.finish();
            QVERIFY2(r.code == 0 && r.err.isEmpty(), r.err.constData());
        }
        const QByteArray status = run({"--autostart", "status"}).out;
        QVERIFY2(status == "on\n" || status == "off\n", status.constData());
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 status == "on\n" ? 1 : 0);
    }
}

QD_TEST_MAIN(QCoreApplication, TestAutostartShell)
#include "tst_autostartshell.moc"
