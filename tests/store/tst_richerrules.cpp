// SPDX-License-Identifier: GPL-3.0-or-later
// The richer rules of the fields after a record's text: the dates each one
// gives, the days of notice before them, how a record is listed and written,
// and what becomes of a field that does not read. "|" stands for the
// separator in the tables.
#include "Charset.h"
#include "DataFiles.h"
#include "Dates.h"
#include "Evaluate.h"
#include "Rule.h"
#include "RuleExtras.h"
#include "TestMain.h"

#include <QtTest>

using namespace qd;
using qd::testing::britishForms;
using qd::testing::iso;
using qd::testing::sepBytes;

// addColumn() and QFETCH need the two types known to Qt's meta-type system for
// recordForWritesTheFields(). The macro has to stand at global scope, hence the qualified names.
Q_DECLARE_METATYPE(qd::RuleKind)
Q_DECLARE_METATYPE(qd::RuleExtras)

namespace {

// The order given here matters: the lists are compared element by element with dates that
// Span::datesOf() collects in calendar order.
QList<QDate> isoDates(std::initializer_list<const char *> texts)
{
    QList<QDate> out;
    for (const char *t : texts)
        out << iso(t);
    return out;
}

// Gives a rule even when the extra fields are bad; extrasState then says so, and kind and
// parameter stand. Where readRule() gives none the program ends at once, since a default rule in
// its place would let a mistyped table row pass or fail for the wrong reason.
Rule ruleOf(const QByteArray &line)
{
    Rule rule;
    if (!readRule(viewRecord(line), britishForms(), rule))
        qFatal("no rule in %s", line.constData());
    return rule;
}

// The day targets of a span, worked out once for all the records compared.
class Span {
public:
    // Both ends belong to the span. The first day must not come after the last: with no days at
    // all first() and last() would have nothing to refer to.
    Span(QDate first, QDate last)
    {
        for (QDate d = first; d <= last; d = d.addDays(1))
            m_days.emplace_back(d, britishForms());
    }
    // Walks the days in order, so the result rises and holds no date twice.
    // firstDateFromIsTheFirstMatch() depends on that when it takes the first entry not before a
    // start.
    QList<QDate> datesOf(const QByteArray &line) const
    {
        const Rule rule = ruleOf(line);
        QList<QDate> out;
        for (const DayTarget &day : m_days) {
            if (fallsOn(rule, day))
                out << day.date;
        }
        return out;
    }
    QDate first() const { return m_days.front().date; }
    QDate last() const { return m_days.back().date; }

private:
    std::vector<DayTarget> m_days;
};

// The record as a reader of the five kinds sees it: the line cut after its
// text.
QByteArray baseOf(const QByteArray &line)
{
    // In "WTue|x|nth=2" the second separator is the one before nth, and "WTue|x" is left. A line
    // with no separator makes first -1, so the second search begins at 0, finds nothing either and
    // the line comes back whole.
    const qsizetype first = line.indexOf(char(FieldSepByte));
    const qsizetype second = line.indexOf(char(FieldSepByte), first + 1);
    return second < 0 ? line : line.left(second);
}

// Records of every new rule, each falling on some date in the 2020s.
QList<QByteArray> richerRecords()
{
    QList<QByteArray> out;
    for (const char *r : {
             "WTue|2nd Tuesday|nth=2", "WFri|last Friday|nth=last", "WFri|4th Friday|nth=4", "wsun|1st Sunday|NTH=1",
             "WWed|3rd Wednesday|nth=3", "WMon|every other Monday|every=2w|from=2027-01-05",
             "WSat|every third Saturday|every=3w|from=2023-12-30", "D|every ten days|every=10d|from=2026-12-25",
             "D|every 7 days|every=7d|from=2024-02-29", "D|monthly on the 31st|every=1m|from=2027-01-31",
             "D|quarterly on 29th|every=3m|from=2024-02-29", "D|every 5 months|every=5m|from=2021-10-15",
             "WTue|2nd Tuesday every other month|nth=2|every=2m|from=2027-01-20",
             "WThu|last Thursday every 3 months|nth=last|every=3m|from=2022-11-01",
             "Y29/02/2000|leap day every 3 years|every=3y|from=2000-01-01",
             "Y31/12/2026|every other 31 December|every=2y|from=2026-01-01|until=2030-12-31",
             "Y14/05/1986|Anna|since=2023", "Y29/02/2024|leap birthday|since=2020", "D|a fortnight|from=2025-06-01|until=2025-06-14",
             "WTue|weekly until|every=1w|from=2027-01-05|until=2027-01-19", "M2|February until|until=2025-02-10",
             "N05/01/2027|one date with notice|notice=3", "D|daily with notice|notice=31|until=2028-02-29",
             "M12|December from|from=2024-12-10", "WMon|Mondays from|from=2029-12-31"}) {
        out << sepBytes(r);
    }
    return out;
}

// One string for a whole list, so that a wrong text, count or order shows in a single comparison;
// no notices give an empty string.
QString noticeTexts(const std::vector<Notice> &notices)
{
    QStringList out;
    for (const Notice &n : notices)
        out << noticeLine(n);
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestRicherRules : public QObject {
    Q_OBJECT
private slots:
    void datesOfARule_data();
    void datesOfARule();
    void theBaseRuleHasEveryDate();
    void firstDateFromIsTheFirstMatch();
    void notices_data();
    void notices();
    void fieldsThatDoNotRead_data();
    void fieldsThatDoNotRead();
    void unknownFieldsAreKeptAndIgnored();
    void displayLines_data();
    void displayLines();
    void recordForWritesTheFields_data();
    void recordForWritesTheFields();
    void severalDaysAtOnceAreEachDayAlone();
    void fieldsReadAgainGiveTheSameRule();
    void fieldDatesAreTheCalendarsDates();
};

// The span of a row is wider than its dates, so a date too many shows up as well as one too few. 1
// January 2027, where many rows start, is a Friday.
void TestRicherRules::datesOfARule_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QList<QDate>>("dates");

    QTest::newRow("2nd Tuesday") << sepBytes("WTue|x|nth=2") << iso("2027-01-01") << iso("2027-03-31")
                                 << isoDates({"2027-01-12", "2027-02-09", "2027-03-09"});
    QTest::newRow("last Friday, of months with four and five") << sepBytes("WFri|x|nth=last") << iso("2027-01-01") << iso("2027-03-31")
                                   << isoDates({"2027-01-29", "2027-02-26", "2027-03-26"});
    // January 2027 has five Fridays, 1, 8, 15, 22 and 29: nth=4 gives the 22nd and nth=last, in
    // the row before, the 29th. February and March have four, so there both give the 26th.
    QTest::newRow("4th Friday is not the fifth") << sepBytes("WFri|x|nth=4") << iso("2027-01-01") << iso("2027-03-31")
                                                 << isoDates({"2027-01-22", "2027-02-26", "2027-03-26"});
    QTest::newRow("tags and words in any letter case") << sepBytes("wfri|x|NTH=Last") << iso("2027-01-01") << iso("2027-01-31")
                                                       << isoDates({"2027-01-29"});
    // 5 January is a Tuesday, so the count begins on the first Monday after it, the 11th, and goes
    // on in steps of 14 days. Monday the 4th lies before from, and the 18th between two steps.
    QTest::newRow("every other Monday from a Tuesday") << sepBytes("WMon|x|every=2w|from=2027-01-05") << iso("2027-01-01")
                                                       << iso("2027-02-28")
                                                       << isoDates({"2027-01-11", "2027-01-25", "2027-02-08", "2027-02-22"});
    QTest::newRow("every ten days across the year's end") << sepBytes("D|x|every=10d|from=2026-12-25") << iso("2026-12-01")
                                                          << iso("2027-01-31")
                                                          << isoDates({"2026-12-25", "2027-01-04", "2027-01-14", "2027-01-24"});
    // A month without the day is left out, not moved to its last day: there is no date in February
    // or April, and March and May keep the 31st.
    QTest::newRow("every month on the 31st passes over shorter months")
        << sepBytes("D|x|every=1m|from=2027-01-31") << iso("2027-01-01") << iso("2027-05-31")
        << isoDates({"2027-01-31", "2027-03-31", "2027-05-31"});
    // The day wanted is the 29th of every third month. February 2025 is due but has only 28 days,
    // so nothing follows November inside the span.
    QTest::newRow("every 3 months on the 29th from 29 February")
        << sepBytes("D|x|every=3m|from=2024-02-29") << iso("2024-01-01") << iso("2025-03-31")
        << isoDates({"2024-02-29", "2024-05-29", "2024-08-29", "2024-11-29"});
    // Months are counted from January, the month of from, so January, March, May and July are due.
    // January's second Tuesday, the 12th, is before the 20th and drops out; the first date is 9
    // March.
    QTest::newRow("2nd Tuesday every other month, counted from the month of from")
        << sepBytes("WTue|x|nth=2|every=2m|from=2027-01-20") << iso("2027-01-01") << iso("2027-07-31")
        << isoDates({"2027-03-09", "2027-05-11", "2027-07-13"});
    // Due are 2000, 2003, 2006 and so on; of those up to 2030 only 2000, 2012 and 2024 are leap
    // years. The leap years between, such as 2004, are not due.
    QTest::newRow("29 February every 3 years: only the leap ones")
        << sepBytes("Y29/02/2000|x|every=3y|from=2000-01-01") << iso("2000-01-01") << iso("2030-12-31")
        << isoDates({"2000-02-29", "2012-02-29", "2024-02-29"});
    // until is inclusive: 31 December 2030 still counts, while 2032 and 2034, which the interval
    // would reach, do not.
    QTest::newRow("every other year until its last day") << sepBytes("Y31/12/2026|x|every=2y|from=2026-01-01|until=2030-12-31")
                                                         << iso("2026-01-01") << iso("2034-12-31")
                                                         << isoDates({"2026-12-31", "2028-12-31", "2030-12-31"});
    // since also acts as a start: the span begins in 1984, but there is no date before 1986.
    QTest::newRow("a counted anniversary starts in its year") << sepBytes("Y14/05/1986|Anna|since=1986") << iso("1984-01-01")
                                                              << iso("1987-12-31") << isoDates({"1986-05-14", "1987-05-14"});
    QTest::newRow("until is the last date") << sepBytes("D|x|until=2027-01-03") << iso("2027-01-01") << iso("2027-01-05")
                                            << isoDates({"2027-01-01", "2027-01-02", "2027-01-03"});
    QTest::newRow("from and until") << sepBytes("D|x|from=2027-01-04|until=2027-01-05") << iso("2027-01-01")
                                    << iso("2027-01-09") << isoDates({"2027-01-04", "2027-01-05"});
    QTest::newRow("weekly until the last Tuesday") << sepBytes("WTue|x|every=1w|from=2027-01-05|until=2027-01-19")
                                                   << iso("2027-01-01") << iso("2027-01-31")
                                                   << isoDates({"2027-01-05", "2027-01-12", "2027-01-19"});
    // An M record falls on every day of its month. until cuts February 2025 after the 3rd, and
    // February 2026, which the span touches, gives nothing.
    QTest::newRow("a month until a day of it") << sepBytes("M2|x|until=2025-02-03") << iso("2025-01-25") << iso("2026-02-05")
                                               << isoDates({"2025-02-01", "2025-02-02", "2025-02-03"});
    // An end before the only date is not an error; the rule is valid and simply has no dates.
    QTest::newRow("one date after its end") << sepBytes("N05/01/2027|x|until=2027-01-04") << iso("2027-01-01")
                                            << iso("2027-01-09") << QList<QDate>();
    QTest::newRow("every 2 days, tag and unit in capitals") << sepBytes("D|x|Every=2D|FROM=2027-01-01") << iso("2027-01-01")
                                                            << iso("2027-01-06")
                                                            << isoDates({"2027-01-01", "2027-01-03", "2027-01-05"});
}

void TestRicherRules::datesOfARule()
{
    QFETCH(QByteArray, line);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QList<QDate>, dates);
    QCOMPARE(ruleOf(line).extrasState, ExtrasState::Valid);
    QCOMPARE(Span(first, last).datesOf(line), dates);
}

