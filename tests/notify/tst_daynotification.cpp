// SPDX-License-Identifier: GPL-3.0-or-later
// What the day's notification says: the summary for today and for other
// days, the body's lines shortened for a long day and for long texts, and
// the body escaped for a service that reads markup. Literal values.
#include "AppId.h"
#include "DayNotification.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;
using namespace qd::notify;

namespace {

// Passes literal texts and dates to dayNotification and compares the fields of the notification it
// returns, and the body text joined from its lines. The three table-driven tests each have a _data
// function that fills rows, and Qt Test runs the matching test once for each row. Today is handed
// in as the current day, so no expected text depends on the clock.
const QDate Today(2026, 12, 21); // a Monday

QStringList numbered(int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts << QStringLiteral("Message %1").arg(i);
    return texts;
}

} // namespace

class TestDayNotification : public QObject {
    Q_OBJECT
private slots:
    void nothingDue();
    void summary_data();
    void summary();
    void bodyLines_data();
    void bodyLines();
    void bodyText_data();
    void bodyText();
    void whatTheDesktopNeeds();
};

void TestDayNotification::nothingDue()
{
    // No texts give an empty optional, not a notification about 0 messages; the other tests
    // therefore check the optional before they read it.
    QVERIFY(!dayNotification({}, Today, Today, QLocale::c()));
}

void TestDayNotification::summary_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("summary");
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("one today") << 1 << Today << english << "1 message for today";
    QTest::newRow("three today") << 3 << Today << english << "3 messages for today";
    // A date other than Today is spelled out, even the next day, which is not called tomorrow.
    QTest::newRow("another day") << 2 << QDate(2026, 12, 22) << english << "2 messages for Tuesday 22 December";
    QTest::newRow("a day past") << 1 << QDate(2026, 3, 2) << english << "1 message for Monday 2 March";
    // The year appears only when it differs from the year of Today: 2 March 2026 goes without, 5
    // January 2027 has it.
    QTest::newRow("another year") << 1 << QDate(2027, 1, 5) << english << "1 message for Tuesday 5 January 2027";
    QTest::newRow("the C locale") << 2 << QDate(2026, 12, 22) << QLocale::c() << "2 messages for Tuesday 22 December";
    // The locale supplies the weekday and month names; the words around them and their order stay
    // English.
    QTest::newRow("German names") << 2 << QDate(2026, 12, 22) << QLocale(QLocale::German, QLocale::Germany)
                                  << "2 messages for Dienstag 22 Dezember";
    QTest::newRow("a full file") << 65535 << Today << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "65,535 messages for today";
}

void TestDayNotification::summary()
{
    QFETCH(int, count);
    QFETCH(QDate, date);
    QFETCH(QLocale, locale);
    QFETCH(QString, summary);
    const std::optional<Notification> n = dayNotification(numbered(count), date, Today, locale);
    QVERIFY(n);
    QCOMPARE(n->summary, summary);
}

