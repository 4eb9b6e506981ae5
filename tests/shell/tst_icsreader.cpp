// SPDX-License-Identifier: GPL-3.0-or-later
// The import's reader of iCalendar files: content lines unfolded, names,
// parameters and values, the components they belong to with their lines,
// what keeps a component from being read whole, and TEXT values.
#include "Error.h"
#include "IcsImport.h"
#include "IcsReader.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;

// Feeds small calendars, written out as bytes, to the reader and checks the tree it returns:
// components with their children, properties, parameters, and the physical line each began on.
// Damaged input is tested in two steps, first what the reader notes as a fault on the component
// and then how the import, built on the same bytes, refuses the event. Input without any calendar
// must throw instead of giving an empty result. The unescaping of text values is tested by itself.
// The line numbers count from 1 and include folded lines, so adding a line to an input shifts the
// expected numbers.
class TestIcsReader : public QObject {
    Q_OBJECT
private slots:
    void contentLines();
    void componentsAndTheirLines();
    void whatKeepsAComponentFromBeingReadWhole_data();
    void whatKeepsAComponentFromBeingReadWhole();
    void noCalendarAtAll_data();
    void noCalendarAtAll();
    void textValues_data();
    void textValues();
};

void TestIcsReader::contentLines()
{
    // CR LF and LF alone, a fold with a blank and one with a tab, a byte
    // order mark, names in small letters, a quoted parameter value that
    // holds ";", ":" and ",", a list of values, and an empty value.
    const QByteArray ics = "\xEF\xBB\xBF" "begin:vcalendar\r\n"
                           "BEGIN:VEVENT\n"
                           "SUMMARY;LANGUAGE=en:A long\r\n  summary\r\n\tfolded\r\n"
                           "ATTENDEE;CN=\"Doe; Jane: Dr.\";ROLE=CHAIR,x:mailto:jane@example.org\r\n"
                           "X-EMPTY:\r\n"
                           "dtstart;value=date:20270105\r\n"
                           "END:VEVENT\r\n"
                           "END:VCALENDAR\r\n";
    const std::vector<IcsComponent> top = readIcs(ics);
    QCOMPARE(top.size(), size_t(1));
    // Written in small letters in the input and behind a byte order mark; the name comes back in
    // capitals and without the mark.
    QCOMPARE(top[0].name, QByteArray("VCALENDAR"));
    QCOMPARE(top[0].children.size(), size_t(1));
    const IcsComponent &event = top[0].children[0];
    QCOMPARE(event.name, QByteArray("VEVENT"));
    QVERIFY(!event.fault);
    QCOMPARE(event.properties.size(), size_t(4));
    const IcsProperty &summary = event.properties[0];
    QCOMPARE(summary.name, QByteArray("SUMMARY"));
    // A fold takes away the line end and exactly one blank or tab. The first continuation has two
    // blanks, so one stays, while the tab of the second vanishes: "A long summaryfolded", which is
    // what the expected value comes to once its tab is replaced.
    QCOMPARE(summary.value, QByteArray("A long summary\tfolded").replace('\t', ""));
    QCOMPARE(summary.parameter("LANGUAGE"), std::optional<QByteArray>("en"));
    QCOMPARE(summary.line, 3);
    const IcsProperty &attendee = event.properties[1];
    // The quotes are removed, and the semicolon and colon between them end neither the parameter
    // nor the name part.
    QCOMPARE(attendee.parameter("CN"), std::optional<QByteArray>("Doe; Jane: Dr."));
    // A list of values stays one string with its comma; the reader does not split it.
    QCOMPARE(attendee.parameter("ROLE"), std::optional<QByteArray>("CHAIR,x"));
    QCOMPARE(attendee.value, QByteArray("mailto:jane@example.org"));
    QCOMPARE(attendee.line, 6);
    // A property with an empty value is there and can be followed; one that is absent gives a null
    // pointer, as DTEND shows below.
    QCOMPARE(event.property("X-EMPTY")->value, QByteArray());
    const IcsProperty *start = event.property("DTSTART");
    QVERIFY(start);
    // Only names are brought to capitals. The parameter's value keeps its small letters, so
    // whoever compares it has to allow for either case.
    QCOMPARE(start->parameter("VALUE"), std::optional<QByteArray>("date"));
    QCOMPARE(start->value, QByteArray("20270105"));
    QCOMPARE(start->line, 8);
    QCOMPARE(event.property("DTEND"), nullptr);
}

void TestIcsReader::componentsAndTheirLines()
{
    const QByteArray ics = "BEGIN:VCALENDAR\r\n"           // 1
                           "BEGIN:VTIMEZONE\r\n"           // 2
                           "TZID:Europe/Berlin\r\n"        // 3
                           "END:VTIMEZONE\r\n"             // 4
                           "BEGIN:VEVENT\r\n"              // 5
                           "RRULE:FREQ=DAILY\r\n"          // 6
                           "BEGIN:VALARM\r\n"              // 7
                           "TRIGGER:-P1D\r\n"              // 8
                           "END:VALARM\r\n"                // 9
                           "RRULE:FREQ=WEEKLY\r\n"         // 10
                           "END:VEVENT\r\n"                // 11
                           "END:VCALENDAR\r\n"             // 12
                           "BEGIN:VCALENDAR\r\n"           // 13
                           "END:VCALENDAR\r\n";            // 14
    const std::vector<IcsComponent> top = readIcs(ics);
    // One file may hold several calendars, and each becomes a top component of its own.
    QCOMPARE(top.size(), size_t(2));
    QCOMPARE(top[0].children.size(), size_t(2));
    QCOMPARE(top[0].children[0].name, QByteArray("VTIMEZONE"));
    const IcsComponent &event = top[0].children[1];
    QCOMPARE(event.line, 5);
    // The second RRULE comes after the alarm has closed and must go to the event again, not to the
    // alarm. Both are kept, in file order.
    QCOMPARE(event.all("RRULE").size(), size_t(2));
    QCOMPARE(event.all("RRULE")[1]->line, 10);
    QCOMPARE(event.children.size(), size_t(1));
    QCOMPARE(event.children[0].name, QByteArray("VALARM"));
    // A component's line is that of its BEGIN.
    QCOMPARE(event.children[0].line, 7);
    QCOMPARE(event.children[0].property("TRIGGER")->value, QByteArray("-P1D"));
    QCOMPARE(top[1].line, 13);
}

