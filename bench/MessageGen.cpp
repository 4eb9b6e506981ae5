// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageGen.h"

#include <QByteArrayList>

#include <algorithm>
#include <random>
#include <vector>

namespace qdbench {

namespace {

// Makes a quillday message file and a remind file from one seeded random stream. A first pass
// fixes each rule's kind by its index, draws its day and text, and shuffles the list; a second
// pass writes each rule in both forms and counts those due on the date. The order of draws is part
// of the result: one draw added, dropped or moved changes what follows it for the same seed.
// Extras are drawn only in the second pass, so withExtras never alters the rules, texts or their
// order.
const char *const Words[] = {
    "call", "Mum", "dentist", "pay", "the", "gas", "bill", "renew", "car", "insurance", "birthday",
    "card", "for", "Aunt", "Joan", "meeting", "with", "accountant", "at", "ten", "bins", "out",
    "tonight", "water", "plants", "book", "MOT", "return", "library", "books", "pick", "up",
    "prescription", "school", "fete", "anniversary", "dinner", "reservation", "swimming", "lesson",
    "council", "tax", "due", "back", "up", "laptop", "service", "boiler", "send", "invoice", "to",
    "client", "choir", "practice", "vet", "appointment", "cat", "jabs", "train", "tickets", "London",
};
const char *const ShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const ShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class Kind { N, D, W, M, Y };

struct Rule {
    Kind kind;
    QDate when;      // N and Y
    int weekday = 0; // W: 1 Sunday .. 7 Saturday
    int month = 0;   // M
    QByteArray text;
};

// Qt counts Monday 1 to Sunday 7; the remainder turns Sunday into 0 before 1 is added. Thursday 14
// May 2026 gives 4 % 7 + 1 = 5, and ShortDays[5 - 1] is "Thu".
int weekdayOf(QDate d) { return d.dayOfWeek() % 7 + 1; }

QByteArray dateText(QDate d)
{
    return QByteArray::number(d.day()).rightJustified(2, '0') + '/' +
           QByteArray::number(d.month()).rightJustified(2, '0') + '/' + QByteArray::number(d.year());
}

// Without the year, remind takes the day and month as a date that comes round every year, which is
// what the Y rules need.
QByteArray remindDate(QDate d, bool withYear)
{
    QByteArray out = QByteArray::number(d.day()) + ' ' + ShortMonths[d.month() - 1];
    if (withYear)
        out += ' ' + QByteArray::number(d.year());
    return out;
}

} // namespace

GeneratedFiles generateMessages(int n, QDate date, bool quiet, unsigned seed, int withExtras)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int wordCount = int(std::size(Words));

    auto makeText = [&] {
        const int target = pick(20, 60);
        QByteArray t;
        // Whole words are added until the target is reached or passed, so the cut below may fall
        // inside a word or just after a blank.
        while (t.size() < target) {
            if (!t.isEmpty())
                t += ' ';
            t += Words[pick(0, wordCount - 1)];
        }
        t.truncate(target);
        while (t.endsWith(' '))
            t.chop(1);
        // Chopping a trailing blank can take a text of 20 down to 19; the dots restore the lower
        // bound, so the length stays within 20 to 60.
        while (t.size() < 20)
            t += '.';
        return t;
    };
    // One-off dates and anniversaries lie within the years remind accepts.
    const QDate first(1995, 1, 1), last(2045, 12, 31);
    // pick includes both its ends, so the last day of the range can be drawn too.
    const int span = int(first.daysTo(last));
    auto randomDate = [&] { return first.addDays(pick(0, span)); };

    // The index bands below use these counts in turn, and what is left becomes one-off dates. For
    // n = 1000, not quiet: 1 daily, 7 weekly, 3 monthly and 30 yearly leave 959. The lower limits
    // win for a small n, where the loop may end before the later bands are reached.
    const int daily = quiet ? 0 : std::max(1, n / 20000);
    const int weekly = std::max(7, n / 5000);
    const int monthly = std::max(3, n / 10000);
    const int yearly = n * 3 / 100;

