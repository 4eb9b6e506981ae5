// SPDX-License-Identifier: GPL-3.0-or-later
// The Integer text rule and the date, time and name forms of a locale.
#include "Convert.h"
#include "DateForms.h"
#include "Error.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;

// Runs the conversion helpers and DateForms through tables of rows. Each _data slot fills the
// table for the slot of the same name, and Qt Test then calls that slot once per row, where QFETCH
// reads the columns by name. Valid input is compared by value, refused input by the exact text of
// the error thrown, so the messages are part of what is tested. The date slots work from the rule
// that picks a format, through writing and reading, to a round trip over several locales. No state
// is kept between rows. Expected locale texts rest on Qt's own locale data, which can change with
// the Qt version.
class TestConvert : public QObject {
    Q_OBJECT
private slots:
    void strToInt_data();
    void strToInt();
    void asciiUpperOnlyChangesAsciiLetters();

    void numericDateFormat_data();
    void numericDateFormat();
    void numericDateRule_data();
    void numericDateRule();
    void dateText_data();
    void dateText();
    void parseDate_data();
    void parseDate();
    void dateTextReadsBack();
    void timeForm_data();
    void timeForm();
    void names_data();
    void names();
};

// Rows with valid set to false carry 0 only to fill the column; strToInt() compares the error text
// for them and leaves the value alone.
void TestConvert::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("plain") << "123" << true << 123;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("minus") << "-17" << true << -17;
    QTest::newRow("plus") << "+17" << true << 17;
    QTest::newRow("blanks then sign") << "  -5" << true << -5;
    // Leading zeros do not count towards a length limit in decimal: 21 characters still give 42.
    // Hex differs, see the nine-digit rows below.
    QTest::newRow("leading zeros") << "000000000000000000042" << true << 42;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so -2147483648 would have a
    // wider type and no longer match the int column.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    // One past either end of the int range is an error, not a wrapped or clamped number.
    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    QTest::newRow("far too long") << "99999999999999999999999" << false << 0;
    QTest::newRow("hex one digit") << "$5" << true << 5;
    QTest::newRow("hex lower") << "$ff" << true << 255;
    QTest::newRow("hex upper") << "$FF" << true << 255;
    // Letters of both cases may be mixed: a is 10 and B is 11, so 10 * 16 + 11 = 171.
    QTest::newRow("hex mixed") << "$aB" << true << 171;
    QTest::newRow("hex after blanks") << "  $1A" << true << 26;
    QTest::newRow("hex eight digits") << "$0000000F" << true << 15;
    QTest::newRow("hex 7FFFFFFF") << "$7FFFFFFF" << true << 2147483647;
    // Eight hex digits are taken as the 32 bits of an int, so values from $80000000 up come out
    // negative: $80000000 is the smallest int and $FFFFFFFF is -1. Decimal text of the same size,
    // such as 2147483648, is refused.
    QTest::newRow("hex 80000000") << "$80000000" << true << int(-2147483647 - 1);
    QTest::newRow("hex FFFFFFFF is -1") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex nine digits") << "$100000000" << false << 0;
    // The limit of eight hex digits counts leading zeros too: $0000000F is 15, but one more zero
    // makes it an error although the value would still fit.
    QTest::newRow("hex nine digits, leading zero") << "$00000000F" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("hex bad digit") << "$1G" << false << 0;
    // A sign belongs to decimal text only; hex reaches negative numbers through its top bit.
    QTest::newRow("sign before dollar") << "-$1" << false << 0;
    QTest::newRow("blank after dollar") << "$ 1" << false << 0;
    // Blanks are skipped in front of the number and nowhere else. A tab is not a blank here, even
    // in front.
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("hex trailing blank") << "$42 " << false << 0;
    QTest::newRow("leading tab") << "\t42" << false << 0;
    QTest::newRow("trailing tab") << "42\t" << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("C hex prefix") << "0x10" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("decimal point") << "1.0" << false << 0;
    QTest::newRow("digit group") << "1,000" << false << 0;
    // QChar::isDigit() accepts these full-width digits, so a digit check built on it would let
    // them through; only 0 to 9 count.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\uff11\uff12") << false << 0;
    QTest::newRow("no-break space") << QString::fromUtf8("\u00a042") << false << 0;
}