void TestIcsReader::whatKeepsAComponentFromBeingReadWhole_data()
{
    QTest::addColumn<QByteArray>("event"); // between BEGIN:VCALENDAR (line 1) and END:VCALENDAR
    // The fault noted on the event itself; an empty text stands for none.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("imported"); // why the import refuses it
    QTest::newRow("a line that is no content line")
        << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;VALUE=DATE:20270105\r\nno colon here\r\nEND:VEVENT\r\n")
        << "line 5 is no iCalendar content line" << "line 5 is no iCalendar content line";
    // "VALUE" has no equals sign before the colon, so the whole line is rejected, not just the
    // parameter.
    QTest::newRow("a parameter without a value")
        << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;VALUE:20270105\r\nEND:VEVENT\r\n")
        << "line 4 is no iCalendar content line" << "line 4 is no iCalendar content line";
    // The open quote swallows the colon after it, which leaves the line without a value part.
    QTest::newRow("a quote that does not close")
        << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nX-A;X=\"open:x\r\nDTSTART;VALUE=DATE:20270105\r\nEND:VEVENT\r\n")
        << "line 4 is no iCalendar content line" << "line 4 is no iCalendar content line";
    QTest::newRow("an END of something not open")
        << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;VALUE=DATE:20270105\r\nEND:VTODO\r\nEND:VEVENT\r\n")
        << "line 5 ends VTODO, which is not open" << "line 5 ends VTODO, which is not open";
    QTest::newRow("an alarm cut short by the event's END")
        << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;VALUE=DATE:20270105\r\nBEGIN:VALARM\r\nTRIGGER:-P1D\r\nEND:VEVENT\r\n")
        << "" << "line 7 ends VEVENT before its END:VALARM";
    QTest::newRow("the file ends first")
        << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;VALUE=DATE:20270105\r\n") << "the file ends before END:VEVENT"
        << "the file ends before END:VEVENT";
}

void TestIcsReader::whatKeepsAComponentFromBeingReadWhole()
{
    QFETCH(QByteArray, event);
    QFETCH(QString, fault);
    QFETCH(QString, imported);
    // The calendar is closed only if the event is. In the last row the file therefore ends while
    // both are still open.
    const QByteArray ics = "BEGIN:VCALENDAR\r\n" + event + (event.endsWith("END:VEVENT\r\n") ? "END:VCALENDAR\r\n" : "");
    const std::vector<IcsComponent> top = readIcs(ics);
    // at() throws if the reader returned no calendar, where an index would read past the end.
    const std::vector<IcsComponent> &children = top.at(0).children;
    QCOMPARE(children.size(), size_t(1));
    QCOMPARE(children[0].fault.value_or(QString()), fault);
    // What was read before the fault stays.
    QCOMPARE(children[0].property("SUMMARY")->value, QByteArray("x"));
    // The import names it, and imports nothing of the event.
    const IcsImport result = importIcs(ics, DateForms());
    QVERIFY(result.records.empty());
    // One refusal for one event: the same fault must not be reported twice.
    QCOMPARE(result.refused.size(), size_t(1));
    QCOMPARE(result.refused[0].reason, imported);
}

void TestIcsReader::noCalendarAtAll_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a vCard") << QByteArray("BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n");
    // An event that stands outside a VCALENDAR does not make the file a calendar.
    QTest::newRow("an event alone") << QByteArray("BEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\n");
    QTest::newRow("text") << QByteArray("Dear Anna,\nhappy birthday!\n");
}

void TestIcsReader::noCalendarAtAll()
{
    QFETCH(QByteArray, bytes);
    // Also holds for empty input: nothing to read is an error here, not a calendar without events.
    QVERIFY_THROWS_EXCEPTION(QuilldayError, readIcs(bytes));
}

void TestIcsReader::textValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("Team meeting") << "Team meeting";
    QTest::newRow("escapes") << QByteArray("a\\, b\\; c\\\\ d\\nnext\\Nand") << "a, b; c\\ d\nnext\nand";
    QTest::newRow("a colon needs none") << QByteArray("at 10:15") << "at 10:15";
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("caf\u00e9 \u20ac");
    // The literal is split so that the b is not read as a further hex digit of the escape. The
    // stray byte turns into U+FFFD and the text around it survives.
    QTest::newRow("a byte that is no UTF-8") << QByteArray("a\xff" "b") << QStringLiteral("a\ufffdb");
    // A backslash with nothing after it cannot start an escape and is kept as it is.
    QTest::newRow("a backslash at the end") << QByteArray("end\\") << "end\\";
}

void TestIcsReader::textValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QCOMPARE(textValue(value), text);
}

QD_TEST_MAIN(QCoreApplication, TestIcsReader)
#include "tst_icsreader.moc"