// A program that reads the kind and parameter alone lists a record on every
// date its richer rule gives.
void TestRicherRules::theBaseRuleHasEveryDate()
{
    const Span decade(iso("2020-01-01"), iso("2029-12-31"));
    for (const QByteArray &line : richerRecords()) {
        const QList<QDate> own = decade.datesOf(line);
        const QList<QDate> base = decade.datesOf(baseOf(line));
        // Without this a record with no dates at all would pass the loop below unseen.
        QVERIFY2(!own.isEmpty(), line.constData());
        for (const QDate &d : own)
            QVERIFY2(base.contains(d), qPrintable(QString::fromLatin1(baseOf(line)) + " lacks " + d.toString(Qt::ISODate)));
        QVERIFY2(own.size() <= base.size(), line.constData());
    }
}

// The export and the import step from date to date with firstDateFrom; it
// must give the dates the matching gives.
void TestRicherRules::firstDateFromIsTheFirstMatch()
{
    const Span decade(iso("2020-01-01"), iso("2029-12-31"));
    QList<QByteArray> lines = richerRecords();
    for (const char *plain : {"D|x", "WTue|x", "M2|x", "Y29/02/2024|x", "N05/01/2027|x", "N5/1/2027|another form", "M05|x"})
        lines << sepBytes(plain);
    for (const QByteArray &line : lines) {
        const Rule rule = ruleOf(line);
        const QList<QDate> dates = decade.datesOf(line);
        // This makes 159 starts for each record. 23 days are three weeks and two days, so the
        // starts pass through all seven weekdays and land on different days of the month.
        for (QDate start = decade.first(); start <= decade.last(); start = start.addDays(23)) {
            const auto next = std::find_if(dates.begin(), dates.end(), [start](QDate d) { return d >= start; });
            // Nothing is expected once the record has no date left in the decade, and
            // firstDateFrom() is given the same last day as its limit.
            const std::optional<QDate> expected = next == dates.end() ? std::nullopt : std::optional<QDate>(*next);
            QCOMPARE(firstDateFrom(rule, start, britishForms(), decade.last()), expected);
        }
    }
}

