// SPDX-License-Identifier: GPL-3.0-or-later
// The dates the shell's commands take: every relative form (today,
// tomorrow, yesterday, +N, -N, a weekday name in English or the locale's)
// across a month's and a year's end in two locales, on the function that
// reads them with today given; and each form on the real program, whose
// today is the clock's, with its output and exit code.
#include "DateArgument.h"
#include "Dates.h"
#include "OneDay.h"
#include "ShellRun.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd::testing;

// Checks how a DATE argument is read, at two levels. relativeForms() calls parseDateArgument()
// with a fixed today, so ends of months, leap days and the limits of the calendar can be tested at
// will. theProgramTakesEveryForm() runs the real program, where today comes from the clock, and
// therefore works out its forms and the expected output anew from the current date. The remaining
// tests cover refused arguments, with their exact error text, and the mention of the forms in the
// help and the man page.
class TestShellDates : public QObject, private ShellCase {
    Q_OBJECT
private slots:
    void init();
    void relativeForms_data();
    void relativeForms();
    void theProgramTakesEveryForm_data();
    void theProgramTakesEveryForm();
    void formsThatAreNoDate_data();
    void formsThatAreNoDate();
    void helpAndManPageNameTheForms();

private:
};

namespace {

// Cuts off the encoding, so "de_DE.UTF-8" and "de_DE" give the same forms; a name without a dot is
// used whole.
qd::DateForms formsOf(const QString &locale) { return qd::DateForms::fromLocale(QLocale(locale.section('.', 0, 0))); }

} // namespace

void TestShellDates::init()
{
    QVERIFY(startCase());
}

// The rows sit where counting goes wrong most easily: +29 from 31 January 2026 passes the 28 days
// of February and lands on 1 March, and a weekday that is today means the one a week later. They
// also fix the limits: six digits after the sign are accepted, seven are not, and a result before
// the year 1 or after 9999 is no date.
void TestShellDates::relativeForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // null: no date

    // Plain strings keep the tables readable. A null "expected" stands for a text that must be
    // refused and becomes a null QDate in the row.
    struct Row {
        const char *today, *text, *expected;
    };
    // 31 January 2026 is a Saturday, 31 December 2026 a Thursday.
    const Row both[] = {
        {"2026-01-31", "today", "2026-01-31"},
        {"2026-01-31", "tomorrow", "2026-02-01"},
        {"2026-01-31", "Tomorrow", "2026-02-01"},
        {"2026-01-31", "yesterday", "2026-01-30"},
        {"2026-01-31", "+1", "2026-02-01"},
        {"2026-01-31", "+0", "2026-01-31"},
        {"2026-01-31", "-0", "2026-01-31"},
        {"2026-01-31", "-31", "2025-12-31"},
        {"2026-01-31", "+29", "2026-03-01"},
        {"2026-01-31", "sunday", "2026-02-01"},
        {"2026-01-31", "Saturday", "2026-02-07"}, // today is no "next Saturday"
        {"2026-01-31", "FRI", "2026-02-06"},
        {"2026-02-01", "yesterday", "2026-01-31"},
        {"2026-02-01", "-1", "2026-01-31"},
        {"2026-12-31", "tomorrow", "2027-01-01"},
        {"2026-12-31", "+1", "2027-01-01"},
        {"2026-12-31", "+365", "2027-12-31"},
        {"2026-12-31", "-365", "2025-12-31"},
        {"2026-12-31", "friday", "2027-01-01"},
        {"2026-12-31", "thursday", "2027-01-07"},
        {"2026-12-31", "Wed", "2027-01-06"},
        {"2027-01-01", "yesterday", "2026-12-31"},
        {"2027-01-01", "-1", "2026-12-31"},
        {"2028-02-28", "tomorrow", "2028-02-29"},
        {"2026-12-31", "2027-01-01", "2027-01-01"},
        {"9999-12-31", "today", "9999-12-31"},
        {"9999-12-31", "tomorrow", nullptr},
        {"9999-12-31", "friday", nullptr},
        {"0001-01-01", "yesterday", nullptr},
        {"2026-12-31", "+999999", "4764-11-26"},
        {"9000-01-01", "+999999", nullptr},
        {"2026-12-31", "+1000000", nullptr},
        {"2026-12-31", "+", nullptr},
        {"2026-12-31", "-", nullptr},
        {"2026-12-31", "+1d", nullptr},
        {"2026-12-31", "+ 1", nullptr},
        {"2026-12-31", "tomorow", nullptr},
        {"2026-12-31", "next friday", nullptr},
        {"2026-12-31", "", nullptr},
    };
    // Every row of this table runs in both locales: the English words and weekday names and the
    // ISO form have to work in German too.
    for (const char *locale : {"en_GB", "de_DE"}) {
        for (const Row &r : both)
            QTest::addRow("%s, %s from %s", locale, r.text, r.today)
                << locale << iso(r.today) << r.text << (r.expected ? iso(r.expected) : QDate());
    }
    // The window's date form and the locale's own weekday names, long and
    // short, with or without the short name's dot.
    const Row english[] = {
        {"2026-12-31", "01/01/2027", "2027-01-01"},
        {"2026-12-31", "01.01.2027", nullptr},
        {"2026-12-31", "Freitag", nullptr},
    };
    // The reverse does not hold: in English neither the German weekday name nor the date with dots
    // is accepted.
    for (const Row &r : english)
        QTest::addRow("en_GB, %s from %s", r.text, r.today) << "en_GB" << iso(r.today) << r.text << (r.expected ? iso(r.expected) : QDate());
    const Row german[] = {
        {"2026-12-31", "01.01.2027", "2027-01-01"},
        {"2026-12-31", "1.1.2027", "2027-01-01"},
        {"2026-12-31", "01/01/2027", nullptr},
        {"2026-12-31", "Freitag", "2027-01-01"},
        {"2026-12-31", "freitag", "2027-01-01"},
        {"2026-12-31", "Fr", "2027-01-01"},
        {"2026-12-31", "Fr.", "2027-01-01"},
        {"2026-12-31", "Donnerstag", "2027-01-07"},
        {"2026-01-31", "Sonntag", "2026-02-01"},
        {"2026-01-31", "So.", "2026-02-01"},
        {"2026-01-31", "samstag", "2026-02-07"},
    };
    // With dots the day and the month may be written without leading zeros. The short weekday name
    // is taken with its dot or without.
    for (const Row &r : german)
        QTest::addRow("de_DE, %s from %s", r.text, r.today) << "de_DE" << iso(r.today) << r.text << (r.expected ? iso(r.expected) : QDate());
}

