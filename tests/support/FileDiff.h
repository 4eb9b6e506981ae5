// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comparing large files in a test: where two files first differ, instead of
// megabytes in the log.
#include <QByteArray>
#include <QtTest>

namespace qd::testing {

// Finds the first byte where two contents part and describes it with a short excerpt of each,
// percent-encoded so that control bytes stay readable. If one is a prefix of the other, the
// position is the shorter one's size.
inline QByteArray firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // For a difference at byte 100 the excerpts cover bytes 80 to 139; near the start they begin
    // at 0.
    return "sizes " + QByteArray::number(actual.size()) + " and " + QByteArray::number(expected.size())
        + ", first difference at byte " + QByteArray::number(i) + ": got \""
        + actual.mid(qMax<qsizetype>(0, i - 20), 60).toPercentEncoding(" ") + "\", want \""
        + expected.mid(qMax<qsizetype>(0, i - 20), 60).toPercentEncoding(" ") + "\"";
}

} // namespace qd::testing

// Copies both arguments first, so each expression is evaluated once.
#define QD_COMPARE_BYTES(actual, expected)                                                                  \
    do {                                                                                                    \
        const QByteArray qdActual_ = (actual), qdExpected_ = (expected);                                    \
        QVERIFY2(qdActual_ == qdExpected_, qd::testing::firstDifference(qdActual_, qdExpected_).constData()); \
    } while (false)