// notice=N covers the N days before a date, not the day itself: for 5 January and notice=3 these
// are the 2nd, 3rd and 4th. On the day the message goes to the matches and no notice stands beside
// it.
void TestRicherRules::notices_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("matches");
    QTest::addColumn<QString>("notices");

    const QList<QByteArray> dentist{sepBytes("N05/01/2027|Dentist|notice=3")};
    QTest::newRow("before the notice") << dentist << iso("2027-01-01") << QStringList() << "";
    QTest::newRow("the first day of notice") << dentist << iso("2027-01-02") << QStringList() << "in 3 days: Dentist";
    QTest::newRow("the day before") << dentist << iso("2027-01-04") << QStringList() << "tomorrow: Dentist";
    QTest::newRow("on the day the message itself") << dentist << iso("2027-01-05") << QStringList{"Dentist"} << "";
    QTest::newRow("after it") << dentist << iso("2027-01-06") << QStringList() << "";
    const QList<QByteArray> gym{sepBytes("WMon|Gym|notice=10")};
    QTest::newRow("the nearest date only") << gym << iso("2027-01-05") << QStringList() << "in 6 days: Gym";
    // The Monday after, the 18th, is 7 days off and within the 10 days, but a record shown today
    // gives no notice of its next date.
    QTest::newRow("a date of its own shows no notice") << gym << iso("2027-01-11") << QStringList{"Gym"} << "";
    const QList<QByteArray> anna{sepBytes("Y14/05/1986|Anna's birthday|since=1986|notice=2")};
    // The number in brackets belongs to the coming date: 2026 - 1986 = 40. In 1986 itself it would
    // be 0 and is left out.
    QTest::newRow("the count of the date it is for") << anna << iso("2026-05-12") << QStringList()
                                                     << "in 2 days: Anna's birthday (40)";
    QTest::newRow("the counted day") << anna << iso("2026-05-14") << QStringList{"Anna's birthday (40)"} << "";
    QTest::newRow("no count in its own year") << anna << iso("1986-05-13") << QStringList() << "tomorrow: Anna's birthday";
    // 14 May 1985 comes before the year of since, so it is not a date of the rule and has no
    // notice.
    QTest::newRow("nothing before its year") << anna << iso("1985-05-13") << QStringList() << "";
    // Sorted by days left: near has 2, the other two have 9 and keep their order in the file.
    // notice=9 just reaches, since 1 January is exactly 9 days before the 10th.
    QTest::newRow("the nearest first, then in file order")
        << QList<QByteArray>{sepBytes("N10/01/2027|far|notice=14"), sepBytes("N03/01/2027|near|notice=5"),
                             sepBytes("D|daily"), sepBytes("N10/01/2027|far too|notice=9")}
        << iso("2027-01-01") << QStringList{"daily"} << "in 2 days: near | in 9 days: far | in 9 days: far too";
    const QList<QByteArray> start{sepBytes("D|Start|from=2027-01-10|notice=3")};
    // from limits the dates, not the notice: the 7th is before from and still announces the 10th.
    QTest::newRow("notice of the first date, before from") << start << iso("2027-01-07") << QStringList() << "in 3 days: Start";
    // The last date is the 5th. On the 6th neither that day nor the days ahead are dates of the
    // record, so both lists are empty.
    QTest::newRow("no notice of a date after until") << QList<QByteArray>{sepBytes("D|x|until=2027-01-05|notice=3")}
                                                     << iso("2027-01-06") << QStringList() << "";
    QTest::newRow("notice of the last date there is") << QList<QByteArray>{sepBytes("N31/12/9999|End|notice=2")}
                                                      << iso("9999-12-29") << QStringList() << "in 2 days: End";
    // Five days ahead would run past 31 December 9999; the search has to end there.
    QTest::newRow("on the last date there is") << QList<QByteArray>{sepBytes("D|daily|notice=5")} << iso("9999-12-31")
                                               << QStringList{"daily"} << "";
    // nth does not go with an N record, and one bad field voids them all, so the notice=3 beside
    // it, good in itself, does nothing either.
    QTest::newRow("a field that does not read gives no notice")
        << QList<QByteArray>{sepBytes("N05/01/2027|x|notice=3|nth=2")} << iso("2027-01-04") << QStringList() << "";
}