    std::vector<Rule> rules;
    rules.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Rule r;
        if (i < daily) {
            r.kind = Kind::D;
        } else if (i < daily + weekly) {
            r.kind = Kind::W;
            // Without quiet the first draw stands; with it, draws are repeated until the rule
            // misses the date. The yearly case compares day and month only, since an anniversary
            // falls on the date whatever its year.
            do
                r.weekday = pick(1, 7);
            while (quiet && r.weekday == weekdayOf(date));
        } else if (i < daily + weekly + monthly) {
            r.kind = Kind::M;
            do
                r.month = pick(1, 12);
            while (quiet && r.month == date.month());
        } else if (i < daily + weekly + monthly + yearly) {
            r.kind = Kind::Y;
            do
                r.when = randomDate();
            while (quiet && r.when.day() == date.day() && r.when.month() == date.month());
        } else {
            r.kind = Kind::N;
            do
                r.when = randomDate();
            while (quiet && r.when == date);
        }
        r.text = makeText();
        rules.push_back(std::move(r));
    }
    // The loop above lays the kinds down in blocks; shuffling spreads the few repeating rules
    // through the file.
    std::shuffle(rules.begin(), rules.end(), rng);

    GeneratedFiles out;
    // Estimated bytes per record, to spare regrowth while appending; a longer result still fits,
    // as the arrays grow.
    out.quillday.reserve(qsizetype(n) * 56);
    out.remind.reserve(qsizetype(n) * 60);
    const char sep = char(135);
    auto isoDate = [](QDate d) { return d.toString(Qt::ISODate).toLatin1(); };
    const int notices[] = {1, 2, 3, 7, 14};
    auto notice = [&] { return QByteArray("notice=") + QByteArray::number(notices[pick(0, 4)]); };
    for (const Rule &r : rules) {
        QByteArray rule, rem;
        bool due = false;
        // The fields after the text, and whether they leave the date due.
        QByteArrayList extras;
        bool extrasAllow = true;
        // Drawn for every record, even when withExtras is 0, where it is never true; at 100 it
        // always is.
        const bool rich = pick(0, 99) < withExtras;
        switch (r.kind) {
        case Kind::N:
            rule = 'N' + dateText(r.when);
            rem = "REM " + remindDate(r.when, true);
            due = r.when == date;
            break;
        case Kind::D:
            rule = "D";
            rem = "REM";
            due = true;
            break;
        case Kind::W:
            // One side must be a QByteArray, as two C strings cannot be joined with +.
            rule = QByteArray("W") + ShortDays[r.weekday - 1];
            rem = QByteArray("REM ") + ShortDays[r.weekday - 1];
            due = r.weekday == weekdayOf(date);
            break;
        case Kind::M:
            rule = 'M' + QByteArray::number(r.month);
            rem = QByteArray("REM ") + ShortMonths[r.month - 1];
            due = r.month == date.month();
            break;
        case Kind::Y:
            rule = 'Y' + dateText(r.when);
            rem = "REM " + remindDate(r.when, false);
            due = r.when.day() == date.day() && r.when.month() == date.month();
            break;
        }
        if (rich) {
            switch (r.kind) {
            case Kind::N:
                extras << notice();
                if (pick(0, 2) == 0)
                    extras << "until=" + isoDate(r.when.addDays(30));
                break;
            case Kind::Y:
                extras << "since=" + QByteArray::number(r.when.year());
                // An anniversary does not count as due in years before its since= year.
                extrasAllow = date.year() >= r.when.year();
                if (pick(0, 1) == 0)
                    extras << notice();
                break;
            case Kind::W:
                if (pick(0, 1) == 0) {
                    const int nth = pick(0, 4); // 0: last
                    extras << "nth=" + (nth ? QByteArray::number(nth) : QByteArray("last"));
                    // Tests only the position in the month; the weekday itself is already in due.
                    // Day 14 gives 13 / 7 + 1 = 2, the second; in a month of 31 days the last ones
                    // start at 25, as 25 + 7 > 31.
                    extrasAllow = nth ? (date.day() - 1) / 7 + 1 == nth : date.day() + 7 > date.daysInMonth();
                } else {
                    const QDate from = randomDate();
                    extras << "every=2w" << "from=" + isoDate(from);
                    // Whole weeks since from must be even: 14 days give 2 and pass, 13 give 1 and
                    // fail. The first test is needed because a from 3 days ahead gives -3 / 7 = 0,
                    // which would pass as even.
                    extrasAllow = from <= date && from.daysTo(date) / 7 % 2 == 0;
                }
                break;
            case Kind::D: {
                const int every = pick(2, 30);
                const QDate from = randomDate();
                extras << "every=" + QByteArray::number(every) + 'd' << "from=" + isoDate(from);
                // A from after the date must be ruled out first, since a negative multiple of
                // every also leaves remainder 0.
                extrasAllow = from <= date && from.daysTo(date) % every == 0;
                break;
            }
            case Kind::M: {
                const QDate until = randomDate();
                extras << "until=" + isoDate(until);
                extrasAllow = date <= until;
                break;
            }
            }
            // One-off and yearly rules had their own chance of a notice above, so none gets two.
            if (r.kind != Kind::N && r.kind != Kind::Y && pick(0, 2) == 0)
                extras << notice();
        }
        out.quillday += rule + sep + r.text;
        for (const QByteArray &field : extras)
            out.quillday += sep + field;
        out.quillday += "\r\n";
        out.remind += rem + " MSG " + r.text + '\n';
        // Counts what the quillday file should match; with extras the remind lines may match more,
        // as they carry only the plain rule.
        out.dueOnDate += due && extrasAllow ? 1 : 0;
    }
    return out;
}

} // namespace qdbench
