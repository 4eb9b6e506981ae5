// SPDX-License-Identifier: GPL-3.0-or-later
// Print as the user meets it in the program that ships: the build is
// installed with cmake --install into a temporary folder, and that installed
// program runs as a process of its own, with nothing preloaded, on a real X
// server with a real window manager (Xvfb and openbox), its keys pressed with
// xdotool. The default queue is the one of a private CUPS scheduler; what
// reached it is read back from its spool with pdftotext; which box shows is
// told by its title (the texts of the boxes are checked in tst_cupsprint).
// Without those tools the program ends with 77 (skipped).
#include "DataFiles.h"
#include "PrivateCups.h"
#include "TestMain.h"
#include "XDesktop.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace qd::testing;

namespace {

// Besides the server and the window manager.
const QStringList XTools = {"xdotool"};
const int Generous = patience(60s); // ms: a slow, loaded machine still makes it

const QByteArray Messages = rec("D", "Call the bank") + rec("N01/01/2001", "long ago") + rec("D", "Pay 50% & tip");
const QByteArray JotterOn = linesOf({"Jotter", "RunTimes", "0"});

} // namespace

class TestInstalledPrint : public QObject {
    Q_OBJECT
public:
    explicit TestInstalledPrint(const QString &root) : m_cups(root) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void printedWithKeys_data();
    void printedWithKeys();
    void refusingQueue();
    void quitWhileTheJobWaits();

private:
    // en_US and nl_NL built for the program into a folder of the test's
    // own (LOCPATH), as the machine may have none but C; empty if they
    // cannot be built here.
    QString locales();
    QString x(const QString &tool, const QStringList &args) { return m_desktop.x(tool, args); }
    // The first visible window whose title matches, once there is one; 0 if
    // none came.
    qulonglong waitForWindow(const QString &title);
    // Keys pressed as a keyboard presses them, into the window once it is
    // the active one.
    void keys(qulonglong window, const QStringList &keys);
    // Starts the installed program on the test's data folder; returns its
    // main window.
    qulonglong startProgram(const QProcessEnvironment &extra = {});
    // Types into the jotter, then presses Print and confirms with OK.
    void typeThenPrint(qulonglong window, const QString &typed);
    // Escape, then the program's end: normal, exit code 0, the jotter saved.
    void quitSaves(qulonglong window, const QString &typed);

    PrivateCups m_cups;
    QTemporaryDir m_install;
    QString m_program;
    XDesktop m_desktop;
    QProcess m_quillday;
    std::unique_ptr<QTemporaryDir> m_data;
    QTemporaryDir m_locales;
    bool m_localesBuilt = false;
};

QString TestInstalledPrint::locales()
{
    if (!m_localesBuilt) {
        m_localesBuilt = true;
        for (const char *name : {"en_US", "nl_NL"}) {
            const ToolRun r = runTool(systemTool("localedef"), {"-i", name, "-f", "UTF-8",
                                                                 m_locales.filePath(QString::fromLatin1(name) + ".UTF-8")});
            if (r.code != 0 && r.code != 1) { // 1: built, with warnings
                qWarning("localedef %s: %s", name, qPrintable(r.out));
                m_locales.remove();
            }
        }
    }
    return m_locales.isValid() && QDir(m_locales.path()).exists() ? m_locales.path() : QString();
}