void TestRicherRules::notices()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QDate, date);
    QFETCH(QStringList, matches);
    QFETCH(QString, notices);
    QStringList raw;
    for (const QByteArray &l : lines)
        raw << decodeText(l);
    const Evaluation ev = evaluate(raw, date, britishForms());
    QCOMPARE(ev.matches, matches);
    QCOMPARE(noticeTexts(ev.notices), notices);
    QCOMPARE(somethingToShow(ev), !matches.isEmpty() || !notices.isEmpty());
}

void TestRicherRules::fieldsThatDoNotRead_data()
{
    // Each acts as its kind and parameter alone: it falls on `date`, which
    // the rule it meant to give would not.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("display");

    const QString every = QStringLiteral("is not a valid interval: every= takes 1 to 9999 and d, w, m or y, for instance every=2w");
    QTest::newRow("every=0d") << sepBytes("D|x|every=0d|from=2027-01-01") << iso("2027-01-02") << "'every=0d' " + every
                              << "[D]  every=0d from=2027-01-01 > x";
    QTest::newRow("every without a unit") << sepBytes("D|x|every=10|from=2027-01-01") << iso("2027-01-02") << "'every=10' " + every
                                          << "[D]  every=10 from=2027-01-01 > x";
    QTest::newRow("every=10000d") << sepBytes("D|x|every=10000d|from=2027-01-01") << iso("2027-01-02")
                                  << "'every=10000d' " + every << "[D]  every=10000d from=2027-01-01 > x";
    QTest::newRow("every without from") << sepBytes("D|x|every=2d") << iso("2027-01-02")
                                        << "'every=2d' needs from=yyyy-MM-dd, the first date counted" << "[D]  every=2d > x";
    // The date is in 2020, long before the 2027 that was meant: without a readable from the record
    // has no start.
    QTest::newRow("from that is not a date") << sepBytes("D|x|from=2027-13-01") << iso("2020-01-02")
                                             << "'from=2027-13-01' is not a valid date: write from=yyyy-MM-dd"
                                             << "[D]  from=2027-13-01 > x";
    QTest::newRow("from in the locale's form") << sepBytes("D|x|from=05/01/2027") << iso("2020-01-02")
                                               << "'from=05/01/2027' is not a valid date: write from=yyyy-MM-dd"
                                               << "[D]  from=05/01/2027 > x";
    QTest::newRow("until that is not a date") << sepBytes("D|x|until=2027-02-30") << iso("2030-01-02")
                                              << "'until=2027-02-30' is not a valid date: write until=yyyy-MM-dd"
                                              << "[D]  until=2027-02-30 > x";
    // 5 January is the first Tuesday of its month, so a match shows the record acting as plain
    // WTue.
    QTest::newRow("nth=5") << sepBytes("WTue|x|nth=5") << iso("2027-01-05")
                           << "'nth=5' is not a valid week of the month: nth= takes 1 to 4 or last" << "[W] (Tue) nth=5 > x";
    QTest::newRow("nth=-1") << sepBytes("WTue|x|nth=-1") << iso("2027-01-05")
                            << "'nth=-1' is not a valid week of the month: nth= takes 1 to 4 or last" << "[W] (Tue) nth=-1 > x";
    QTest::newRow("notice=40") << sepBytes("N05/01/2027|x|notice=40") << iso("2027-01-05")
                               << "'notice=40' is not a valid notice: notice= takes 1 to 31 days" << "[N] 05/01/2027 notice=40 > x";
    QTest::newRow("notice=0") << sepBytes("N05/01/2027|x|notice=0") << iso("2027-01-05")
                              << "'notice=0' is not a valid notice: notice= takes 1 to 31 days" << "[N] 05/01/2027 notice=0 > x";
    QTest::newRow("since=0") << sepBytes("Y14/05/1986|x|since=0") << iso("2026-05-14")
                             << "'since=0' is not a valid year: since= takes a year from 1 to 9999" << "[Y] (14/05/1986) since=0 >x";
    QTest::newRow("nth on a D record") << sepBytes("D|x|nth=2") << iso("2027-01-01")
                                       << "'nth=2' does not go with a D record: nth= goes with a W record" << "[D]  nth=2 > x";
    QTest::newRow("since on a W record") << sepBytes("WTue|x|since=1986") << iso("2027-01-05")
                                         << "'since=1986' does not go with a W record: since= goes with a Y record"
                                         << "[W] (Tue) since=1986 > x";
    const QString goesWith = QStringLiteral(": every=Nd and every=Nm repeat a D record, every=Nw a W record, every=Nm a W "
                                            "record with nth=, every=Ny a Y record");
    QTest::newRow("days on a W record") << sepBytes("WTue|x|every=2d|from=2027-01-01") << iso("2027-01-05")
                                        << "'every=2d' does not go with a W record" + goesWith << "[W] (Tue) every=2d from=2027-01-01 > x";
    // Which units fit depends on nth: every=2w goes with a W record that has none, every=2m only
    // with one that has it.
    QTest::newRow("weeks with nth") << sepBytes("WTue|x|nth=2|every=2w|from=2027-01-01") << iso("2027-01-05")
                                    << "'every=2w' does not go with a W record with nth=" + goesWith
                                    << "[W] (Tue) nth=2 every=2w from=2027-01-01 > x";
    QTest::newRow("an interval on a one-off date") << sepBytes("N05/01/2027|x|every=1y|from=2027-01-05") << iso("2027-01-05")
                                                   << "'every=1y' does not go with a N record" + goesWith
                                                   << "[N] 05/01/2027 every=1y from=2027-01-05 > x";
    // The message quotes the second one, and neither applies: with the first in force 5 January
    // would be past the end.
    QTest::newRow("a tag given twice") << sepBytes("D|x|until=2027-01-01|until=2027-02-01") << iso("2027-01-05")
                                       << "'until=2027-02-01': until= is given twice" << "[D]  until=2027-01-01 until=2027-02-01 > x";
}

