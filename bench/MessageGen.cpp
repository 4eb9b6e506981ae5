#include "MessageGen.h"

#include <algorithm>
#include <random>
#include <vector>

namespace qdbench {

namespace {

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

int weekdayOf(QDate d) { return d.dayOfWeek() % 7 + 1; }

QByteArray dateText(QDate d)
{
    return QByteArray::number(d.day()).rightJustified(2, '0') + '/' +
           QByteArray::number(d.month()).rightJustified(2, '0') + '/' + QByteArray::number(d.year());
}

QByteArray remindDate(QDate d, bool withYear)
{
    QByteArray out = QByteArray::number(d.day()) + ' ' + ShortMonths[d.month() - 1];
    if (withYear)
        out += ' ' + QByteArray::number(d.year());
    return out;
}

} // namespace

GeneratedFiles generateMessages(int n, QDate date, bool quiet, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int wordCount = int(std::size(Words));

    auto makeText = [&] {
        const int target = pick(20, 60);
        QByteArray t;
        while (t.size() < target) {
            if (!t.isEmpty())
                t += ' ';
            t += Words[pick(0, wordCount - 1)];
        }
        t.truncate(target);
        while (t.endsWith(' '))
            t.chop(1);
        while (t.size() < 20)
            t += '.';
        return t;
    };
    // One-off dates and anniversaries lie within the years remind accepts.
    const QDate first(1995, 1, 1), last(2045, 12, 31);
    const int span = int(first.daysTo(last));
    auto randomDate = [&] { return first.addDays(pick(0, span)); };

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
    std::shuffle(rules.begin(), rules.end(), rng);

    GeneratedFiles out;
    out.quillday.reserve(qsizetype(n) * 56);
    out.remind.reserve(qsizetype(n) * 60);
    const char sep = char(135);
    for (const Rule &r : rules) {
        QByteArray rule, rem;
        bool due = false;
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
        out.quillday += rule + sep + r.text + "\r\n";
        out.remind += rem + " MSG " + r.text + '\n';
        out.dueOnDate += due ? 1 : 0;
    }
    return out;
}

} // namespace qdbench