void TestInstalledPrint::initTestCase()
{
    for (const QString &tool : XTools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QD_CANNOT_RUN(qPrintable(tool + " is not installed (scripts/setup.sh installs it)"));
    bool cannotRun = false;
    const QString why = m_cups.start(&cannotRun);
    if (cannotRun)
        QD_CANNOT_RUN(why.toLocal8Bit());
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // The install as a user's package manager would lay it out, under a
    // prefix of its own.
    QVERIFY(m_install.isValid());
    const ToolRun install = runTool(QStringLiteral(QUILLDAY_CMAKE),
                                    {"--install", QStringLiteral(QUILLDAY_BUILD_DIR), "--prefix", m_install.path()});
    QVERIFY2(install.code == 0, qPrintable(install.out));
    m_program = m_install.filePath("bin/quillday");
    QVERIFY(QFileInfo(m_program).isExecutable());

    // A display of its own, managed by openbox.
    const QString notThere = m_desktop.start(&cannotRun);
    if (cannotRun)
        QD_CANNOT_RUN(notThere.toLocal8Bit());
    QVERIFY2(notThere.isEmpty(), qPrintable(notThere));
}

void TestInstalledPrint::cleanupTestCase()
{
    if (m_quillday.state() != QProcess::NotRunning) {
        m_quillday.terminate();
        if (!m_quillday.waitForFinished(patience(10s))) {
            m_quillday.kill();
            m_quillday.waitForFinished();
        }
    }
    m_desktop.stop();
    m_cups.stop();
}

void TestInstalledPrint::init()
{
    QString why;
    QVERIFY2(m_cups.freshQueue(&why), qPrintable(why));
    m_data = std::make_unique<QTemporaryDir>();
    writeFile(m_data->filePath("QDMFile.Txt"), Messages);
    writeFile(m_data->filePath("QDPFile.Txt"), JotterOn);
    writeFile(m_data->filePath("QDJFile.Txt"), QByteArray());
}

void TestInstalledPrint::cleanup()
{
    if (m_quillday.state() != QProcess::NotRunning) {
        m_quillday.kill();
        m_quillday.waitForFinished();
    }
}

qulonglong TestInstalledPrint::waitForWindow(const QString &title)
{
    QDeadlineTimer deadline(Generous);
    while (!deadline.hasExpired() && m_quillday.state() == QProcess::Running) {
        const QString found = x("xdotool", {"search", "--onlyvisible", "--name", title});
        if (!found.isEmpty())
            return found.split('\n').first().toULongLong();
        QTest::qWait(50);
    }
    return 0;
}

void TestInstalledPrint::keys(qulonglong window, const QStringList &keys)
{
    const QString id = QString::number(window);
    x("xdotool", {"windowactivate", "--sync", id});
    QTRY_COMPARE_WITH_TIMEOUT(x("xdotool", {"getactivewindow"}), id, Generous);
    x("xdotool", QStringList{"key", "--clearmodifiers"} + keys);
}

qulonglong TestInstalledPrint::startProgram(const QProcessEnvironment &extra)
{
    // The user's own environment, less what would put anything of the build
    // or of the test into the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys())
        if (name.startsWith("QT_") || name.startsWith("LD_") || name == "WAYLAND_DISPLAY")
            env.remove(name);
    env.insert("DISPLAY", m_desktop.display());
    env.insert("QUILLDAY_DATA_DIR", m_data->path());
    env.insert("XDG_CONFIG_HOME", m_data->filePath("config"));
    env.insert("XDG_RUNTIME_DIR", m_install.path());
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    if (extra.contains("LANG"))
        env.remove("LC_ALL");
    m_quillday.setProcessEnvironment(env);
    m_quillday.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_quillday.start(m_program);
    if (!m_quillday.waitForStarted())
        return 0;
    return waitForWindow("^Quillday v");
}

void TestInstalledPrint::typeThenPrint(qulonglong window, const QString &typed)
{
    // The Today page's stops: the day's messages, Today, Date>>, Print, the
    // jotter.
    keys(window, {"Tab", "Tab", "Tab", "Tab"});
    x("xdotool", {"type", "--delay", "20", typed});
    keys(window, {"shift+Tab", "space"});
    const qulonglong confirm = waitForWindow("^Confirm$");
    QVERIFY2(confirm, "no \"Really print?\" box");
    keys(confirm, {"Return"});
}

void TestInstalledPrint::quitSaves(qulonglong window, const QString &typed)
{
    keys(window, {"Escape"});
    QVERIFY(m_quillday.waitForFinished(Generous));
    QCOMPARE(m_quillday.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_quillday.exitCode(), 0);
    const QByteArray jotter = readFile(m_data->filePath("QDJFile.Txt"));
    QVERIFY2(jotter.contains(typed.toLatin1()), jotter.constData());
    QVERIFY(!QFile::exists(m_data->filePath("Quillday.lock")));
}

void TestInstalledPrint::printedWithKeys_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("paperLocale");
    QTest::addColumn<QSizeF>("paper");
    QTest::newRow("C locale, A4") << "C.UTF-8" << "" << QSizeF(595, 842);
    // A raw queue names no paper: the user's paper is LC_PAPER's.
    QTest::newRow("American language, Dutch paper: A4") << "en_US.UTF-8" << "nl_NL.UTF-8" << QSizeF(595, 842);
    QTest::newRow("Dutch language, American paper: Letter") << "nl_NL.UTF-8" << "en_US.UTF-8" << QSizeF(612, 792);
}