void TestRicherRules::fieldsThatDoNotRead()
{
    QFETCH(QByteArray, line);
    QFETCH(QDate, date);
    QFETCH(QString, problem);
    QFETCH(QString, display);

    const QStringList raw{decodeText(sepBytes("D|before")), decodeText(line), decodeText(sepBytes("D|after"))};
    const Evaluation ev = evaluate(raw, date, britishForms(), Listing::Build);
    // Listed as it stands, between the records around it, and no error that
    // would stop the listing.
    QVERIFY(!ev.error);
    QCOMPARE(ev.listed.size(), size_t(3));
    QCOMPARE(ev.listed[1].display, display);
    QCOMPARE(ev.problems.size(), size_t(1));
    QCOMPARE(ev.problems[0].raw, 1);
    QCOMPARE(ev.problems[0].text, problem);
    QCOMPARE(ev.matches, (QStringList{"before", "x", "after"}));
    QVERIFY(ev.notices.empty());
    // Never on more dates than its kind and parameter give.
    const Span year(date.addDays(-200), date.addDays(200));
    QCOMPARE(year.datesOf(line), year.datesOf(baseOf(line)));
}

void TestRicherRules::unknownFieldsAreKeptAndIgnored()
{
    // Four fields here are no rule: an unknown tag, one with no "=", a bare "=" and the word every
    // without a value. They stand before and after every=2d and from=, which still apply.
    const QByteArray line = sepBytes("D|x|colour=green|every=2d|from=2027-01-01|a note|=|every");
    const Rule rule = ruleOf(line);
    QCOMPARE(rule.extrasState, ExtrasState::Valid);
    QCOMPARE(Span(iso("2027-01-01"), iso("2027-01-05")).datesOf(line), isoDates({"2027-01-01", "2027-01-03", "2027-01-05"}));
    // What is not understood must survive in its order and with its separators, while every=2d and
    // from= are left out, as the rule holds them already.
    QCOMPARE(otherFields(rule.further), sepBytes("|colour=green|a note|=|every"));
    QCOMPARE(displayLine(rule, rule.text, britishForms()), QStringLiteral("[D]  every 2 days from 01/01/2027 > x"));
    // Fields of no tag at all leave the record as the five kinds read it.
    const Rule plain = ruleOf(sepBytes("WTue|x|colour=red|"));
    QCOMPARE(plain.extrasState, ExtrasState::None);
    QCOMPARE(displayLine(plain, plain.text, britishForms()), QStringLiteral("[W] (Tue) > x"));
}

