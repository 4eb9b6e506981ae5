// SPDX-License-Identifier: GPL-3.0-or-later
// Reading lines through the byte table, evaluating without display texts and
// reading a file block by block must each give exactly what the plain
// converter, the full evaluation and the whole file's lines give.
#include "Charset.h"
#include "Constants.h"
#include "DateForms.h"
#include "Error.h"
#include "Evaluate.h"
#include "RawLines.h"
#include "TestMain.h"
#include "TextFile.h"

#include "DataFiles.h"

#include <QTemporaryDir>

#include <cstring>

#include <QtTest>

using namespace qd;

class TestFastPaths : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryByteAtEveryPlace_data();
    void decodesEveryByteAtEveryPlace();
    void findsTheByteAtEveryPlace();
    void deferredListingMatchesFull_data();
    void deferredListingMatchesFull();
    void blockReadingMatchesTheWholeFile_data();
    void blockReadingMatchesTheWholeFile();
};

void TestFastPaths::decodesEveryByteAtEveryPlace_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("place");
    // Lines of several lengths, with the odd byte first, inside and last.
    for (int length : {1, 15, 16, 17, 40}) {
        for (int place : {0, 7, 15, 16, 39}) {
            if (place < length)
                QTest::addRow("length %d, byte at %d", length, place) << length << place;
        }
    }
}

void TestFastPaths::decodesEveryByteAtEveryPlace()
{
    QFETCH(int, length);
    QFETCH(int, place);
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == CtrlZ)
            continue; // they end the line or the file
        QByteArray line(length, 'a');
        line[place] = char(b);
        const QStringList got = splitTextLines(line);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0], decodeText(line));
    }
}

// The line and field search: the byte is found at every place, from every
// start, in short and longer ranges, and nothing past the end is taken.
void TestFastPaths::findsTheByteAtEveryPlace()
{
    for (int length = 0; length <= 48; ++length) {
        for (int place = -1; place < length; ++place) {
            // A copy of the byte right past the end must never be found.
            QByteArray buffer(length + 1, 'a');
            buffer[length] = '\r';
            if (place >= 0)
                buffer[place] = '\r';
            const char *begin = buffer.constData();
            const char *end = begin + length;
            for (int from = 0; from <= length; ++from) {
                const void *plain = std::memchr(begin + from, '\r', size_t(length - from));
                const char *expected = plain ? static_cast<const char *>(plain) : end;
                QVERIFY2(nextByte(begin + from, end, '\r') == expected,
                         qPrintable(QStringLiteral("length %1, byte at %2, from %3").arg(length).arg(place).arg(from)));
            }
        }
    }
}

void TestFastPaths::deferredListingMatchesFull_data()
{
    QTest::addColumn<QStringList>("lines");
    const QChar sep(FieldSep);
    auto rec = [sep](const char *rule, const char *text) { return QString::fromLatin1(rule) + sep + QString::fromLatin1(text); };
    QTest::newRow("every kind")
        << QStringList{rec("N14/05/2026", "one-off"), rec("D", "daily"), rec("d", "small d"), rec("WThu", "Thursdays"),
                       rec("Wthu", "small thu"), rec("M5", "May"), rec("M05", "May, never due"), rec("M13", "no month"),
                       rec("Y14/05/1990", "anniversary"), rec("X", "unknown kind"), QString(), sep + QStringLiteral("no rule"),
                       QStringLiteral("D no separator"), rec("N14/05/2026", "three") + sep + QStringLiteral("fields")};
    // Separators at the edges of the eight-character blocks of the search.
    QTest::newRow("long fields")
        << QStringList{rec("N01234567", "x"), rec("N0123456", "y"), rec("D0123456789abcdef", "0123456789abcdef") + sep,
                       QString(sep) + sep + sep};
    QTest::newRow("bad month stops listing")
        << QStringList{rec("D", "before"), rec("M$1F", "hex"), rec("M 5", "blank"), rec("Mfive", "bad"), rec("D", "after")};
    QTest::newRow("bad date stops listing") << QStringList{rec("Y31/02/2000", "bad"), rec("D", "after")};
}

void TestFastPaths::deferredListingMatchesFull()
{
    QFETCH(QStringList, lines);
    const DateForms forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDate date(2026, 5, 14); // a Thursday
    const Evaluation full = evaluate(lines, date, forms, Listing::Build);
    const Evaluation deferred = evaluate(lines, date, forms, Listing::Deferred);
    QCOMPARE(deferred.matches, full.matches);
    QCOMPARE(deferred.error, full.error);
    QCOMPARE(deferred.listed.size(), full.listed.size());
    for (size_t i = 0; i < full.listed.size(); ++i) {
        QCOMPARE(deferred.listed[i].raw, full.listed[i].raw);
        QVERIFY(deferred.listed[i].display.isEmpty());
        QCOMPARE(displayLine(lines[full.listed[i].raw], forms), std::optional<QString>(full.listed[i].display));
    }
}