void TestShellDates::relativeForms()
{
    QFETCH(QString, locale);
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // Today is handed in, so the result depends neither on the clock nor on the locale of the
    // machine.
    const std::optional<QDate> date = qd::parseDateArgument(text, today, formsOf(locale));
    // A refused text gives no value and is turned into a null date, which equals the null date of
    // the rows that expect a refusal.
    QCOMPARE(date.value_or(QDate()), expected);
}

void TestShellDates::theProgramTakesEveryForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("before"); // the arguments before the DATE
    QTest::addColumn<QStringList>("after");
    for (const char *locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        // With the date as a separate argument, "-1" follows the command directly and must be
        // taken as its value, not as an option.
        QTest::addRow("%s, --list", locale) << locale << QStringList{"--list"} << QStringList();
        // The empty "before" is a signal to the test: it then joins the date to the command, as in
        // "--list=+1".
        QTest::addRow("%s, --list=", locale) << locale << QStringList() << QStringList();
        QTest::addRow("%s, --upcoming 1 --from", locale) << locale << QStringList{"--upcoming", "1", "--from"} << QStringList();
    }
}

// Every form, counted from the clock's today: the ones that land on either
// side of the end of this month and of this year, in each direction, and
// each weekday (whose next one crosses the month's end when today is near
// it). Each lists what the same command lists for the date written out.
void TestShellDates::theProgramTakesEveryForm()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const qd::DateForms forms = formsOf(locale);
    const QLocale qlocale(locale.section('.', 0, 0));
    const bool upcoming = before.contains("--upcoming");
    // Builds the command line for one date, used both for the form under test and for the same
    // date written out.
    auto withDate = [&](const QString &date) {
        return before.isEmpty() ? QStringList{"--list=" + date} : before + QStringList{date} + after;
    };
    // Failures are gathered and checked at the end. A QVERIFY inside the lambda would leave only
    // the lambda, and gathering them shows every form that failed at once.
    QByteArray failures;
    // Around midnight the date may change between two looks: the runs of
    // the day that ended are run again.
    const QDate observed = onOneDay([&](QDate today) {
        // The lambda may be called again for a new day; what the run before it found no longer
        // counts.
        failures.clear();
        const QDate firstOfThisMonth(today.year(), today.month(), 1);
        const QDate firstOfNextMonth = firstOfThisMonth.addMonths(1);
        // Going one day back from the next month's first gives the right end for months of any
        // length, leap years included.
        const QDate endOfThisMonth = firstOfNextMonth.addDays(-1);
        const QDate endOfLastMonth = firstOfThisMonth.addDays(-1);
        const QDate newYear(today.year() + 1, 1, 1);
        const QDate endOfThisYear(today.year(), 12, 31);
        const QDate firstOfThisYear(today.year(), 1, 1);
        const QDate endOfLastYear(today.year() - 1, 12, 31);
        // The distance is counted from today, so on 31 December 2026 the new year is "+1". On the
        // last day of a month its end is "+0", which must be accepted as well.
        auto plus = [&](QDate date) { return "+" + QString::number(today.daysTo(date)); };
        // The same backwards: on 31 December 2026 the first of that year is "-364", and on the
        // first of a month that day itself is "-0".
        auto minus = [&](QDate date) { return "-" + QString::number(date.daysTo(today)); };
        // Pairs each form with the date it must mean. The list serves three times: for the records
        // written, the arguments tried and the output expected.
        QList<QPair<QString, QDate>> forms_ = {
            {"today", today},
            {"tomorrow", today.addDays(1)},
            {"yesterday", today.addDays(-1)},
            {"+1", today.addDays(1)},
            {"-1", today.addDays(-1)},
            {plus(endOfThisMonth), endOfThisMonth},
            {plus(firstOfNextMonth), firstOfNextMonth},
            {minus(firstOfThisMonth), firstOfThisMonth},
            {minus(endOfLastMonth), endOfLastMonth},
            {plus(endOfThisYear), endOfThisYear},
            {plus(newYear), newYear},
            {minus(firstOfThisYear), firstOfThisYear},
            {minus(endOfLastYear), endOfLastYear},
            {today.toString(Qt::ISODate), today},
            {forms.dateText(newYear), newYear},
        };
        for (int weekday = 1; weekday <= 7; ++weekday) {
            // Days are numbered from Sunday as 1 to Saturday as 7. Adding 7 before the remainder
            // avoids a negative result: from Thursday (5) to Sunday (1) it is (1 - 5 + 7) % 7 = 3.
            int ahead = (weekday - qd::DateForms::weekdayOf(today) + 7) % 7;
            // A remainder of 0 means that the name is today's; the next such day is then a full
            // week away.
            const QDate next = today.addDays(ahead == 0 ? 7 : ahead);
            // Qt counts from Monday as 1 to Sunday as 7, so Sunday moves from 1 to 7 and the
            // others go down by one.
            const int qtDay = weekday == 1 ? 7 : weekday - 1;
            forms_.append({qlocale.dayName(qtDay, QLocale::LongFormat), next});
            forms_.append({qlocale.dayName(qtDay, QLocale::ShortFormat), next});
            // The English short name in small letters is tried in every locale, next to the long
            // and short names of the locale itself.
            forms_.append({QLocale::c().dayName(qtDay, QLocale::ShortFormat).toLower(), next});
        }
        QList<QByteArray> records;
        // Each record falls on one date and has that date in ISO form as its text, so the output
        // itself tells which day the program looked up. The record's own date is written in the
        // locale's form, as the file requires.
        for (const auto &[form, date] : forms_)
            records << record("N" + forms.dateText(date).toLatin1(), date.toString(Qt::ISODate).toLatin1());
        writeMessages(dataDir(), records);

        for (const auto &[form, date] : forms_) {
            const QStringList arguments = withDate(form);
            const ShellResult r = shell(locale)(arguments);
            // The second run gives the date in ISO form. Comparing the two separates a form that
            // was misread from a listing that is wrong for both.
            const ShellResult written = shell(locale)(withDate(date.toString(Qt::ISODate)));
            // Two records may name the same date: each is listed.
            const QByteArray isoDate = date.toString(Qt::ISODate).toUtf8();
            // Only --upcoming prints a line with the date and the weekday, the latter in the
            // locale's language, and indents the texts by two spaces; --list prints the bare
            // texts.
            QByteArray all = upcoming ? isoDate + ' ' + forms.longDayName(qd::DateForms::weekdayOf(date)).toUtf8() + '\n' : QByteArray();
            for (const auto &f : forms_) {
                if (f.second == date)
                    all += (upcoming ? "  " : "") + isoDate + '\n';
            }
            // Both runs must succeed without an error text, the first must match the records
            // written, and the second must match the first.
            if (r.code != 0 || r.out != all || !r.err.isEmpty() || written.code != 0 || written.out != r.out
                || !written.err.isEmpty())
                failures += arguments.join(' ').toUtf8() + ": exit " + QByteArray::number(r.code) + ", out " + r.out +
                            ", err " + r.err + " (expected " + all + "; for the date written out: exit " +
                            QByteArray::number(written.code) + ", out " + written.out + ", err " + written.err + ")\n";
        }
    });
    // Checked first: without a run that stayed within one day, the failures gathered say nothing
    // about the forms.
    QVERIFY2(observed.isValid(), "the date kept changing");
    QVERIFY2(failures.isEmpty(), failures.constData());
}