void TestRicherRules::displayLines_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("display");

    QTest::newRow("2nd") << "en_GB" << sepBytes("WTue|Team|nth=2") << "[W] (Tue) 2nd > Team";
    QTest::newRow("1st, 3rd, 4th") << "en_GB" << sepBytes("WTue|a|nth=1") << "[W] (Tue) 1st > a";
    QTest::newRow("3rd") << "en_GB" << sepBytes("WTue|a|nth=3") << "[W] (Tue) 3rd > a";
    QTest::newRow("4th") << "en_GB" << sepBytes("WTue|a|nth=4") << "[W] (Tue) 4th > a";
    QTest::newRow("last") << "en_GB" << sepBytes("WFri|x|nth=last") << "[W] (Fri) last > x";
    QTest::newRow("every 10 days") << "en_GB" << sepBytes("D|Plants|every=10d|from=2026-12-25")
                                   << "[D]  every 10 days from 25/12/2026 > Plants";
    QTest::newRow("every month") << "en_GB" << sepBytes("D|x|every=1m|from=2027-01-31") << "[D]  every month from 31/01/2027 > x";
    // The fields come as notice, until, from, every and are shown as every, from, until, notice.
    // One day is "day", not "days".
    QTest::newRow("in the order of the brief form, not the fields")
        << "en_GB" << sepBytes("WMon|x|notice=1|until=2027-06-30|from=2027-01-11|every=2w")
        << "[W] (Mon) every 2 weeks from 11/01/2027 until 30/06/2027 notice 1 day > x";
    QTest::newRow("counted, no blank before the text") << "en_GB" << sepBytes("Y14/05/1986|Anna|since=1986|notice=3")
                                                       << "[Y] (14/05/1986) since 1986 notice 3 days >Anna";
    QTest::newRow("one date with notice") << "en_GB" << sepBytes("N05/01/2027|x|notice=3") << "[N] 05/01/2027 notice 3 days > x";
    QTest::newRow("a month until") << "en_GB" << sepBytes("M5|x|until=2030-05-31") << "[M] (May) until 31/05/2030 > x";
    QTest::newRow("every 2nd Tuesday of 3 months") << "en_GB" << sepBytes("WTue|x|every=3m|from=2027-01-12|nth=2")
                                                   << "[W] (Tue) 2nd every 3 months from 12/01/2027 > x";
    // An interval in years does not go with a D record, so the fields appear as stored, the date
    // not turned into the American form. colour=red is no rule field and stays out.
    QTest::newRow("a field that does not read, as stored") << "en_US" << sepBytes("D|x|every=2y|from=2027-01-05|colour=red")
                                                           << "[D]  every=2y from=2027-01-05 > x";
    QTest::newRow("dates in the locale's form") << "en_US" << sepBytes("WTue|x|every=2w|from=2027-01-05|until=2027-12-28")
                           << "[W] (Tue) every 2 weeks from 1/5/2027 until 12/28/2027 > x";
}

void TestRicherRules::displayLines()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, line);
    QFETCH(QString, display);
    QCOMPARE(displayLine(line, DateForms::fromLocale(QLocale(locale))), std::optional<QString>(display));
}