void TestFastPaths::blockReadingMatchesTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    constexpr int Block = 64 * 1024; // what the block reader reads at a time
    // Records of one size, so that the place where a block ends falls on a
    // chosen byte of a line end.
    auto records = [](int total, int lineLength) {
        QByteArray out;
        for (int i = 0; out.size() + lineLength <= total; ++i) {
            QByteArray line = (i % 3 == 0 ? "D" : i % 3 == 1 ? "M5" : "N14/05/2026") + testing::Sep;
            line += QByteArray::number(i) + ' ';
            line += QByteArray(lineLength - 2 - line.size(), 'x') + "\r\n";
            out += line;
        }
        return out;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no line end") << QByteArray("D\x87one");
    QTest::newRow("CR at a block's last byte, LF in the next") << records(Block - 1, 41) + "\r\nD\x87" "after\r\n";
    QByteArray crAtEnd = QByteArray(Block - 1, 'a');
    crAtEnd += "\r";
    QTest::newRow("CR LF split between blocks") << crAtEnd + "\nD\x87next\r\n";
    QTest::newRow("lone CR at a block's end") << crAtEnd + "D\x87next";
    QTest::newRow("lone LF in a line") << records(3 * Block, 64) + "D\x87one\ntwo\r\n";
    QTest::newRow("a line longer than a block") << "D\x87" + QByteArray(3 * Block + 5, 'y') + "\r\nD\x87z";
    QTest::newRow("Ctrl-Z in a later block") << records(2 * Block + 7, 50) + "D\x87last\x1a" "D\x87hidden\r\n";
    QTest::newRow("Ctrl-Z right after a block") << records(Block, 64) + "\x1a" "D\x87hidden";
    QTest::newRow("many records") << records(10 * Block + 333, 37);
    QTest::newRow("record in error past a block") << records(Block + 100, 45) + "Mnine\x87x\r\nD\x87" "after\r\n";
    // A line of many blocks is searched once: where the search of each new
    // block starts must not miss a line end at the edge of the last one.
    const QByteArray longText(3 * Block - 3, 'y');
    QTest::newRow("a line of three blocks, its CR LF split between blocks")
        << "D\x87" + longText + "\r\nD\x87" "after\r\n";
    QTest::newRow("a line of three blocks, CR the file's last byte") << "D\x87" + longText + "\r";
    QTest::newRow("a line of three blocks, a lone CR after it") << "D\x87" + longText + "\rD\x87next";
    QTest::newRow("CR CR across a block's end") << crAtEnd + "\r\nD\x87z";
    QTest::newRow("lines, a line of three blocks, lines")
        << records(Block + 10, 40) + "D\x87" + longText + "ab\r\n" + records(Block, 33);
    QTest::newRow("Ctrl-Z in a line of three blocks") << "D\x87" + longText + "zz\x1a" "hidden\r\n";
}

void TestFastPaths::blockReadingMatchesTheWholeFile()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(MessFileName);
    testing::writeFile(path, file);

    QList<QByteArray> whole;
    forEachFileLine(file, [&](int, QByteArrayView line) {
        whole << line.toByteArray();
        return true;
    });
    QList<QByteArray> blocks;
    forEachLineOfFile(path, [&](int index, QByteArrayView line) {
        if (index != blocks.size())
            return false;
        blocks << line.toByteArray();
        return true;
    });
    QCOMPARE(blocks, whole);
    // The reading stops at the line for which the caller says so (counted
    // from 1).
    const qsizetype stopAt = qMax(qsizetype(1), whole.size() / 2);
    qsizetype handed = 0;
    forEachLineOfFile(path, [&](int, QByteArrayView) { return ++handed < stopAt; });
    QCOMPARE(handed, qMin(stopAt, whole.size()));

    const DateForms forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDate date(2026, 5, 14);
    const Evaluation kept = evaluate(RawLines::fromFileBytes(file), date, forms, Listing::Deferred);
    const Evaluation streamed = evaluateFile(path, date, forms);
    QCOMPARE(streamed.matches, kept.matches);
    QCOMPARE(streamed.error, kept.error);
    QCOMPARE(streamed.errorRaw, kept.errorRaw);
    QVERIFY(streamed.listed.empty());
}

QD_TEST_MAIN(QCoreApplication, TestFastPaths)
#include "tst_fastpaths.moc"