// The whole printout reaches the queue as a PDF, and the program goes on:
// what was typed before is saved when it quits.
void TestInstalledPrint::printedWithKeys()
{
    QFETCH(QString, language);
    QFETCH(QString, paperLocale);
    QFETCH(QSizeF, paper);
    QProcessEnvironment locale;
    locale.insert("LANG", language);
    if (!paperLocale.isEmpty()) {
        if (locales().isEmpty())
            QD_CANNOT_RUN("the locales en_US and nl_NL cannot be built here (localedef, package locales)");
        locale.insert("LC_PAPER", paperLocale);
        locale.insert("LOCPATH", locales());
    }

    const QStringList before = m_cups.jobFiles();
    const qulonglong window = startProgram(locale);
    QVERIFY2(window, "the installed program shows no window");
    typeThenPrint(window, "bought stamps");

    // The program lives on while the queue prints.
    QTRY_VERIFY_WITH_TIMEOUT(m_cups.jobFiles() != before || m_quillday.state() != QProcess::Running, Generous);
    QCOMPARE(m_quillday.state(), QProcess::Running);
    const QString document = m_cups.waitForNewJob(before);
    QVERIFY2(!document.isEmpty(), "no finished job reached the private spool");
    const PdfText text = readPdf(m_cups.pdftotext(), document);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    QCOMPARE(text.pages.size(), 1);
    QVERIFY2(qAbs(text.pages[0].width() - paper.width()) < 1 && qAbs(text.pages[0].height() - paper.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(text.pages[0].width()).arg(text.pages[0].height())));
    const QStringList lines = text.texts();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("Quillday v3.20"));
    QVERIFY2(QRegularExpression("^Your messages for today \\(\\S+\\) are as follows:$").match(lines[1]).hasMatch(),
             qPrintable(lines[1]));
    QCOMPARE(lines.mid(2), (QStringList{"1) [ ] Call the bank", "2) [ ] Pay 50% & tip", "A total of 2 message(s)"}));

    QCOMPARE(m_quillday.state(), QProcess::Running);
    quitSaves(window, "bought stamps");
}

// A queue that turns the job away: the error box says why, the program goes
// on, and quitting saves as always.
void TestInstalledPrint::refusingQueue()
{
    const ToolRun reject = m_cups.admin("cupsreject", {"-r", "Out of paper", PrivateCups::Queue});
    QVERIFY2(reject.code == 0, qPrintable(reject.out));
    const QStringList before = m_cups.jobFiles();
    const qulonglong window = startProgram();
    QVERIFY2(window, "the installed program shows no window");
    typeThenPrint(window, "typed before the refusal");

    const qulonglong box = waitForWindow("^Quillday$");
    QVERIFY2(box, "no error box");
    keys(box, {"Return"});
    QTRY_VERIFY_WITH_TIMEOUT(x("xdotool", {"search", "--onlyvisible", "--name", "^Quillday$"}).isEmpty() ||
                                 m_quillday.state() != QProcess::Running,
                             Generous);
    QCOMPARE(m_quillday.state(), QProcess::Running);
    QCOMPARE(m_cups.jobFiles(), before);
    QCOMPARE(m_cups.unfinishedJobs(), QString());
    quitSaves(window, "typed before the refusal");
}

// Escape while the job waits in a queue that holds it: the user hears that
// the printout is still waiting there, and the program ends as always, its
// files saved; the job stays in the queue.
void TestInstalledPrint::quitWhileTheJobWaits()
{
    const ToolRun hold = m_cups.holdEveryJob();
    QVERIFY2(hold.code == 0, qPrintable(hold.out));
    const qulonglong window = startProgram();
    QVERIFY2(window, "the installed program shows no window");
    typeThenPrint(window, "typed while it waits");
    QTRY_VERIFY_WITH_TIMEOUT(!m_cups.unfinishedJobs().isEmpty() || m_quillday.state() != QProcess::Running, Generous);

    keys(window, {"Escape"});
    const qulonglong box = waitForWindow("^Quillday$");
    QVERIFY2(box, "nothing told that the printout is still waiting");
    keys(box, {"Return"});
    QVERIFY(m_quillday.waitForFinished(Generous));
    QCOMPARE(m_quillday.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_quillday.exitCode(), 0);
    QVERIFY(readFile(m_data->filePath("QDJFile.Txt")).contains("typed while it waits"));
    QVERIFY(!QFile::exists(m_data->filePath("Quillday.lock")));
    QVERIFY2(m_cups.unfinishedJobs().startsWith(PrivateCups::Queue + '-'), qPrintable(m_cups.unfinishedJobs()));
}

int main(int argc, char *argv[])
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qdcups-XXXXXX"));
    if (!root.isValid())
        qFatal("cannot make a temporary folder");
    PrivateCups::useSchedulerIn(root.path());
    QCoreApplication app(argc, argv);
    TestInstalledPrint test(root.path());
    return execTests(&test, argc, argv);
}

#include "tst_installedprint.moc"