void TestRicherRules::recordForWritesTheFields_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<RuleKind>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<RuleExtras>("extras");
    QTest::addColumn<QByteArray>("record");

    auto extras = [](auto &&set) {
        RuleExtras e;
        set(e);
        return e;
    };
    QTest::newRow("2nd Tuesday") << "en_GB" << RuleKind::Weekly << iso("2027-01-05")
                                 << extras([](RuleExtras &e) { e.nth = 2; }) << sepBytes("WTue|x|nth=2");
    QTest::newRow("last Friday") << "en_GB" << RuleKind::Weekly << iso("2027-01-01")
                                 << extras([](RuleExtras &e) { e.nth = LastWeekOfMonth; }) << sepBytes("WFri|x|nth=last");
    QTest::newRow("every ten days") << "en_GB" << RuleKind::Daily << iso("2027-01-05") << extras([](RuleExtras &e) {
        e.every = 10;
        e.unit = EveryUnit::Days;
        e.from = iso("2026-12-25");
    }) << sepBytes("D|x|every=10d|from=2026-12-25");
    // The stored from is itself a date of the rule: 5 January is a Tuesday, so it becomes Monday
    // the 11th. The two-week steps from there are the same as before.
    QTest::newRow("from moves to the first Monday") << "en_GB" << RuleKind::Weekly << iso("2027-01-04") << extras([](RuleExtras &e) {
        e.every = 2;
        e.unit = EveryUnit::Weeks;
        e.from = iso("2027-01-05");
    }) << sepBytes("WMon|x|every=2w|from=2027-01-11");
    // January's second Tuesday, the 12th, is before the 20th, and February is not due, so the
    // first date is 9 March. Moving from there keeps the rhythm, as March is two months after
    // January.
    QTest::newRow("from moves to the first 2nd Tuesday of its months")
        << "en_GB" << RuleKind::Weekly << iso("2027-01-05") << extras([](RuleExtras &e) {
               e.nth = 2;
               e.every = 2;
               e.unit = EveryUnit::Months;
               e.from = iso("2027-01-20");
           })
        << sepBytes("WTue|x|every=2m|from=2027-03-09|nth=2");
    // Every single day is what a D record means anyway, so every=1d is left out and only the start
    // is written.
    QTest::newRow("every day is from alone") << "en_GB" << RuleKind::Daily << iso("2027-01-05") << extras([](RuleExtras &e) {
        e.every = 1;
        e.unit = EveryUnit::Days;
        e.from = iso("2027-01-05");
    }) << sepBytes("D|x|from=2027-01-05");
    // Here the interval of 1 cannot be dropped: without every=1m the record would fall on every
    // day from 31 January on.
    QTest::newRow("every month on a day is not") << "en_GB" << RuleKind::Daily << iso("2027-01-05") << extras([](RuleExtras &e) {
        e.every = 1;
        e.unit = EveryUnit::Months;
        e.from = iso("2027-01-31");
    }) << sepBytes("D|x|every=1m|from=2027-01-31");
    // Set in a mixed order, written in a fixed one. Together with the rows that have nth the order
    // is every, from, nth, until, notice, since.
    QTest::newRow("every field in its order") << "en_GB" << RuleKind::Yearly << iso("1986-05-14") << extras([](RuleExtras &e) {
        e.since = 1986;
        e.notice = 3;
        e.until = iso("2090-12-31");
        e.every = 2;
        e.unit = EveryUnit::Years;
        e.from = iso("1986-05-14");
    }) << sepBytes("Y14/05/1986|x|every=2y|from=1986-05-14|until=2090-12-31|notice=3|since=1986");
    // The weekday follows the locale, "Di." for Tuesday, but the dates in the fields stay
    // yyyy-MM-dd, the one form that readFieldDate() takes.
    QTest::newRow("dates in the field form in any locale") << "de_DE" << RuleKind::Weekly << iso("2027-01-05")
                                                         << extras([](RuleExtras &e) {
                                                                e.nth = 2;
                                                                e.until = iso("2027-06-30");
                                                            })
                                                         << sepBytes("WDi.|x|nth=2|until=2027-06-30");
    QTest::newRow("no extras: the five kinds' record") << "en_GB" << RuleKind::Once << iso("2027-01-05") << RuleExtras()
                                                       << sepBytes("N05/01/2027|x");
}

void TestRicherRules::recordForWritesTheFields()
{
    QFETCH(QString, locale);
    QFETCH(RuleKind, kind);
    QFETCH(QDate, date);
    QFETCH(RuleExtras, extras);
    QFETCH(QByteArray, record);
    const DateForms forms = DateForms::fromLocale(QLocale(locale));
    const QString written = recordFor({kind, date, QStringLiteral("x")}, forms, extras);
    QCOMPARE(encodeText(written), record);
    // Read back, the record says what was chosen.
    const std::optional<DialogFill> fill = dialogFill(record, forms);
    QVERIFY(fill);
    QCOMPARE(fill->extrasState, extras.isEmpty() ? ExtrasState::None : ExtrasState::Valid);
}

