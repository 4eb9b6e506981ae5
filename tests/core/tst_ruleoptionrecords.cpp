// SPDX-License-Identifier: GPL-3.0-or-later
// The record the message dialog writes for its options, and why it refuses
// them, without a window: cases the dialog's controls do not reach (a kind
// changed under options left as they were, fields that do not read, options
// that do not go together) besides the usual ones.
#include "Charset.h"
#include "DataFiles.h"
#include "Dates.h"
#include "RuleOptions.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;
using testing::britishForms;
using testing::sepBytes;

// Checks which repeat options the kinds of rule offer, then runs table rows through two steps:
// optionsRefusal decides first, and editedRecord is asked for the record when nothing was refused.
// A row pairs a stored record, or none for a new message, with the chosen kind and options.
// Whether those options differ from the stored ones decides between fields kept as stored and
// fields written anew. The metatype declarations let rows carry the two types as columns.
Q_DECLARE_METATYPE(qd::RuleKind)
Q_DECLARE_METATYPE(qd::RuleExtras)

namespace {

// A line for which StoredExtras::of gives no result becomes the same empty value as a new message.
StoredExtras storedOf(const QByteArray &line)
{
    return StoredExtras::of(line, britishForms()).value_or(StoredExtras());
}

RuleExtras notice(int days)
{
    RuleExtras e;
    e.notice = days;
    return e;
}

// A null from date is allowed: the row for a repeat without its first date is built that way. With
// the defaults there is a first date and no repeat.
RuleExtras fromDate(QDate from, int every = 0, EveryUnit unit = EveryUnit::None)
{
    RuleExtras e;
    e.from = from;
    e.every = every;
    e.unit = unit;
    return e;
}

} // namespace

class TestRuleOptionRecords : public QObject {
    Q_OBJECT
private slots:
    void offeredByKind();
    void writtenRecord_data();
    void writtenRecord();
};

void TestRuleOptionRecords::offeredByKind()
{
    using U = std::vector<EveryUnit>;
    QCOMPARE(optionsFor(RuleKind::Once, false).units, U{});
    QCOMPARE(optionsFor(RuleKind::Daily, false).units, (U{EveryUnit::Days, EveryUnit::Months}));
    QCOMPARE(optionsFor(RuleKind::Weekly, false).units, U{EveryUnit::Weeks});
    // True stands for a weekly rule tied to a week of the month; it repeats in months instead of
    // weeks, which the refusal text further down describes as a W record with nth=.
    QCOMPARE(optionsFor(RuleKind::Weekly, true).units, U{EveryUnit::Months});
    QCOMPARE(optionsFor(RuleKind::Monthly, false).units, U{});
    QCOMPARE(optionsFor(RuleKind::Yearly, false).units, U{EveryUnit::Years});
    QVERIFY(optionsFor(RuleKind::Weekly, false).weekOfMonth);
    QVERIFY(!optionsFor(RuleKind::Daily, false).weekOfMonth);
    QVERIFY(optionsFor(RuleKind::Yearly, false).countedSince);
    QVERIFY(!optionsFor(RuleKind::Once, false).countedSince);
}

void TestRuleOptionRecords::writtenRecord_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: a new message
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<RuleExtras>("chosen");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QByteArray>("written"); // when not refused
    const QDate jan12(2027, 1, 12);
    QTest::newRow("a new message without options") << QByteArray() << RuleKind::Daily << RuleExtras() << ""
                                                  << sepBytes("D|text");
    // Monthly with the dialog's date of 12 January 2027 gives M1. From= keeps its capital and q
    // its place because the chosen options equal the stored ones.
    QTest::newRow("the kind changed, the options as they were: kept as stored")
        << sepBytes("D|old|From=2027-01-04|q") << RuleKind::Monthly << fromDate(QDate(2027, 1, 4)) << ""
        << sepBytes("M1|text|From=2027-01-04|q");
    // every=0d does not read, so the choice of a two-day notice has no effect and the stored
    // fields go into the record unchanged.
    QTest::newRow("fields that do not read, whatever the options say")
        << sepBytes("D|old|every=0d|q") << RuleKind::Daily << notice(2) << "" << sepBytes("D|text|every=0d|q");
    // NOTICE=1 becomes notice=2, while foo, nth without a value and the empty bar= are carried
    // over untouched.
    QTest::newRow("an option changed: the rule's fields in their form, the others as stored")
        << sepBytes("D|old|NOTICE=1|foo|nth|bar=") << RuleKind::Daily << notice(2) << ""
        << sepBytes("D|text|notice=2|foo|nth|bar=");
    QTest::newRow("options taken away, other fields kept")
        << sepBytes("D|old|notice=1|foo") << RuleKind::Daily << RuleExtras() << "" << sepBytes("D|text|foo");
    QTest::newRow("a repeat without its first date")
        << QByteArray() << RuleKind::Daily << fromDate(QDate(), 2, EveryUnit::Days)
        << "A repeat counts from a first date: please check From and choose it" << QByteArray();
    QTest::newRow("a repeat the kind does not take")
        << QByteArray() << RuleKind::Daily << fromDate(jan12, 2, EveryUnit::Weeks)
        << "These options do not go together: 'every=2w' does not go with a D record: every=Nd and every=Nm repeat "
           "a D record, every=Nw a W record, every=Nm a W record with nth=, every=Ny a Y record"
        << QByteArray();
    // The dialog's date is 12 January, one day after this end, so a message for a single date has
    // none left.
    RuleExtras ended = notice(1);
    ended.until = QDate(2027, 1, 11);
    QTest::newRow("an end before the only date") << QByteArray() << RuleKind::Once << ended
                                                 << "With these options the message falls on no date: please check "
                                                    "the dates"
                                                 << QByteArray();
    // A message that falls on no date already is not refused for it when
    // its options stay as they were.
    QTest::newRow("ended before its date, the options as they were")
        << sepBytes("N12/01/2027|old|notice=1|until=2027-01-11") << RuleKind::Once << ended << ""
        << sepBytes("N12/01/2027|text|notice=1|until=2027-01-11");
}

void TestRuleOptionRecords::writtenRecord()
{
    QFETCH(QByteArray, stored);
    QFETCH(RuleKind, kind);
    QFETCH(RuleExtras, chosen);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, written);
    const StoredExtras before = stored.isEmpty() ? StoredExtras() : storedOf(stored);
    const DialogChoices choices{kind, QDate(2027, 1, 12), QStringLiteral("text")};
    const std::optional<QString> why = optionsRefusal(choices, chosen, before, britishForms());
    // An accepted choice gives no text, which the empty refusal column stands for. The written
    // column is compared in that case alone, so refused rows leave it empty.
    QCOMPARE(why.value_or(QString()), refusal);
    if (refusal.isEmpty())
        QCOMPARE(editedRecord(choices, chosen, before, britishForms()), decodeText(written));
}

QD_TEST_MAIN(QCoreApplication, TestRuleOptionRecords)
#include "tst_ruleoptionrecords.moc"