void TestConvert::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
        QCOMPARE(StrToInt(text), value);
        return;
    }
    // A return without an exception reaches QFAIL. An exception of another type is not caught here
    // and fails the test as well.
    try {
        StrToInt(text);
        QFAIL("no error");
    } catch (const QuilldayError &e) {
        // The message quotes the input exactly as given, blanks included: "42 " must give '42 '
        // with the blank inside the quotes.
        QCOMPARE(e.text(), QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    }
}

void TestConvert::asciiUpperOnlyChangesAsciiLetters()
{
    // QString::toUpper() would also change the umlaut and turn the sharp s into SS. The brace is
    // the character right after z, so it catches an upper bound that is one too high.
    QCOMPARE(asciiUpper(QString::fromUtf8("mon Mo. \u00e4\u00df\u00ff z{")), QString::fromUtf8("MON MO. \u00e4\u00df\u00ff Z{"));
}

// These rows go through a real QLocale; numericDateRule_data() feeds the rule hand-written forms,
// which stay the same whatever the locale data says.
void TestConvert::numericDateFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");

    QTest::newRow("en_US widens the year") << "en_US" << "M/d/yyyy";
    QTest::newRow("en_GB") << "en_GB" << "dd/MM/yyyy";
    QTest::newRow("de_DE widens the year") << "de_DE" << "dd.MM.yyyy";
    QTest::newRow("C names the month: numeric form") << "C" << "dd/MM/yyyy";
    QTest::newRow("ja_JP year first") << "ja_JP" << "yyyy/MM/dd";
}

void TestConvert::numericDateFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(DateForms::fromLocale(QLocale(locale)).shortDateFormat(), format);
}

// A form made of day, month and year numbers is kept, with a two-digit year widened to four.
// Anything else is replaced as a whole by dd/MM/yyyy and not repaired: "ddd dd/MM/yy" does not
// just lose its weekday, and "dd 'de' MM yy" does not keep its blanks.
void TestConvert::numericDateRule_data()
{
    QTest::addColumn<QString>("localeForm");
    QTest::addColumn<QString>("format");

    QTest::newRow("two-digit year widened") << "dd.MM.yy" << "dd.MM.yyyy";
    QTest::newRow("year first") << "yy-M-d" << "yyyy-M-d";
    QTest::newRow("short month name") << "d MMM yyyy" << "dd/MM/yyyy";
    QTest::newRow("long month name") << "d MMMM yyyy" << "dd/MM/yyyy";
    QTest::newRow("quoted word") << "dd 'de' MM yy" << "dd/MM/yyyy";
    QTest::newRow("weekday name") << "ddd dd/MM/yy" << "dd/MM/yyyy";
    QTest::newRow("no year") << "dd/MM" << "dd/MM/yyyy";
    // ar_EG marks the direction around its slashes; the file cannot hold that.
    QTest::newRow("separator outside the character set") << QString::fromUtf8("d\u200f/M\u200f/yyyy") << "dd/MM/yyyy";
}

void TestConvert::numericDateRule()
{
    QFETCH(QString, localeForm);
    QFETCH(QString, format);
    // The qd:: is needed: inside this class the plain name finds the test slot
    // numericDateFormat(), which takes no arguments.
    QCOMPARE(qd::numericDateFormat(localeForm), format);
}