void TestDayNotification::bodyLines_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("lines");
    // 90 letters, a blank and 9 digits: exactly 100 characters, the longest line that stays uncut.
    const QString hundred = QString(90, u'x') + QStringLiteral(" 123456789");
    QTest::newRow("one") << QStringList{"Dentist at 3"} << QStringList{"Dentist at 3"};
    QTest::newRow("five show whole") << numbered(5) << numbered(5);
    // A body has at most five lines. From six texts on, the fifth line holds the count of the
    // rest: 6 - 4 = 2, so it never reads "and 1 more".
    QTest::newRow("six: four and 2 more") << numbered(6)
                                          << QStringList{"Message 1", "Message 2", "Message 3", "Message 4", "and 2 more"};
    QTest::newRow("eleven: four and 7 more")
        << numbered(11) << QStringList{"Message 1", "Message 2", "Message 3", "Message 4", "and 7 more"};
    QTest::newRow("a full file") << numbered(65535)
                                 << QStringList{"Message 1", "Message 2", "Message 3", "Message 4", "and 65531 more"};
    QTest::newRow("markup stays as typed") << QStringList{"<b>bold</b> & <i>"} << QStringList{"<b>bold</b> & <i>"};
    QTest::newRow("an empty text") << QStringList{"", "B"} << QStringList{"", "B"};
    // Tab, carriage return and line feed each become one blank, so a text cannot add lines of its
    // own.
    QTest::newRow("control characters are blanks") << QStringList{"a\tb\rc\nd"} << QStringList{"a b c d"};
    QTest::newRow("100 characters stay") << QStringList{hundred} << QStringList{hundred};
    QTest::newRow("101 are cut") << QStringList{hundred + u'0'} << QStringList{hundred + QStringLiteral("\u2026")};
    // The first 100 characters end in the blank, which is dropped before the ellipsis: 99 letters
    // remain.
    QTest::newRow("cut before a blank") << QStringList{QString(99, u'y') + QStringLiteral(" tail")}
                                        << QStringList{QString(99, u'y') + QStringLiteral("\u2026")};
    // The e is the 100th character and its combining accent the 101st. A cut between them would
    // leave a bare e, so both go.
    QTest::newRow("never inside a character") << QStringList{QString(99, u'z') + QStringLiteral("e\u0301 and more")}
                                              << QStringList{QString(99, u'z') + QStringLiteral("\u2026")};
}

void TestDayNotification::bodyLines()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, lines);
    const std::optional<Notification> n = dayNotification(texts, Today, Today, QLocale::c());
    QVERIFY(n);
    QCOMPARE(n->bodyLines, lines);
}

void TestDayNotification::bodyText_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    const QStringList laden = {"<b>bold</b> & <i>", "a > b && c < d", "&amp; stays &amp;"};
    // The ampersand of an entity typed by the user is escaped as well, so the service shows the
    // text as typed.
    QTest::newRow("markup escaped") << laden << true
                                    << "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;i&gt;\n"
                                       "a &gt; b &amp;&amp; c &lt; d\n"
                                       "&amp;amp; stays &amp;amp;";
    QTest::newRow("plain for a service without markup") << laden << false
                                                        << "<b>bold</b> & <i>\na > b && c < d\n&amp; stays &amp;";
    QTest::newRow("quotes need nothing") << QStringList{"\"it's\""} << true << "\"it's\"";
    QTest::newRow("the last line too") << numbered(7) << true
                                       << "Message 1\nMessage 2\nMessage 3\nMessage 4\nand 3 more";
}

void TestDayNotification::bodyText()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, markup);
    QFETCH(QString, body);
    const std::optional<Notification> n = dayNotification(texts, Today, Today, QLocale::c());
    QVERIFY(n);
    // Qualified because the test method bodyText hides the function of that name inside the class.
    QCOMPARE(qd::notify::bodyText(*n, markup), body);
}

void TestDayNotification::whatTheDesktopNeeds()
{
    const std::optional<Notification> n = dayNotification({"A"}, Today, Today, QLocale::c());
    QVERIFY(n);
    QCOMPARE(n->appName, QStringLiteral("Quillday"));
    QCOMPARE(n->icon, QStringLiteral("org.quillday.Quillday"));
    // With the literal check above, this pins AppId too: changing the constant fails one of the
    // two.
    QCOMPARE(n->icon, AppId);
    QCOMPARE(n->actions, (QStringList{"default", "Open Quillday"}));
    QCOMPARE(n->hints, (QVariantMap{{"desktop-entry", QStringLiteral("org.quillday.Quillday")}}));
    // In the desktop notification protocol -1 leaves the time on screen to the service.
    QCOMPARE(n->expireTimeout, -1);
}

QD_TEST_MAIN(QCoreApplication, TestDayNotification)
#include "tst_daynotification.moc"
