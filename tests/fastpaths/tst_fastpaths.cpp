// Reading lines through the byte table and evaluating without display texts
// must each give exactly what the plain converter and the full evaluation
// give.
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
