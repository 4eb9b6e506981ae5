// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real program started as a process on a temporary data folder, with its
// window on the offscreen platform. QUILLDAY_BINARY names the program.
#include "Patience.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace qd::testing {

// The data folder and the settings folder inside dir, nothing of the user's.
inline QProcessEnvironment environmentFor(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLDAY_DATA_DIR", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Whether the process has a handler of its own for the signal (SigCgt in
// /proc/<pid>/status); before that, the signal would simply kill it.
inline bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// Waits for the program to end (a minute on an ordinary machine); one that
// does not is killed, so that no run of it outlives the test.
inline bool endsInTime(QProcess &p)
{
    if (p.waitForFinished(patience(std::chrono::minutes(1))))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}

// Starts the program with its window on a folder without a scheme file and
// waits until its start-up has run: the scheme file is the last one the
// readers create, after the end-of-session handler is in place.
inline void startWindow(QProcess &p, const QTemporaryDir &dir)
{
    QVERIFY(!QFile::exists(dir.filePath("QDSFile.Txt")));
    p.setProcessEnvironment(environmentFor(dir));
    p.start(QStringLiteral(QUILLDAY_BINARY));
    QVERIFY(p.waitForStarted(patience(std::chrono::seconds(30))));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("QDSFile.Txt")) || p.state() == QProcess::NotRunning,
                             patience(std::chrono::minutes(1)));
    QCOMPARE(p.state(), QProcess::Running);
    QVERIFY(catches(p.processId(), SIGTERM));
}

} // namespace qd::testing