// --upcoming reads the records once for all its days; each day must be what
// the evaluation of that day alone gives.
void TestRicherRules::severalDaysAtOnceAreEachDayAlone()
{
    QStringList raw;
    for (const QByteArray &l : richerRecords() + QList<QByteArray>{sepBytes("N03/01/2027|near|notice=5"), sepBytes("Q|unknown"),
                                                                     sepBytes("WMon|Gym|notice=10|nth=5"),
                                                                     sepBytes("Y14/05/1986|Anna|since=1986|notice=31")})
        raw << decodeText(l);
    const QDate first = iso("2026-12-20");
    const DaysEvaluation days = evaluateDays(RawLines(raw), first, 200, britishForms());
    QCOMPARE(days.days.size(), size_t(200));
    // Only the Gym record with nth=5, second from the end, is a problem. The Q record of unknown
    // kind is not counted as one.
    QCOMPARE(days.problems.size(), size_t(1));
    QCOMPARE(days.problems[0].raw, int(raw.size()) - 2);
    // Without the total, evaluations that gave no notices on either side would pass. The daily
    // record with notice=31 adds none, as it has a date of its own on each of the 200 days.
    int notices = 0;
    for (int i = 0; i < 200; ++i) {
        const Evaluation alone = evaluate(raw, first.addDays(i), britishForms());
        QCOMPARE(days.days[size_t(i)].date, first.addDays(i));
        QCOMPARE(days.days[size_t(i)].matches, alone.matches);
        QCOMPARE(noticeTexts(days.days[size_t(i)].notices), noticeTexts(alone.notices));
        notices += int(alone.notices.size());
    }
    // Anna's 31 days, 5 before "near", 3 before the dentist; none of the
    // record in error.
    QCOMPARE(notices, 31 + 5 + 3);
    // The run stops at the last date there is.
    QCOMPARE(evaluateDays(RawLines(raw), iso("9999-12-30"), 366, britishForms()).days.size(), size_t(2));
}

// The fields of a record are read once and remembered (the window reads the
// file on every move of the calendar): the same text on another kind, and
// more texts than are remembered, still read as they stand.
void TestRicherRules::fieldsReadAgainGiveTheSameRule()
{
    // The first round may fill what is remembered, the later ones can use it. nth=2 is good on W
    // and bad on D, and since=1986 good on Y and bad on N, so a remembered result has to depend on
    // the kind as well as on the text.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(ruleOf(sepBytes("WTue|x|nth=2")).extrasState, ExtrasState::Valid);
        QCOMPARE(ruleOf(sepBytes("D|x|nth=2")).extrasState, ExtrasState::Bad);
        QCOMPARE(ruleOf(sepBytes("Y14/05/1986|x|since=1986")).extras.since, 1986);
        QCOMPARE(ruleOf(sepBytes("N14/05/1986|x|since=1986")).extrasState, ExtrasState::Bad);
    }
    // 20,000 texts of their own, twice over.
    QStringList raw;
    // The end dates run day by day from 2 January 2027, so all texts differ. Records 0, 1 and 2
    // end on the 2nd, 3rd and 4th, before their only date, and give neither match nor notice; that
    // is the 3 taken off below.
    for (int i = 0; i < 20000; ++i) {
        const QDate until = iso("2027-01-05").addDays(i - 3);
        raw << decodeText(sepBytes("N05/01/2027|x|notice=3|until=") + until.toString(Qt::ISODate).toLatin1());
    }
    for (int round = 0; round < 2; ++round) {
        const Evaluation on = evaluate(raw, iso("2027-01-05"), britishForms());
        QCOMPARE(on.matches.size(), 20000 - 3);
        const Evaluation before = evaluate(raw, iso("2027-01-03"), britishForms());
        QCOMPARE(before.notices.size(), size_t(20000 - 3));
        QCOMPARE(before.notices.front().daysLeft, 2);
    }
}

// A date field is read without QDate's own conversion: it must give the
// calendar's date for every day of the years it can hold, and refuse what
// is no date.
void TestRicherRules::fieldDatesAreTheCalendarsDates()
{
    // Day by day through the years 1 to 1604, 1896 to 2104 and 9996 to 9999, with 1900, 2000 and
    // 2100 among them; steps of 13 days elsewhere. As the last stretch goes day by day, 31
    // December 9999 itself is reached.
    for (QDate d(1, 1, 1); d <= QDate(9999, 12, 31); d = d.addDays(d.year() < 1605 || (d.year() > 1895 && d.year() < 2105) || d.year() > 9995 ? 1 : 13)) {
        const std::optional<QDate> read = readFieldDate(fieldDate(d).toLatin1());
        if (read != std::optional<QDate>(d))
            QFAIL(qPrintable(fieldDate(d) + " reads as " + (read ? read->toString(Qt::ISODate) : QStringLiteral("nothing"))));
    }
    // 1900 and 2100 divide by 100 but not by 400 and have no 29 February; 2000, checked below, has
    // one. Year 0 is refused, and so are other layouts than four, two and two digits with hyphens:
    // "+027-01-05" has the right length, but a sign is no digit.
    for (const char *no : {"2023-02-29", "1900-02-29", "2100-02-29", "2027-04-31", "2027-13-01", "2027-00-10", "2027-01-00",
                           "0000-12-31", "2027-1-05", "2027/01/05", "+027-01-05", "2027-01-05 "})
        QVERIFY2(!readFieldDate(no), no);
    QCOMPARE(readFieldDate("2000-02-29"), std::optional<QDate>(QDate(2000, 2, 29)));
}

QD_TEST_MAIN(QCoreApplication, TestRicherRules)
#include "tst_richerrules.moc"
