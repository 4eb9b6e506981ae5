// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X server with a real window manager (Xvfb and
// openbox), its keys pressed with xdotool as a keyboard presses them: the
// first frame's title and height, Tab into and out of the jotter and never
// into it while it is out of sight, the message dialog's frame, and Alt with
// a letter and Ctrl+Tab in the jotter and the dialog, a window larger than
// the screen and the error box of the start-up. Without
// Xvfb, openbox or the X tools the program exits 77 (skipped). Every wait is
// for something the server, the window manager or the program does, bounded
// by patience(): a first start on a fresh machine builds the font cache.
#include "DataFiles.h"
#include "TestMain.h"
#include "XDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using qd::testing::linesOf;
using qd::testing::patience;
using qd::testing::readFile;
using qd::testing::rec;
using qd::testing::Sep;
using qd::testing::writeFile;

namespace {

// Besides the server and the window manager.
const QStringList Tools = {"xdotool", "xwininfo"};

// Daily messages fall on every day: Print shows.
const QByteArray DailyMessages = rec("D", "bins") + rec("D", "post");

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstFrame_data();
    void firstFrame();
    void tabGoesRoundThroughTheJotter_data();
    void tabGoesRoundThroughTheJotter();
    void dialogHasATitleBarOfItsOwn();
    void dialogOptionsByKeys();
    void altLettersAndCtrlTabFromTheJotter();
    void largeWindowKeepsItsTitleBarOnTheScreen_data();
    void largeWindowKeepsItsTitleBarOnTheScreen();
    void startUpErrorBoxIsCentred();

private:
    QString x(const QString &tool, const QStringList &args) { return m_desktop.x(tool, args); }
    // Starts the program on the preferences given; true once it runs.
    bool launchProgram(const QByteArray &prefs, const QProcessEnvironment &extra = QProcessEnvironment());
    // The program's main window once it is on the screen, or 0.
    qulonglong startProgram(const QByteArray &prefs, bool pollFirstFrame = false,
                            const QProcessEnvironment &extra = QProcessEnvironment());
    void quitProgram(qulonglong window);
    QString property(qulonglong window, const char *name);
    QSize clientSize(qulonglong window);
    // Where the window manager put the window, its frame included.
    QRect frameOnScreen(qulonglong window);

    qd::testing::XDesktop m_desktop;
    QProcess m_program;
    std::unique_ptr<QTemporaryDir> m_data;
    QString m_firstTitle;
    QSize m_firstSize;
};

void TestDesktop::initTestCase()
{
    QD_START_DESKTOP(m_desktop, Tools);
}

void TestDesktop::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
    m_desktop.stop();
}

void TestDesktop::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    writeFile(m_data->filePath("QDMFile.Txt"), DailyMessages);
    writeFile(m_data->filePath("QDJFile.Txt"), linesOf({"notes"}));
}

void TestDesktop::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

bool TestDesktop::launchProgram(const QByteArray &prefs, const QProcessEnvironment &extra)
{
    writeFile(m_data->filePath("QDPFile.Txt"), prefs);
    return m_desktop.startProgram(m_program, QStringLiteral(QUILLDAY_BINARY), m_data->path(), extra);
}

qulonglong TestDesktop::startProgram(const QByteArray &prefs, bool pollFirstFrame, const QProcessEnvironment &extra)
{
    if (!launchProgram(prefs, extra))
        return 0;
    if (!pollFirstFrame)
        return m_desktop.waitForWindow({"--classname", "^quillday$"}, &m_program);
    // Looked at as soon as it is on the screen, without a pause between the
    // looks: the title and the size it shows first.
    const QDeadlineTimer deadline(patience(60s));
    while (!deadline.hasExpired() && m_program.state() == QProcess::Running) {
        const QString found = x("xdotool", {"search", "--onlyvisible", "--classname", "^quillday$"});
        if (!found.isEmpty()) {
            const qulonglong id = found.split('\n').first().toULongLong();
            m_firstTitle = property(id, "WM_NAME");
            m_firstSize = clientSize(id);
            return id;
        }
    }
    return 0;
}

