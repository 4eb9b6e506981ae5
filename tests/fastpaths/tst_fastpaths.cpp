// Reading lines through the byte table, sharing the texts of an earlier
// read, and evaluating without display texts must each give exactly what
// the plain converter and the full evaluation give.
#include "Charset.h"
#include "Constants.h"
#include "DateForms.h"
#include "Error.h"
#include "Evaluate.h"
#include "TextFile.h"

#include <QtTest>

using namespace qd;

class TestFastPaths : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryByteAtEveryPlace_data();
    void decodesEveryByteAtEveryPlace();
    void sharesOnlyUnchangedLines_data();
    void sharesOnlyUnchangedLines();
    void deferredListingMatchesFull_data();
    void deferredListingMatchesFull();
};

void TestFastPaths::decodesEveryByteAtEveryPlace_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("place");
    // Lines shorter than, equal to and longer than the 16-byte blocks, with
    // the odd byte in a block, at a block's edge and in the tail.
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

void TestFastPaths::sharesOnlyUnchangedLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray sep(1, char(FieldSepByte));
    const QByteArray longText = "Nthe first sixteen bytes" + sep + "then a text of some length";
    QTest::newRow("unchanged") << "D" + sep + "daily\r\n" + longText + "\r\n" << "D" + sep + "daily\r\n" + longText + "\r\n";
    QTest::newRow("one letter changed in a block")
        << longText + "\r\n" << QByteArray(longText).replace("first", "firsT") + "\r\n";
    QTest::newRow("one letter changed in the tail")
        << longText + "\r\n" << QByteArray(longText).replace("length", "lengtH") + "\r\n";
    QTest::newRow("Windows-1252 letter changed")
        << "D" + sep + "caf\xe9 \x80\r\n" << "D" + sep + "caf\xe8 \x80\r\n";
    QTest::newRow("euro sign against its Latin-1 control") << QByteArray("x\x80y") << QByteArray("x\xc2\x80y");
    QTest::newRow("line inserted") << QByteArray("one\r\ntwo\r\n") << QByteArray("new\r\none\r\ntwo\r\n");
    QTest::newRow("line removed") << QByteArray("one\r\ntwo\r\nthree\r\n") << QByteArray("two\r\nthree\r\n");
    QTest::newRow("longer line") << QByteArray("abc\r\n") << QByteArray("abcd\r\n");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QByteArray("\r\nx\r\n");
}

void TestFastPaths::sharesOnlyUnchangedLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QStringList previous = splitTextLines(before);
    const QStringList plain = splitTextLines(after);
    const QStringList shared = splitTextLines(after, previous);
    QCOMPARE(shared, plain);
    for (qsizetype k = 0; k < shared.size(); ++k) {
        const bool same = k < previous.size() && previous[k] == plain[k];
        // An equal line shares the earlier text; any other is new.
        QCOMPARE(same && !plain[k].isEmpty() && shared[k].constData() == previous[k].constData(),
                 same && !plain[k].isEmpty());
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

QTEST_GUILESS_MAIN(TestFastPaths)
#include "tst_fastpaths.moc"