void TestShellDates::formsThatAreNoDate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("cause");
    // The error names the option that took the date and quotes the text as typed. The pattern at
    // its end is the locale's, here dd/MM/yyyy.
    QTest::newRow("a misspelt word") << QStringList{"--list", "tomorow"}
                                     << QByteArray("--list: 'tomorow' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    QTest::newRow("a sign alone") << QStringList{"--list", "+"}
                                  << QByteArray("--list: '+' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    // One digit more than the limit allows, although the text is otherwise well formed.
    QTest::newRow("seven digits") << QStringList{"--list", "+9999999"}
                                        << QByteArray("--list: '+9999999' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    // The name is valid in German, so this refusal comes from the locale alone. The error names
    // --from, which took the date, and not the command.
    QTest::newRow("a German name in English") << QStringList{"--upcoming", "3", "--from", "Freitag"}
                                              << QByteArray("--from: 'Freitag' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
    QTest::newRow("a month is no date") << QStringList{"--list", "march"}
                                        << QByteArray("--list: 'march' is not a valid date (write yyyy-MM-dd or dd/MM/yyyy)");
}

void TestShellDates::formsThatAreNoDate()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, cause);
    // A message due every day would show up if a wrong date were quietly read as today or any
    // other day; the empty output below rules that out.
    writeMessages(dataDir(), {record("D", "every day")});
    // The locale is fixed because the expected text contains its date pattern.
    const ShellResult r = shell("C.UTF-8")(arguments);
    QCOMPARE(r.err, "quillday: " + cause + "\nTry 'quillday --help' for more information.\n");
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QByteArray());
}