void TestConvert::dateText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // The format M/d/yyyy pads neither month nor day, so 5 March is 3/5/2024, while dd/MM/yyyy in
    // the next locales gives 05/03/2024.
    QTest::newRow("en_US") << "en_US" << QDate(2024, 3, 5) << "3/5/2024";
    QTest::newRow("en_US two digits") << "en_US" << QDate(2024, 12, 25) << "12/25/2024";
    QTest::newRow("en_GB") << "en_GB" << QDate(2024, 3, 5) << "05/03/2024";
    QTest::newRow("de_DE") << "de_DE" << QDate(2024, 3, 5) << "05.03.2024";
    QTest::newRow("C") << "C" << QDate(2024, 3, 5) << "05/03/2024";
    // The year is padded to four digits because the reader takes no shorter one; see the two-digit
    // year rows of parseDate_data().
    QTest::newRow("year 1 four digits") << "en_GB" << QDate(1, 1, 1) << "01/01/0001";
    QTest::newRow("year 9999") << "en_US" << QDate(9999, 12, 31) << "12/31/9999";
}

void TestConvert::dateText()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    const DateForms forms = DateForms::fromLocale(QLocale(locale));
    QCOMPARE(forms.dateText(date), text);
    // The same row is used in the other direction, so a written text has to be readable by the
    // same DateForms.
    QCOMPARE(forms.toDate(text), date);
}

// Day and month may have one or two digits whatever the format's own width, the year must have
// exactly four, and the separator must be the locale's. Nothing may stand before or after the
// date. The order comes from the locale alone.
void TestConvert::parseDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: not a date

    // A default QDate is not valid, and parseDate() takes that as "this text must be refused".
    const QDate no;
    QTest::newRow("gb two digits") << "en_GB" << "05/03/2024" << QDate(2024, 3, 5);
    QTest::newRow("gb one-digit day and month") << "en_GB" << "5/3/2024" << QDate(2024, 3, 5);
    QTest::newRow("gb one-digit day") << "en_GB" << "5/03/2024" << QDate(2024, 3, 5);
    QTest::newRow("gb one-digit month") << "en_GB" << "05/3/2024" << QDate(2024, 3, 5);
    QTest::newRow("gb 29 Feb leap year") << "en_GB" << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("gb 29 Feb common year") << "en_GB" << "29/02/2023" << no;
    QTest::newRow("gb 31 April") << "en_GB" << "31/04/2024" << no;
    QTest::newRow("gb month 13") << "en_GB" << "01/13/2024" << no;
    QTest::newRow("gb day 0") << "en_GB" << "00/01/2024" << no;
    // QDate has no year 0, so four digits are not enough to make a year valid.
    QTest::newRow("gb year 0") << "en_GB" << "01/01/0000" << no;
    QTest::newRow("gb two-digit year") << "en_GB" << "05/03/24" << no;
    QTest::newRow("gb five-digit year") << "en_GB" << "05/03/20245" << no;
    QTest::newRow("gb three-digit day") << "en_GB" << "005/03/2024" << no;
    QTest::newRow("gb trailing blank") << "en_GB" << "05/03/2024 " << no;
    QTest::newRow("gb trailing text") << "en_GB" << "05/03/2024x" << no;
    QTest::newRow("gb leading blank") << "en_GB" << " 05/03/2024" << no;
    QTest::newRow("gb wrong separator") << "en_GB" << "05-03-2024" << no;
    QTest::newRow("gb missing year") << "en_GB" << "05/03/" << no;
    QTest::newRow("gb empty") << "en_GB" << "" << no;
    // Guards against reading the parts with a general integer conversion: StrToInt() takes "+17",
    // but a day may not have a sign.
    QTest::newRow("gb signed day") << "en_GB" << "+5/03/2024" << no;
    QTest::newRow("us month first") << "en_US" << "3/5/2024" << QDate(2024, 3, 5);
    QTest::newRow("us two digits") << "en_US" << "12/31/2024" << QDate(2024, 12, 31);
    QTest::newRow("us leading zeros") << "en_US" << "03/05/2024" << QDate(2024, 3, 5);
    // Month 13 is refused, not swapped round into 13 January.
    QTest::newRow("us month 13") << "en_US" << "13/1/2024" << no;
    QTest::newRow("us two-digit year") << "en_US" << "3/5/24" << no;
    QTest::newRow("de one digit") << "de_DE" << "5.3.2024" << QDate(2024, 3, 5);
    QTest::newRow("de two digits") << "de_DE" << "05.03.2024" << QDate(2024, 3, 5);
    QTest::newRow("de slashes refused") << "de_DE" << "05/03/2024" << no;
    QTest::newRow("C numeric form") << "C" << "5/3/2024" << QDate(2024, 3, 5);
    // The C locale's own short form names the month, but the numeric form replaces it for reading
    // as well as for writing.
    QTest::newRow("C month name refused") << "C" << "5 Mar 2024" << no;
}

