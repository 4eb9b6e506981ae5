// SPDX-License-Identifier: GPL-3.0-or-later
// The end-of-session signals (SIGTERM, SIGHUP, SIGINT) are caught by the
// program's own handler, which may run between any two instructions: the
// errno that the interrupted code is about to read must be the one it had,
// even when the handler's own write fails. And each signal still ends the
// program once the event loop runs.
#include "EndSignals.h"
#include "TestMain.h"

#include <QApplication>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

class TestEndSignals : public QObject {
    Q_OBJECT
private slots:
    void handlerKeepsErrno_data();
    void handlerKeepsErrno();
};

void TestEndSignals::handlerKeepsErrno_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestEndSignals::handlerKeepsErrno()
{
    QFETCH(int, signal);
    int ends = 0;
    qd::onEndSignal([&] { ++ends; });
    // Far more signals than the channel to the event loop holds before the
    // loop reads it: the later writes of the handler fail with EAGAIN.
    for (int i = 1; i <= 20000; ++i) {
        errno = EDOM;
        ::raise(signal);
        const int after = errno;
        if (after != EDOM)
            QFAIL(qPrintable(QStringLiteral("signal number %1 left errno %2 (%3)").arg(i).arg(after).arg(QString::fromLocal8Bit(std::strerror(after)))));
    }
    QTRY_VERIFY(ends > 0);
}

QD_TEST_MAIN(QApplication, TestEndSignals)
#include "tst_endsignals.moc"
