// SPDX-License-Identifier: GPL-3.0-or-later
// Which records fall on a date and how each is listed, for several locales.
#include "Constants.h"
#include "Error.h"
#include "Evaluate.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;

namespace {

// "|" stands for the separator in the tables.
QStringList records(std::initializer_list<const char *> lines)
{
    // The bar is replaced wherever it stands, so the tables cannot hold a text with a real bar in
    // it. A record is one kind letter, a parameter, the separator and the text:
    // "N05/03/2024|Dentist".
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l).replace(QChar(u'|'), QChar(FieldSep));
    return out;
}

} // namespace

// Feeds stored records, a date and a locale to evaluate() and checks its parts side by side: the
// display lines, the index of the raw record behind each, the texts that match the date, and the
// error that stopped it. The other slots check that the date moves only the matches, and that
// displayLine() treats a single record the same way. The records are built by records(), which
// puts the real separator in.
class TestEvaluate : public QObject {
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void listingDoesNotDependOnTheDate();
    void displayLineOfOneRecord();
};

void TestEvaluate::evaluate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("raw");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QList<int>>("rawIndex");
    QTest::addColumn<QStringList>("matches");
    QTest::addColumn<QString>("error");

    // 4 March 2024 is a Monday, which the W rows rely on.
    const QDate mon(2024, 3, 4), tue(2024, 3, 5), sun(2024, 3, 3);
    using L = QStringList;
    using I = QList<int>;

    QTest::newRow("nothing") << "en_GB" << L() << tue << L() << I() << L() << "";

    // N: the date text of the locale, character for character.
    QTest::newRow("N on its date, en_GB") << "en_GB" << records({"N05/03/2024|Dentist"}) << tue
        << L{"[N] 05/03/2024 > Dentist"} << I{0} << L{"Dentist"} << "";
    QTest::newRow("N another date") << "en_GB" << records({"N05/03/2024|Dentist"}) << mon
        << L{"[N] 05/03/2024 > Dentist"} << I{0} << L() << "";
    QTest::newRow("N on its date, en_US") << "en_US" << records({"N3/5/2024|x"}) << tue
        << L{"[N] 3/5/2024 > x"} << I{0} << L{"x"} << "";
    QTest::newRow("N on its date, de_DE") << "de_DE" << records({"N05.03.2024|x"}) << tue
        << L{"[N] 05.03.2024 > x"} << I{0} << L{"x"} << "";
    // N compares texts and not dates: in en_US 5 March is written 3/5/2024, so a record holding
    // 05/03/2024 is listed but does not match.
    QTest::newRow("N in another form never matches") << "en_US" << records({"N05/03/2024|x"}) << tue
        << L{"[N] 05/03/2024 > x"} << I{0} << L() << "";
    // The text names the right day but differs from 05/03/2024, so it does not match. Y reads its
    // date and does accept 5/3/2020, see the row for one-digit day and month.
    QTest::newRow("N without leading zeros, en_GB") << "en_GB" << records({"N5/3/2024|x"}) << tue
        << L{"[N] 5/3/2024 > x"} << I{0} << L() << "";
    QTest::newRow("N past date stays listed") << "en_GB" << records({"N01/01/1990|old"}) << tue
        << L{"[N] 01/01/1990 > old"} << I{0} << L() << "";
    // The kind letter may be small; the display line shows the capital.
    QTest::newRow("n small letter") << "en_GB" << records({"n05/03/2024|x"}) << tue
        << L{"[N] 05/03/2024 > x"} << I{0} << L{"x"} << "";

    // D: every date, parameter shown as stored.
    QTest::newRow("D welcome") << "en_GB" << records({"D|Welcome"}) << tue
        << L{"[D]  > Welcome"} << I{0} << L{"Welcome"} << "";
    QTest::newRow("D with parameter") << "de_DE" << records({"Dxyz|t"}) << mon
        << L{"[D] xyz > t"} << I{0} << L{"t"} << "";
    // An empty text is still a match, so the list holds one empty string and is not itself empty.
    // The two blanks after [D] surround the empty parameter.
    QTest::newRow("D empty text") << "en_US" << records({"d|"}) << sun << L{"[D]  > "} << I{0} << L{""} << "";
    // The text ends at the next separator, and what follows is shown nowhere.
    QTest::newRow("D text cut at separator") << "en_GB" << records({"D|a|b"}) << tue
        << L{"[D]  > a"} << I{0} << L{"a"} << "";

    // W: abbreviated weekday name, ASCII letters upper-cased.
    const QStringList week = records({"Wmon|a", "WMON|b", "WMon|c", "WMonday|d", "WTue|e", "W Mon|f"});
    // The parameter is shown as stored, blank and case included. For the match the whole name must
    // be equal after upper-casing, so "Monday" and " Mon" are listed on a Monday but do not match.
    const L weekListed{"[W] (mon) > a", "[W] (MON) > b", "[W] (Mon) > c",
                       "[W] (Monday) > d", "[W] (Tue) > e", "[W] ( Mon) > f"};
    QTest::newRow("W Monday en_GB") << "en_GB" << week << mon << weekListed << I{0, 1, 2, 3, 4, 5} << L{"a", "b", "c"} << "";
    QTest::newRow("W Tuesday en_GB") << "en_GB" << week << tue << weekListed << I{0, 1, 2, 3, 4, 5} << L{"e"} << "";
    QTest::newRow("W Monday en_US") << "en_US" << week << mon << weekListed << I{0, 1, 2, 3, 4, 5} << L{"a", "b", "c"} << "";
    QTest::newRow("W Sunday en_US") << "en_US" << records({"Wsun|s"}) << sun << L{"[W] (sun) > s"} << I{0} << L{"s"} << "";
    // The full stop is part of the German short name, so the English "Mon" does not match there.
    QTest::newRow("W Monday de_DE") << "de_DE" << records({"WMo.|a", "Wmo.|b", "WMon|c"}) << mon
        << L{"[W] (Mo.) > a", "[W] (mo.) > b", "[W] (Mon) > c"} << I{0, 1, 2} << L{"a", "b"} << "";

    // M: listed with the month's name, matched on the text of its number.
    const QDate may(2024, 5, 10);
    // Listing and matching use the parameter differently. For the name it is converted by the
    // Integer text rule, so 05, " 5" and $5 all show May; for the match its text must be "5", so
    // only the first record matches in May.
    QTest::newRow("M en_GB") << "en_GB" << records({"M5|a", "M05|b", "M 5|c", "M12|d", "M$5|e"}) << may
        << L{"[M] (May) > a", "[M] (May) > b", "[M] (May) > c", "[M] (Dec) > d", "[M] (May) > e"}
        << I{0, 1, 2, 3, 4} << L{"a"} << "";
    QTest::newRow("M another month") << "en_US" << records({"M5|a"}) << QDate(2024, 6, 10)
        << L{"[M] (May) > a"} << I{0} << L() << "";
    QTest::newRow("M de_DE name") << "de_DE" << records({"M3|x", "M10|y"}) << QDate(2024, 3, 31)
        << L{QString::fromUtf8("[M] (M\u00e4rz) > x"), "[M] (Okt.) > y"} << I{0, 1} << L{"x"} << "";
    QTest::newRow("M two-digit month") << "en_GB" << records({"M10|x"}) << QDate(2024, 10, 1)
        << L{"[M] (Oct) > x"} << I{0} << L{"x"} << "";
    // A number that is no month is not an error: it converts, so the line shows the number in
    // place of a name, and it can match no month.
    QTest::newRow("M no month") << "en_GB" << records({"M13|x", "M0|y", "M-1|z"}) << may
        << L{"[M] (13) > x", "[M] (0) > y", "[M] (-1) > z"} << I{0, 1, 2} << L() << "";

    // Y: day and month of its date, in any year.
    const QStringList xmas = records({"Y25/12/2020|Xmas"});
    // Y lines have no blank after the > sign, unlike the other kinds. The rows compare the line
    // character by character, so a change in spacing fails here.
    QTest::newRow("Y on its day") << "en_GB" << xmas << QDate(2024, 12, 25)
        << L{"[Y] (25/12/2020) >Xmas"} << I{0} << L{"Xmas"} << "";
    // The year of the record is not a starting point: a date before it matches too.
    QTest::newRow("Y before its year") << "en_GB" << xmas << QDate(1850, 12, 25)
        << L{"[Y] (25/12/2020) >Xmas"} << I{0} << L{"Xmas"} << "";
    QTest::newRow("Y day before") << "en_GB" << xmas << QDate(2024, 12, 24)
        << L{"[Y] (25/12/2020) >Xmas"} << I{0} << L() << "";
    QTest::newRow("Y same day other month") << "en_GB" << xmas << QDate(2024, 11, 25)
        << L{"[Y] (25/12/2020) >Xmas"} << I{0} << L() << "";
    QTest::newRow("Y en_US") << "en_US" << records({"Y12/25/2020|x"}) << QDate(2030, 12, 25)
        << L{"[Y] (12/25/2020) >x"} << I{0} << L{"x"} << "";
    QTest::newRow("Y de_DE") << "de_DE" << records({"Y25.12.2020|x"}) << QDate(2030, 12, 25)
        << L{"[Y] (25.12.2020) >x"} << I{0} << L{"x"} << "";
    // The parameter is read as a date, then day and month are compared, so leading zeros do not
    // matter here as they do for N.
    QTest::newRow("Y one-digit day and month") << "en_GB" << records({"Y5/3/2020|x"}) << tue
        << L{"[Y] (5/3/2020) >x"} << I{0} << L{"x"} << "";
    // A record for 29 February matches only on that day; in a common year it moves neither to 28
    // February nor to 1 March.
    const QStringList leap = records({"Y29/02/2024|leap"});
    QTest::newRow("Y 29 Feb in a leap year") << "en_GB" << leap << QDate(2028, 2, 29)
        << L{"[Y] (29/02/2024) >leap"} << I{0} << L{"leap"} << "";
    QTest::newRow("Y 29 Feb in 2000") << "en_GB" << leap << QDate(2000, 2, 29)
        << L{"[Y] (29/02/2024) >leap"} << I{0} << L{"leap"} << "";
    QTest::newRow("Y 29 Feb not on 28 Feb") << "en_GB" << leap << QDate(2025, 2, 28)
        << L{"[Y] (29/02/2024) >leap"} << I{0} << L() << "";
    QTest::newRow("Y 29 Feb not on 1 Mar") << "en_GB" << leap << QDate(2025, 3, 1)
        << L{"[Y] (29/02/2024) >leap"} << I{0} << L() << "";

    // Several kinds; matches in file order.
    QTest::newRow("several matches in file order") << "en_GB"
        << records({"D|one", "N05/03/2024|two", "WTue|three", "M3|four", "Y5/3/1999|five", "N06/03/2024|no"}) << tue
        << L{"[D]  > one", "[N] 05/03/2024 > two", "[W] (Tue) > three", "[M] (Mar) > four",
             "[Y] (5/3/1999) >five", "[N] 06/03/2024 > no"}
        << I{0, 1, 2, 3, 4, 5} << L{"one", "two", "three", "four", "five"} << "";

    // Unknown kinds: not listed, but later lines still name their own raw line.
    QTest::newRow("unknown kinds keep raw indexes") << "en_GB"
        << records({"Xfoo|a", "|b", "", "D|c", "Qq|d", "\u00e4|e", "M5|f"}) << may
        << L{"[D]  > c", "[M] (May) > f"} << I{3, 6} << L{"c", "f"} << "";

    // A conversion error stops listing and matching at that record.
    QTest::newRow("M not a number") << "en_GB" << records({"D|a", "Mx|b", "D|c"}) << tue
        << L{"[D]  > a"} << I{0} << L{"a"} << "'x' is not a valid integer value";
    // The record at fault comes first, so nothing is listed and the valid D record after it is not
    // reached.
    QTest::newRow("M empty parameter") << "en_GB" << records({"M|b", "D|c"}) << tue
        << L() << I() << L() << "'' is not a valid integer value";
    // The Integer text rule takes leading blanks but no trailing ones: "M 5" above is May, "M5 "
    // is an error, and the message keeps the blank.
    QTest::newRow("M trailing blank") << "en_US" << records({"M5 |b"}) << may
        << L() << I() << L() << "'5 ' is not a valid integer value";
    // The unknown kind at index 0 is passed over without an error, so the one listed line names
    // raw record 1.
    QTest::newRow("M error after unknown kind") << "en_GB" << records({"Z|z", "D|a", "m12x|b", "D|c"}) << tue
        << L{"[D]  > a"} << I{1} << L{"a"} << "'12x' is not a valid integer value";
    QTest::newRow("Y impossible date") << "en_GB" << records({"D|a", "Y31/02/2024|b", "D|c"}) << tue
        << L{"[D]  > a"} << I{0} << L{"a"} << "'31/02/2024' is not a valid date";
    // In en_US the first number is the month, and 25 is none. A file written under another locale
    // can therefore stop the listing at such a record.
    QTest::newRow("Y in another locale's form") << "en_US" << records({"D|a", "Y25/12/2020|b"}) << tue
        << L{"[D]  > a"} << I{0} << L{"a"} << "'25/12/2020' is not a valid date";
    QTest::newRow("Y two-digit year") << "de_DE" << records({"Y25.12.20|b"}) << tue
        << L() << I() << L() << "'25.12.20' is not a valid date";
    QTest::newRow("Y x") << "en_GB" << records({"Yx|b"}) << tue << L() << I() << L() << "'x' is not a valid date";
}