// Checks the two readers against each other: for the same text, parseDate() gives an empty
// optional where toDate() throws, and both give the same date otherwise.
void TestConvert::parseDate()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const DateForms forms = DateForms::fromLocale(QLocale(locale));
    const std::optional<QDate> parsed = forms.parseDate(text);
    // QCOMPARE leaves the function when it fails, so the optional is known to hold a date before
    // it is dereferenced below.
    QCOMPARE(parsed.has_value(), date.isValid());
    if (date.isValid()) {
        QCOMPARE(*parsed, date);
        QCOMPARE(forms.toDate(text), date);
        return;
    }
    try {
        forms.toDate(text);
        QFAIL("no error");
    } catch (const QuilldayError &e) {
        QCOMPARE(e.text(), QStringLiteral("'") + text + QStringLiteral("' is not a valid date"));
    }
}

// Whatever a locale writes as date text must read back as the same date,
// or a stored message would move to another day.
void TestConvert::dateTextReadsBack()
{
    // Picked for the edges: the first and last year, year 99, which must be written as 0099 and
    // not read as 1999, one-digit day and month, 29 February in a century year, and a two-digit
    // month with a one-digit day.
    const QList<QDate> dates{QDate(1, 1, 1), QDate(99, 12, 31), QDate(1999, 9, 9), QDate(2000, 2, 29),
                             QDate(2024, 10, 1), QDate(9999, 12, 31)};
    for (const char *name : {"en_US", "en_GB", "de_DE", "C", "ja_JP", "fr_FR", "nl_NL", "ko_KR", "hu_HU"}) {
        const DateForms forms = DateForms::fromLocale(QLocale(QString::fromLatin1(name)));
        for (const QDate &d : dates) {
            const QString text = forms.dateText(d);
            // An empty optional is unequal to any date, so a refused text fails here too. There
            // are no data rows in this slot, so the message has to name the locale and the text.
            QVERIFY2(forms.parseDate(text) == d, qPrintable(QStringLiteral("%1: %2").arg(name, text)));
        }
    }
}

void TestConvert::timeForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    // 21:05:07 tells a 12-hour form from a 24-hour one (21 - 12 = 9) and shows that minutes and
    // seconds keep their leading zero.
    QTest::newRow("en_US") << "en_US" << "9:05:07 PM";
    QTest::newRow("en_GB") << "en_GB" << "21:05:07";
    QTest::newRow("de_DE") << "de_DE" << "21:05:07";
    // Its letters have no bytes in the files' character set.
    QTest::newRow("ja_JP falls back") << "ja_JP" << "21:05:07";
}

void TestConvert::timeForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const DateForms forms = DateForms::fromLocale(QLocale(locale));
    QCOMPARE(forms.timeText(QTime(21, 5, 7)), text);
    // In a Qt time format an unquoted t stands for the time zone, which must not be in the form
    // that is used.
    QVERIFY(!forms.longTimeFormat().contains(QChar(u't')));

    // These three do not depend on the row. The t goes together with the blank that set it apart,
    // at the end or at the start, while the t inside the quoted 'at' is plain text and stays.
    QCOMPARE(timeFormatWithoutZone(QStringLiteral("h:mm:ss AP t")), QStringLiteral("h:mm:ss AP"));
    QCOMPARE(timeFormatWithoutZone(QStringLiteral("t HH:mm:ss")), QStringLiteral("HH:mm:ss"));
    QCOMPARE(timeFormatWithoutZone(QStringLiteral("HH 'at' mm t")), QStringLiteral("HH 'at' mm"));
}

