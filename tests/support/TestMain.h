// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// main() for every test program. A case that cannot be set up on this
// machine (a missing tool, no right to mount) must not pass: QD_CANNOT_RUN
// says why on stderr and skips it, and a run in which nothing failed but
// something was skipped ends with the skip code, which CTest shows as "Not
// Run" (SKIP_RETURN_CODE in tests/CMakeLists.txt, set for every test).
// Qt Core and Qt Test only.
#include "Patience.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace qd::testing {

// The exit code CTest reads as "skipped".
constexpr int CannotRunExitCode = 77;

inline int &cannotRunCount()
{
    static int count = 0;
    return count;
}

// The number of skipped cases in the totals line of a plain-text test log.
inline int skippedIn(const QByteArray &log)
{
    static const QRegularExpression totals(QStringLiteral("Totals: \\d+ passed, \\d+ failed, (\\d+) skipped"));
    const auto m = totals.match(QString::fromUtf8(log));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// QTest::qExec, except that a run with a skip and no failure ends with the
// skip code. A plain QSKIP counts as well as QD_CANNOT_RUN: Qt Test itself
// keeps the totals, in a second log of its own next to the usual output.
inline int execTests(QObject *tests, int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("totals.txt"));
    // "-o file" without a format cannot be combined with another log.
    bool legacyOutput = false, namedOutput = false;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-o")) {
            namedOutput = true;
            legacyOutput = legacyOutput || !args.at(i + 1).contains(QLatin1Char(','));
        }
    }
    const bool counted = dir.isValid() && !legacyOutput;
    if (counted) {
        if (!namedOutput)
            args << QStringLiteral("-o") << QStringLiteral("-,txt");
        args << QStringLiteral("-o") << log + QStringLiteral(",txt");
    }
    const int failed = QTest::qExec(tests, args);
    if (failed != 0)
        return failed;
    int skipped = cannotRunCount();
    if (counted) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            skipped += skippedIn(f.readAll());
    }
    return skipped > 0 ? CannotRunExitCode : 0;
}

} // namespace qd::testing

// Ends the current case as not run, loudly.
#define QD_CANNOT_RUN(why)                                                         \
    do {                                                                           \
        const QByteArray qd_why_ = QByteArray(why);                                \
        fprintf(stderr, "CANNOT RUN: %s: %s\n", Q_FUNC_INFO, qd_why_.constData()); \
        ++qd::testing::cannotRunCount();                                           \
        QSKIP(qd_why_.constData());                                                \
    } while (false)

// main() for a test program, in place of QTEST_MAIN / QTEST_GUILESS_MAIN:
// AppClass is QApplication, QGuiApplication or QCoreApplication.
#define QD_TEST_MAIN(AppClass, TestObject)                                 \
    int main(int argc, char *argv[])                                       \
    {                                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        AppClass app(argc, argv);                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                           \
        TestObject tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return qd::testing::execTests(&tc, argc, argv);                    \
    }