void TestEvaluate::evaluate()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, raw);
    QFETCH(QDate, date);
    QFETCH(QStringList, listed);
    QFETCH(QList<int>, rawIndex);
    QFETCH(QStringList, matches);
    QFETCH(QString, error);

    // Kept for the last check below: evaluate() must leave the records it is given as they are.
    const QStringList before = raw;
    // The qd:: is needed because the plain name means the test slot evaluate() inside this class.
    const Evaluation ev = qd::evaluate(raw, date, DateForms::fromLocale(QLocale(locale)));
    QStringList gotListed;
    QList<int> gotIndex;
    for (const ListedLine &l : ev.listed) {
        // A skipped record makes the position in the list differ from the position in the file.
        // The raw index is what leads from a shown line back to its record, so both are collected.
        gotListed << l.display;
        gotIndex << l.raw;
    }
    QCOMPARE(gotListed, listed);
    QCOMPARE(gotIndex, rawIndex);
    QCOMPARE(ev.matches, matches);
    QCOMPARE(ev.error.value_or(QString()), error);
    // The check above cannot tell no error from an error with an empty text; this one can.
    QCOMPARE(ev.error.has_value(), !error.isEmpty());
    QCOMPARE(raw, before);
}

// A display line depends on its record only; the date moves the matches.
void TestEvaluate::listingDoesNotDependOnTheDate()
{
    // One record of each kind plus an unknown one, which must stay out of the list on each date.
    const QStringList raw = records({"D|a", "N05/03/2024|b", "WSat|c", "M7|d", "Y29/02/2024|e", "K|f"});
    const DateForms forms = DateForms::fromLocale(QLocale(QStringLiteral("en_GB")));
    const Evaluation first = qd::evaluate(raw, QDate(2024, 3, 5), forms);
    // 2024 is a leap year, so the loop meets 29 February and the Y record gets its day.
    for (QDate d = QDate(2024, 1, 1); d <= QDate(2024, 12, 31); d = d.addDays(1)) {
        const Evaluation ev = qd::evaluate(raw, d, forms);
        // Compared first because the loop below uses the same index in both lists; a failure
        // leaves the function before it can run past the end.
        QCOMPARE(ev.listed.size(), first.listed.size());
        for (size_t i = 0; i < ev.listed.size(); ++i)
            QCOMPARE(ev.listed[i].display, first.listed[i].display);
        // Each comparison adds 1 when true. On 5 March the count is D + N = 2, on Saturday 6 July
        // it is D + W + M = 3.
        int expected = 1; // D
        expected += d == QDate(2024, 3, 5);
        // In Qt's numbering, where Monday is 1, Saturday is 6.
        expected += d.dayOfWeek() == 6;
        expected += d.month() == 7;
        expected += d == QDate(2024, 2, 29);
        QCOMPARE(ev.matches.size(), expected);
    }
}

void TestEvaluate::displayLineOfOneRecord()
{
    const DateForms forms = DateForms::fromLocale(QLocale(QStringLiteral("en_GB")));
    const QStringList raw = records({"Y1/1/2000|x", "Q|y", "M11|z"});
    QCOMPARE(displayLine(raw[0], forms), std::optional<QString>(QStringLiteral("[Y] (1/1/2000) >x")));
    // An unknown kind gives an empty optional and no error, which is how it can be left out of a
    // list without stopping it.
    QCOMPARE(displayLine(raw[1], forms), std::nullopt);
    QCOMPARE(displayLine(raw[2], forms), std::optional<QString>(QStringLiteral("[M] (Nov) > z")));
    // For a parameter that cannot be converted displayLine() throws, whereas evaluate() returns
    // the message in its error field together with the lines found before it.
    QVERIFY_THROWS_EXCEPTION(QuilldayError, displayLine(records({"M|z"})[0], forms));
}

QD_TEST_MAIN(QCoreApplication, TestEvaluate)
#include "tst_evaluate.moc"