// --help and the man page name every form, and the new commands.
void TestShellDates::helpAndManPageNameTheForms()
{
    const ShellResult r = shell("C.UTF-8")({"--help"});
    QCOMPARE(r.code, 0);
    // The first text contains a line break, so wrapping that passage of the help differently makes
    // this test fail.
    for (const char *item : {"today,\ntomorrow, yesterday, +N or -N (days from today), or a weekday name", "--find TEXT",
                             "--add RULE TEXT", "--all-days", "--format json|tsv", "--every", "--notice N", "(nothing)"})
        QVERIFY2(r.out.contains(item), item);
    // MAN_PAGE_SOURCE is not defined here and has to come from the build as a quoted path to the
    // page.
    QFile man(QStringLiteral(MAN_PAGE_SOURCE));
    QVERIFY(man.open(QIODevice::ReadOnly));
    const QByteArray page = man.readAll();
    // The page is searched in its unformatted source, macros included. A minus is written there as
    // a backslash and a hyphen, which is why the texts hold escaped backslashes.
    for (const char *item : {".Cm today ,\n.Cm tomorrow ,\n.Cm yesterday ,", ".Cm + Ns Ar n", ".Cm \\- Ns Ar n",
                             "a weekday name", ".Fl \\-find Ar text", ".Fl \\-add Ar rule text", ".It Fl \\-all\\-days",
                             ".It Fl \\-format Cm json | tsv"})
        QVERIFY2(page.contains(item), item);
}

// As this class is declared in a source file as well, its .moc file must be included after it.
QD_TEST_MAIN(QCoreApplication, TestShellDates)
#include "tst_shelldates.moc"
