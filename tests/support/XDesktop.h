// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop of the test's own for the real program's window as a user meets
// it: Xvfb on a free display, managed by openbox, ready once openbox has
// finished its whole start. X tools (xdotool, xprop, ...) run on it through
// x(); the program starts on it through startProgram(). A test starts it
// with QD_START_DESKTOP in initTestCase(). Qt Core and Qt Test only.
#include "Patience.h"
#include "TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace qd::testing {

class XDesktop {
public:
    XDesktop() = default;
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;
    ~XDesktop() { stop(); }

    // Starts the server and the window manager and waits until both are
    // ready. Returns why they are not, or nothing; *cannotRun tells that
    // they cannot run on this machine at all (a tool is missing: theirs, or
    // one of the X tools the test names).
    QString start(bool *cannotRun, const QStringList &tools = {})
    {
        using namespace std::chrono_literals;
        *cannotRun = true;
        for (const QString &tool : QStringList{"Xvfb", "openbox", "xprop"} + tools)
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return tool + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
        if (!m_home.isValid())
            return QStringLiteral("no temporary folder for the window manager");

        // The server picks a free display and says which on its output.
        m_xvfb.setStandardErrorFile(m_home.filePath("xvfb.log"));
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(patience(30s)))
            return QStringLiteral("Xvfb does not start: ") + m_xvfb.errorString();
        QByteArray number;
        const QDeadlineTimer serving(patience(60s));
        while (!number.contains('\n') && m_xvfb.state() == QProcess::Running && !serving.hasExpired()) {
            m_xvfb.waitForReadyRead(int(qMax<qint64>(1, serving.remainingTime())));
            number += m_xvfb.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return QStringLiteral("Xvfb found no display to serve: ") + log("xvfb.log");
        *cannotRun = false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        // openbox says that it manages the screen (_NET_SUPPORTED) before it
        // has loaded its theme, which with a cold font cache takes long; a
        // window asking to be mapped meanwhile is never mapped. Its start-up
        // command runs once its start is complete.
        const QString ready = m_home.filePath("openbox-ready");
        QProcessEnvironment env = environment();
        env.insert("HOME", m_home.path());
        m_openbox.setProcessEnvironment(env);
        m_openbox.setStandardOutputFile(QProcess::nullDevice());
        m_openbox.setStandardErrorFile(m_home.filePath("openbox.log"));
        m_openbox.start("openbox", {"--sm-disable", "--startup", QStringLiteral("touch '%1'").arg(ready)});
        if (!m_openbox.waitForStarted(patience(30s)))
            return QStringLiteral("openbox does not start: ") + m_openbox.errorString();
        const QDeadlineTimer started(patience(60s));
        while (!QFile::exists(ready) && m_openbox.state() == QProcess::Running && !started.hasExpired())
            QTest::qWait(50);
        if (!QFile::exists(ready))
            return QStringLiteral("openbox did not finish its start: ") + log("openbox.log");
        // xdotool activates windows through it.
        if (!x("xprop", {"-root", "_NET_SUPPORTED"}).contains(QLatin1String("_NET_ACTIVE_WINDOW")))
            return QStringLiteral("openbox does not activate windows");
        return QString();
    }

    // Ends the window manager and the server.
    void stop()
    {
        using namespace std::chrono_literals;
        for (QProcess *p : {&m_openbox, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(patience(10s))) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString display() const { return m_display; }

    // This process's environment, for a program on this display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        return env;
    }

    // Starts the program on this display as a user's desktop starts it, on
    // the data folder given with its settings in a folder "config" inside,
    // in the C locale; extra is added to its environment. Its output goes
    // nowhere (nothing is left in a pipe that no one reads), its errors to
    // this test's. Whether it started.
    bool startProgram(QProcess &program, const QString &binary, const QString &dataDir,
                      const QProcessEnvironment &extra = QProcessEnvironment()) const
    {
        using namespace std::chrono_literals;
        QProcessEnvironment env = environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QUILLDAY_DATA_DIR", dataDir);
        env.insert("XDG_CONFIG_HOME", dataDir + QStringLiteral("/config"));
        env.insert("LC_ALL", "C.UTF-8");
        for (const QString &name : extra.keys())
            env.insert(name, extra.value(name));
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(binary);
        return program.waitForStarted(patience(30s));
    }

    // The first window that `xdotool search --onlyvisible` finds by search
    // (such as {"--name", "^Add a message$"}) once one shows, or 0; while
    // program runs, where one is given.
    qulonglong waitForWindow(const QStringList &search, const QProcess *program = nullptr) const
    {
        using namespace std::chrono_literals;
        const QDeadlineTimer deadline(patience(60s));
        while (!deadline.hasExpired() && (!program || program->state() == QProcess::Running)) {
            const QString found = x("xdotool", QStringList{"search", "--onlyvisible"} + search);
            if (!found.isEmpty())
                return found.split('\n').first().toULongLong();
            QTest::qWait(50);
        }
        return 0;
    }

    // Until no window that search finds shows; whether that came.
    bool waitUntilGone(const QStringList &search) const
    {
        using namespace std::chrono_literals;
        const QDeadlineTimer deadline(patience(60s));
        while (!deadline.hasExpired()) {
            if (x("xdotool", QStringList{"search", "--onlyvisible"} + search).isEmpty())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // What an X tool prints on this display, trimmed; empty if it did not end.
    QString x(const QString &tool, const QStringList &args) const
    {
        using namespace std::chrono_literals;
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, args);
        if (!p.waitForFinished(patience(30s))) {
            p.kill();
            p.waitForFinished();
            return QString();
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

private:
    QString log(const char *name) const
    {
        QFile f(m_home.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

    QTemporaryDir m_home; // openbox's HOME, its readiness mark and the logs
    QProcess m_xvfb, m_openbox;
    QString m_display;
};

} // namespace qd::testing

// In initTestCase(): the desktop started, with the X tools the test uses
// besides; the test skipped where they are not installed.
#define QD_START_DESKTOP(desktop, tools)                                       \
    do {                                                                       \
        bool qd_cannotRun_ = false;                                            \
        const QString qd_desktopWhy_ = (desktop).start(&qd_cannotRun_, tools); \
        if (qd_cannotRun_)                                                     \
            QD_CANNOT_RUN(qd_desktopWhy_.toLocal8Bit());                       \
        QVERIFY2(qd_desktopWhy_.isEmpty(), qPrintable(qd_desktopWhy_));        \
    } while (false)
