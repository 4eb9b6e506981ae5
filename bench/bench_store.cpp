// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and evaluating the message file inside a running process.
#include "DateForms.h"
#include "Evaluate.h"
#include "MessageFile.h"
#include "MessageGen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

Q_DECLARE_METATYPE(qd::Listing)

class BenchStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void loadAndEvaluate_data();
    void loadAndEvaluate();
    void loadOnly_data() { sizes(); }
    void loadOnly();
    void evaluateOnly_data() { sizes(); }
    void evaluateOnly();
    // What the window's list pays for knowing, at its next save, whether
    // another program changed the file: the stamp taken with each read, and
    // the compare before each save.
    void loadWithStamp_data() { sizes(); }
    void loadWithStamp();
    void save_data();
    void save();
    void upcoming_data();
    void upcoming();

private:
    void sizes();
    // withExtras in a hundred records with the richer rules' fields.
    QString fileFor(int n, int withExtras = 0) const
    {
        return m_dir.filePath(QStringLiteral("QDMFile-%1-%2.Txt").arg(n).arg(withExtras));
    }

    QTemporaryDir m_dir;
    const QDate m_date{2026, 5, 14};
    const DateForms m_forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
};

void BenchStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const auto &[n, withExtras] : {std::pair{1000, 0}, {10000, 0}, {65535, 0}, {65535, 25}}) {
        const auto files = qdbench::generateMessages(n, m_date, false, 20260514, withExtras);
        QFile f(fileFor(n, withExtras));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(files.quillday), files.quillday.size());
        f.close();
        // The generated file must read back whole and without errors, else
        // the figures would measure an early stop.
        const Evaluation ev = evaluate(loadMessageFile(fileFor(n, withExtras)), m_date, m_forms);
        QVERIFY(!ev.error);
        QVERIFY(ev.problems.empty());
        QCOMPARE(int(ev.listed.size()), n);
        QCOMPARE(int(ev.matches.size()), files.dueOnDate);
        qInfo("%d records, %d%% with extras: %d due on %s, %d notices", n, withExtras, files.dueOnDate,
              qPrintable(m_date.toString(Qt::ISODate)), int(ev.notices.size()));
    }
}

void BenchStore::sizes()
{
    QTest::addColumn<int>("records");
    for (int n : {1000, 10000, 65535})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

// "deferred" is what the main window does: display texts are built only for
// the rows the list shows.
void BenchStore::loadAndEvaluate_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<Listing>("listing");
    QTest::addColumn<int>("withExtras");
    for (int n : {1000, 10000, 65535}) {
        QTest::addRow("%d deferred", n) << n << Listing::Deferred << 0;
        QTest::addRow("%d with display texts", n) << n << Listing::Build << 0;
    }
    QTest::addRow("65535 deferred, a quarter with extras") << 65535 << Listing::Deferred << 25;
    QTest::addRow("65535 with display texts, a quarter with extras") << 65535 << Listing::Build << 25;
}

void BenchStore::loadAndEvaluate()
{
    QFETCH(int, records);
    QFETCH(Listing, listing);
    QFETCH(int, withExtras);
    const QString path = fileFor(records, withExtras);
    qsizetype listed = 0;
    QBENCHMARK {
        const Evaluation ev = evaluate(loadMessageFile(path), m_date, m_forms, listing);
        listed = qsizetype(ev.listed.size());
    }
    QCOMPARE(listed, records);
}

void BenchStore::loadOnly()
{
    QFETCH(int, records);
    const QString path = fileFor(records);
    qsizetype lines = 0;
    QBENCHMARK {
        lines = loadMessageFile(path).size();
    }
    QCOMPARE(lines, records);
}

void BenchStore::evaluateOnly()
{
    QFETCH(int, records);
    const RawLines raw = loadMessageFile(fileFor(records));
    qsizetype listed = 0;
    QBENCHMARK {
        listed = qsizetype(evaluate(raw, m_date, m_forms).listed.size());
    }
    QCOMPARE(listed, records);
}

void BenchStore::loadWithStamp()
{
    QFETCH(int, records);
    const QString path = fileFor(records);
    qsizetype lines = 0;
    QBENCHMARK {
        FileStamp stamp;
        lines = loadMessageFile(path, &stamp).size();
    }
    QCOMPARE(lines, records);
}

void BenchStore::save_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("comparing");
    for (int n : {1000, 10000, 65535}) {
        QTest::addRow("%d", n) << n << false;
        QTest::addRow("%d comparing first", n) << n << true;
    }
}

// The same bytes saved again and again (to the disk: each save syncs).
void BenchStore::save()
{
    QFETCH(int, records);
    QFETCH(bool, comparing);
    const QString path = m_dir.filePath(QStringLiteral("saved.Txt"));
    QFile::remove(path);
    QVERIFY(QFile::copy(fileFor(records), path));
    FileStamp stamp;
    const RawLines lines = loadMessageFile(path, &stamp);
    QBENCHMARK {
        stamp = comparing ? saveMessageFile(path, lines, -1, &stamp) : saveMessageFile(path, lines);
    }
}

// What `quillday --upcoming 366` does once the file is read: every record
// read once, then each of the 366 days evaluated.
void BenchStore::upcoming_data()
{
    QTest::addColumn<int>("withExtras");
    QTest::newRow("65535") << 0;
    QTest::newRow("65535, a quarter with extras") << 25;
}

void BenchStore::upcoming()
{
    QFETCH(int, withExtras);
    const RawLines raw = loadMessageFile(fileFor(65535, withExtras));
    size_t days = 0;
    QBENCHMARK {
        days = evaluateDays(raw, m_date, 366, m_forms).days.size();
    }
    QCOMPARE(days, size_t(366));
}

QTEST_GUILESS_MAIN(BenchStore)
#include "bench_store.moc"