void TestConvert::names_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");

    // Weekdays are numbered from 1 for Sunday to 7 for Saturday, so Monday is 2. Qt's own
    // numbering starts with 1 for Monday; a number from QDate::dayOfWeek() cannot be passed on
    // unchanged.
    QTest::newRow("en_US Sunday is 1") << "en_US" << "shortDay" << 1 << "Sun";
    QTest::newRow("en_US Saturday is 7") << "en_US" << "longDay" << 7 << "Saturday";
    QTest::newRow("en_GB May") << "en_GB" << "shortMonth" << 5 << "May";
    QTest::newRow("de_DE Monday") << "de_DE" << "shortDay" << 2 << "Mo.";
    QTest::newRow("de_DE umlaut kept") << "de_DE" << "shortMonth" << 3 << QString::fromUtf8("M\u00e4rz");
    QTest::newRow("de_DE long month") << "de_DE" << "longMonth" << 12 << "Dezember";
    QTest::newRow("fr_FR accent kept") << "fr_FR" << "longMonth" << 2 << QString::fromUtf8("f\u00e9vrier");
    QTest::newRow("pl_PL name that fits") << "pl_PL" << "shortDay" << 2 << "pon.";
    // The fallback is decided for each name and not for the whole locale: Polish Monday keeps
    // "pon.", while Wednesday becomes the English "Wed".
    QTest::newRow("pl_PL name that does not fit") << "pl_PL" << "shortDay" << 4 << "Wed";
    // Only the short weekday name goes into the message file ("W" records):
    // it is English where the file cannot hold the locale's. Every other
    // name is only shown, and is the locale's; a full name stands alone.
    QTest::newRow("ru_RU short weekday for the file") << "ru_RU" << "shortDay" << 1 << "Sun";
    QTest::newRow("ru_RU weekday") << "ru_RU" << "longDay" << 1 << QString::fromUtf8("воскресенье");
    QTest::newRow("ru_RU month") << "ru_RU" << "shortMonth" << 3 << QString::fromUtf8("мар.");
    // A month standing alone has its own form in some languages: Russian and Polish use another
    // case ending when a day number goes with it, and that form would be wrong as a heading.
    QTest::newRow("ru_RU full month stands alone") << "ru_RU" << "longMonth" << 3 << QString::fromUtf8("март");
    QTest::newRow("pl_PL full month stands alone") << "pl_PL" << "longMonth" << 3 << QString::fromUtf8("marzec");
    QTest::newRow("ja_JP month") << "ja_JP" << "longMonth" << 3 << QString::fromUtf8("3月");
    QTest::newRow("ar_EG month") << "ar_EG" << "longMonth" << 3 << QString::fromUtf8("مارس");
    QTest::newRow("ar_EG weekday") << "ar_EG" << "longDay" << 1 << QString::fromUtf8("الأحد");
    QTest::newRow("C") << "C" << "shortMonth" << 9 << "Sep";
}

void TestConvert::names()
{
    QFETCH(QString, locale);
    QFETCH(QString, which);
    QFETCH(int, number);
    QFETCH(QString, name);
    const DateForms forms = DateForms::fromLocale(QLocale(locale));
    // The last branch takes whatever is left, so a misspelt "which" in a new row would be tested
    // as a long month name.
    const QString got = which == "shortDay" ? forms.shortDayName(number)
                      : which == "longDay"  ? forms.longDayName(number)
                      : which == "shortMonth" ? forms.shortMonthName(number)
                                              : forms.longMonthName(number);
    QCOMPARE(got, name);
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc file has to be included here,
// after the class, or the program does not link.
QD_TEST_MAIN(QCoreApplication, TestConvert)
#include "tst_convert.moc"
