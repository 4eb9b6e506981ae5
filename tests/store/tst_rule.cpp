// SPDX-License-Identifier: GPL-3.0-or-later
// The record the message dialog writes for each choice, and what it shows
// again when the record is changed, for several locales.
#include "Charset.h"
#include "DataFiles.h"
#include "Error.h"
#include "Rule.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;
using qd::testing::sepBytes;

// Makes RuleKind storable in a QVariant, which is how QTest holds the cells of a data table. The
// kind columns below, and the QFETCH calls that read them back, depend on it.
Q_DECLARE_METATYPE(qd::RuleKind)

class TestRule : public QObject {
    Q_OBJECT
private slots:
    void recordForChoices_data();
    void recordForChoices();
    void dialogFillOfRecord_data();
    void dialogFillOfRecord();
    void dialogFillRefusesWhatDoesNotConvert_data();
    void dialogFillRefusesWhatDoesNotConvert();
    void furtherFieldsAreSeparate();
};

// Each row gives a locale, the three choices and the exact record expected. The '|' in a sepBytes
// argument marks where one field ends and the next begins.
void TestRule::recordForChoices_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("record");

    // The day is above 12, so day-first and month-first forms cannot be confused: en_GB gives
    // 31/01/2025 and en_US gives 1/31/2025. The date is also a Friday in month 1, which the weekly
    // and monthly rows use.
    const QDate jan31(2025, 1, 31);
    QTest::newRow("once, en_GB") << "en_GB" << RuleKind::Once << jan31 << "Dentist" << sepBytes("N31/01/2025|Dentist");
    QTest::newRow("once, en_US") << "en_US" << RuleKind::Once << jan31 << "x" << sepBytes("N1/31/2025|x");
    QTest::newRow("once, de_DE") << "de_DE" << RuleKind::Once << jan31 << "x" << sepBytes("N31.01.2025|x");
    // The two blanks must come back as they are: a text of spaces is neither trimmed nor dropped.
    QTest::newRow("daily ignores the date") << "en_GB" << RuleKind::Daily << jan31 << "  " << sepBytes("D|  ");
    QTest::newRow("weekly, the date's weekday") << "en_GB" << RuleKind::Weekly << jan31 << "Gym" << sepBytes("WFri|Gym");
    // The weekday name comes from the locale, including its full stop, so the same Friday is WFri
    // in en_GB and WFr. in de_DE.
    QTest::newRow("weekly, de_DE") << "de_DE" << RuleKind::Weekly << jan31 << "x" << sepBytes("WFr.|x");
    QTest::newRow("monthly, no leading zero") << "en_GB" << RuleKind::Monthly << jan31 << "x" << sepBytes("M1|x");
    QTest::newRow("yearly keeps the year") << "en_GB" << RuleKind::Yearly << QDate(1986, 2, 28) << "Anna"
                                           << sepBytes("Y28/02/1986|Anna");
}

void TestRule::recordForChoices()
{
    QFETCH(QString, locale);
    QFETCH(RuleKind, kind);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QFETCH(QByteArray, record);
    const DateForms forms = DateForms::fromLocale(QLocale(locale));
    // The record is compared after encoding, so the separators and the encoded text must match
    // byte for byte.
    QCOMPARE(encodeText(recordFor({kind, date, text}, forms)), record);
}

void TestRule::dialogFillOfRecord_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("month"); // 0: none
    QTest::addColumn<QString>("text");

    QTest::newRow("once") << sepBytes("N31/05/2025|Dentist") << RuleKind::Once << QDate(2025, 5, 31) << 0 << "Dentist";
    // A kind letter in lower case is accepted. Read day first, 01/02/2024 is 1 February, not 2
    // January.
    QTest::newRow("small letter") << sepBytes("n01/02/2024|x") << RuleKind::Once << QDate(2024, 2, 1) << 0 << "x";
    // A null QDate in the date column means that the fill carries no date.
    QTest::newRow("daily keeps the calendar") << sepBytes("D|x") << RuleKind::Daily << QDate() << 0 << "x";
    QTest::newRow("weekly keeps the calendar") << sepBytes("Wmon|x") << RuleKind::Weekly << QDate() << 0 << "x";
    QTest::newRow("monthly sets the month") << sepBytes("M11|x") << RuleKind::Monthly << QDate() << 11 << "x";
    // Only the conversion to a number can fail here: 13 is passed on as the month, without a range
    // check.
    QTest::newRow("monthly out of range is kept as read") << sepBytes("M13|x") << RuleKind::Monthly << QDate() << 13 << "x";
    QTest::newRow("yearly, year included") << sepBytes("Y29/02/2024|Leap") << RuleKind::Yearly << QDate(2024, 2, 29) << 0
                                           << "Leap";
    QTest::newRow("further fields are not text") << sepBytes("D|a|b|c") << RuleKind::Daily << QDate() << 0 << "a";
}