void TestDesktop::quitProgram(qulonglong window)
{
    x("xdotool", {"windowactivate", "--sync", QString::number(window), "key", "Escape"});
    QVERIFY(m_program.waitForFinished(patience(60s)));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

QString TestDesktop::property(qulonglong window, const char *name)
{
    const QString line = x("xprop", {"-id", QString::number(window), QString::fromLatin1(name)});
    const qsizetype at = line.indexOf(QLatin1String(" = "));
    if (at >= 0)
        return line.mid(at + 3);
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    return colon >= 0 ? line.mid(colon + 2) : line;
}

QSize TestDesktop::clientSize(qulonglong window)
{
    const QString info = x("xwininfo", {"-id", QString::number(window)});
    const auto w = QRegularExpression("Width: (\\d+)").match(info);
    const auto h = QRegularExpression("Height: (\\d+)").match(info);
    return w.hasMatch() && h.hasMatch() ? QSize(w.captured(1).toInt(), h.captured(1).toInt()) : QSize();
}

QRect TestDesktop::frameOnScreen(qulonglong window)
{
    const QString info = x("xwininfo", {"-id", QString::number(window)});
    const auto left = QRegularExpression("Absolute upper-left X: +(-?\\d+)").match(info);
    const auto top = QRegularExpression("Absolute upper-left Y: +(-?\\d+)").match(info);
    const QStringList extents = property(window, "_NET_FRAME_EXTENTS").split(", ");
    const QSize client = clientSize(window);
    if (!left.hasMatch() || !top.hasMatch() || extents.size() != 4 || !client.isValid())
        return QRect();
    const int l = extents[0].toInt(), r = extents[1].toInt(), t = extents[2].toInt(), b = extents[3].toInt();
    return QRect(left.captured(1).toInt() - l, top.captured(1).toInt() - t, client.width() + l + r,
                 client.height() + t + b);
}

void TestDesktop::firstFrame_data()
{
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("height");
    QTest::newRow("clock on, jotter off")
        << linesOf({"Clock", "RunTimes", "0"})
        << "^\"Quillday v3\\.20 - \\d\\d:\\d\\d:\\d\\d - \\w+day - \\d\\d/\\d\\d/\\d{4}\"$" << 318;
    QTest::newRow("clock off, jotter on") << linesOf({"Jotter", "RunTimes", "0"}) << "^\"Quillday v3\\.20\"$" << 430;
}

// On the screen from the first frame: the clock's title and the height the
// jotter switch gives, not a blank title and the layout's 430 for a second.
void TestDesktop::firstFrame()
{
    QFETCH(QByteArray, prefs);
    QFETCH(QString, title);
    QFETCH(int, height);
    const qulonglong id = startProgram(prefs, true);
    QVERIFY2(id, "the window did not show");
    QVERIFY2(QRegularExpression(title).match(m_firstTitle).hasMatch(), qPrintable(m_firstTitle));
    QCOMPARE(m_firstSize, QSize(592, height));
    quitProgram(id);
}

void TestDesktop::tabGoesRoundThroughTheJotter_data()
{
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QByteArray>("jotter");
    // From the day's messages: Today, Date>>, Print, then the jotter, where
    // "a" is typed; five more round to it again for "b"; five Shift+Tab
    // round the other way to it for "c".
    QTest::newRow("jotter on") << linesOf({"Jotter", "RunTimes", "0"}) << linesOf({"abcnotes", ""});
    // Out of sight it is no stop: the letters go to the controls of the page.
    QTest::newRow("jotter off") << linesOf({"RunTimes", "0"}) << linesOf({"notes", ""});
}

void TestDesktop::tabGoesRoundThroughTheJotter()
{
    QFETCH(QByteArray, prefs);
    QFETCH(QByteArray, jotter);
    const qulonglong id = startProgram(prefs);
    QVERIFY2(id, "the window did not show");
    QStringList keys = {"windowactivate", "--sync", QString::number(id), "key", "--delay", "40"};
    keys << QStringList(4, "Tab") << "a" << QStringList(5, "Tab") << "b" << QStringList(5, "shift+Tab") << "c";
    x("xdotool", keys);
    quitProgram(id);
    QCOMPARE(readFile(m_data->filePath("QDJFile.Txt")), jotter);
    QCOMPARE(readFile(m_data->filePath("QDMFile.Txt")), DailyMessages);
}

// The dialog asks the window manager for no frame at all, so openbox puts
// none of its buttons on it, and it belongs to the main window.
void TestDesktop::dialogHasATitleBarOfItsOwn()
{
    const qulonglong main = startProgram(linesOf({"Jotter", "RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    x("xdotool", {"windowactivate", "--sync", QString::number(main), "key", "--delay", "40", "ctrl+Tab", "alt+a"});
    const qulonglong dialog = m_desktop.waitForWindow({"--name", "^Add a message$"});
    QVERIFY2(dialog, "the dialog did not show");
    QCOMPARE(property(dialog, "_NET_FRAME_EXTENTS"), QStringLiteral("0, 0, 0, 0"));
    QVERIFY(property(dialog, "_NET_WM_WINDOW_TYPE").startsWith(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")));
    QCOMPARE(property(dialog, "WM_TRANSIENT_FOR"), QStringLiteral("window id # 0x%1").arg(main, 0, 16));
    // Its own title bar and border around a client area of 406 x 293.
    const QSize size = clientSize(dialog);
    QCOMPARE(size.width(), 408);
    QVERIFY(size.height() > 293 + 2);
    // While it shows, the main window does not.
    QVERIFY(!x("xdotool", {"search", "--onlyvisible", "--name", "^Quillday v"}).contains(QString::number(main)));
    x("xdotool", {"windowactivate", "--sync", QString::number(dialog), "type", "--delay", "40", "hello"});
    x("xdotool", {"key", "Return"});
    QVERIFY(m_desktop.waitUntilGone({"--name", "^Add a message$"}));
    quitProgram(main);
    QVERIFY(readFile(m_data->filePath("QDMFile.Txt")).endsWith(Sep + "hello\r\n"));
}

// The dialog's options under a window manager, by keys alone: Alt+E opens
// them and the window grows by them, Tab goes on into them from the
// recurrence buttons past the options a one-off message does not take, and
// Alt+E closes them again; OK writes the notice chosen there.
void TestDesktop::dialogOptionsByKeys()
{
    const qulonglong main = startProgram(linesOf({"Jotter", "RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    x("xdotool", {"windowactivate", "--sync", QString::number(main), "key", "--delay", "40", "ctrl+Tab", "alt+a"});
    const qulonglong dialog = m_desktop.waitForWindow({"--name", "^Add a message$"});
    QVERIFY2(dialog, "the dialog did not show");
    const QSize closed = clientSize(dialog);
    QVERIFY(closed.isValid());
    x("xdotool", {"windowactivate", "--sync", QString::number(dialog), "type", "--delay", "40", "hello"});
    x("xdotool", {"key", "alt+e"});
    QTRY_VERIFY_WITH_TIMEOUT(clientSize(dialog).height() > closed.height() + 100, patience(60s));
    QCOMPARE(clientSize(dialog).width(), closed.width());
    // OK, Cancel, None, More; then From, Until and the days of notice.
    QStringList keys = {"key", "--delay", "40"};
    keys << QStringList(7, "Tab") << "Up" << "Up" << "alt+e";
    x("xdotool", keys);
    QTRY_COMPARE_WITH_TIMEOUT(clientSize(dialog), closed, patience(60s));
    x("xdotool", {"key", "alt+o"});
    QVERIFY(m_desktop.waitUntilGone({"--name", "^Add a message$"}));
    quitProgram(main);
    const QByteArray messages = readFile(m_data->filePath("QDMFile.Txt"));
    QVERIFY2(messages.startsWith(DailyMessages) && messages.endsWith(Sep + "hello" + Sep + "notice=2\r\n"),
             messages.constData());
}

// In the jotter, Alt with a letter that is no access key types nothing and
// Ctrl+Tab turns the page (to Add/Remove, whose Alt+A opens the dialog);
// in the dialog's text box Alt with a letter types nothing either.
void TestDesktop::altLettersAndCtrlTabFromTheJotter()
{
    const qulonglong main = startProgram(linesOf({"Jotter", "RunTimes", "0"}));
    QVERIFY2(main, "the window did not show");
    QStringList keys = {"windowactivate", "--sync", QString::number(main), "key", "--delay", "40"};
    keys << QStringList(4, "Tab") << "alt+z" << "alt+q" << "b" << "ctrl+Tab" << "alt+a";
    x("xdotool", keys);
    const qulonglong dialog = m_desktop.waitForWindow({"--name", "^Add a message$"});
    QVERIFY2(dialog, "the dialog did not show");
    x("xdotool", {"windowactivate", "--sync", QString::number(dialog), "key", "--delay", "40", "alt+z", "alt+q", "h",
                  "i", "Return"});
    QVERIFY(m_desktop.waitUntilGone({"--name", "^Add a message$"}));
    quitProgram(main);
    QCOMPARE(readFile(m_data->filePath("QDJFile.Txt")), linesOf({"bnotes", ""}));
    const QByteArray messages = readFile(m_data->filePath("QDMFile.Txt"));
    QVERIFY2(messages.startsWith(DailyMessages) && messages.endsWith(Sep + "hi\r\n")
                 && messages.count("\r\n") == 3, messages.constData());
}

void TestDesktop::largeWindowKeepsItsTitleBarOnTheScreen_data()
{
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<bool>("fits"); // the window, frame and all, fits the screen's height
    // At twice the size the window is 1184 x 860 pixels on a screen of 1024 x 768.
    QTest::newRow("jotter on, taller than the screen") << linesOf({"Jotter", "RunTimes", "0"}) << false;
    QTest::newRow("jotter off") << linesOf({"RunTimes", "0"}) << true;
}

// A window larger than the screen is placed with its title bar on the
// screen, where it can be taken hold of; one that fits stands wholly on it.
void TestDesktop::largeWindowKeepsItsTitleBarOnTheScreen()
{
    QFETCH(QByteArray, prefs);
    QFETCH(bool, fits);
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", "2");
    const qulonglong id = startProgram(prefs, false, scaled);
    QVERIFY2(id, "the window did not show");
    QRect frame;
    QTRY_VERIFY_WITH_TIMEOUT((frame = frameOnScreen(id)).isValid(), patience(60s));
    const QRect screen(0, 0, 1024, 768);
    QVERIFY2(frame.top() >= 0 && frame.left() >= 0,
             qPrintable(QStringLiteral("frame at %1,%2").arg(frame.left()).arg(frame.top())));
    if (fits)
        QVERIFY2(frame.top() + frame.height() <= screen.height(),
                 qPrintable(QStringLiteral("frame from %1 to %2").arg(frame.top()).arg(frame.bottom())));
    quitProgram(id);
}

// An error during the start-up (a bad value in the preferences) stands in
// the middle of the screen, as every other box stands in the middle of the
// window; the window opens once it is answered.
void TestDesktop::startUpErrorBoxIsCentred()
{
    QVERIFY(launchProgram(linesOf({"Jotter", "FontSize", "abc", "RunTimes", "0"})));
    const qulonglong box = m_desktop.waitForWindow({"--name", "^Quillday$"});
    QVERIFY2(box, "the error box did not show");
    QRect frame;
    QTRY_VERIFY_WITH_TIMEOUT((frame = frameOnScreen(box)).isValid(), patience(60s));
    const QPoint off = frame.center() - QPoint(512, 384);
    QVERIFY2(qAbs(off.x()) <= 16 && qAbs(off.y()) <= 16,
             qPrintable(QStringLiteral("the box's middle %1,%2 off the screen's").arg(off.x()).arg(off.y())));
    x("xdotool", {"windowactivate", "--sync", QString::number(box), "key", "Return"});
    const qulonglong main = m_desktop.waitForWindow({"--name", "^Quillday v"});
    QVERIFY2(main, "the window did not show");
    quitProgram(main);
}

QD_TEST_MAIN(QCoreApplication, TestDesktop)
#include "tst_desktop.moc"