void TestRule::dialogFillOfRecord()
{
    QFETCH(QByteArray, line);
    QFETCH(RuleKind, kind);
    QFETCH(QDate, date);
    QFETCH(int, month);
    QFETCH(QString, text);
    const std::optional<DialogFill> fill = dialogFill(line, DateForms::fromLocale(QLocale(QStringLiteral("en_GB"))));
    // The optional must be checked before the lines below dereference it. QVERIFY leaves the
    // function when it fails.
    QVERIFY(fill);
    QCOMPARE(fill->kind, kind);
    // A missing date and a missing month are mapped to the table's placeholders, a null QDate and
    // 0, so one set of comparisons serves all kinds.
    QCOMPARE(fill->date.value_or(QDate()), date);
    QCOMPARE(fill->month.value_or(0), month);
    QCOMPARE(fill->text, text);
}

// Two kinds of refusal are told apart: a parameter that does not convert throws an error quoting
// it, while an unknown or absent kind gives an empty optional.
void TestRule::dialogFillRefusesWhatDoesNotConvert_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error"); // empty: a record of unknown kind, which does not open

    QTest::newRow("once in another date form") << sepBytes("N2025-05-31|x") << "'2025-05-31' is not a valid date";
    // The form is right for en_GB, but February 2024 has only 29 days, so the date itself is
    // refused.
    QTest::newRow("yearly not a date") << sepBytes("Y31/02/2024|x") << "'31/02/2024' is not a valid date";
    // The whole parameter has to be a number; the leading 5 is not taken on its own.
    QTest::newRow("monthly not a number") << sepBytes("M5x|x") << "'5x' is not a valid integer value";
    QTest::newRow("unknown kind") << sepBytes("Q5|x") << "";
    QTest::newRow("no kind") << sepBytes("|x") << "";
}

void TestRule::dialogFillRefusesWhatDoesNotConvert()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    const DateForms forms = DateForms::fromLocale(QLocale(QStringLiteral("en_GB")));
    if (error.isEmpty()) {
        // Nothing is caught on this path, so a throw for an unknown kind would fail the test as
        // well.
        QCOMPARE(dialogFill(line, forms).has_value(), false);
        return;
    }
    try {
        dialogFill(line, forms);
        // Reached only when dialogFill returns normally, which for these rows is the failure.
        QFAIL("no error");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), error);
    }
}

void TestRule::furtherFieldsAreSeparate()
{
    // Kept in a named variable because the fields are read as views, and the bytes must outlive
    // them.
    const QByteArray line = sepBytes("Wtue|Gym|nth=2|x");
    const RecordView r = viewRecord(line);
    QCOMPARE(r.kind, 'W');
    QCOMPARE(r.parameter.toByteArray(), QByteArray("tue"));
    QCOMPARE(r.text().toByteArray(), QByteArray("Gym"));
    QVERIFY(r.further());
    // Everything after the second separator comes back as one piece, with the later separator
    // still inside: nth=2 and x are not split.
    QCOMPARE(r.further()->toByteArray(), sepBytes("nth=2|x"));

    // No second separator means no further part at all, whereas a second separator with nothing
    // after it gives a part that is present but empty. The optional keeps these two cases apart.
    QVERIFY(!viewRecord(sepBytes("Wtue|Gym")).further());
    const std::optional<QByteArrayView> empty = viewRecord(sepBytes("Wtue|Gym|")).further();
    QVERIFY(empty);
    QVERIFY(empty->isEmpty());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QD_TEST_MAIN(QCoreApplication, TestRule)
#include "tst_rule.moc"
