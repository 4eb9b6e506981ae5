// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shell.h"

#include "Agenda.h"
#include "AppendMessage.h"
#include "ConflictCopies.h"
#include "Constants.h"
#include "DataDir.h"
#include "Error.h"
#include "Evaluate.h"
#include "Charset.h"
#include "ExportTarget.h"
#include "IcsExport.h"
#include "FileStamp.h"
#include "InstanceLock.h"
#include "IcsImport.h"
#include "MessageFile.h"
#include "Rule.h"
#include "SaveFile.h"
#include "ShellArgs.h"
#include "StandardStreams.h"
#include "SyncMirror.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLockFile>

#include <algorithm>
#include <cstring>


namespace qd {

namespace {

// Carries out one command of the command line and gives its exit status. The second
// runShellCommand() gathers the surroundings (folder, date, locale, streams, callbacks) into a
// ShellContext; the first parses the arguments and hands the request to Run, whose call operator
// settles the data folder and passes control to the method for the command. Failures travel as
// QuilldayError up to that operator, which prints them and returns DataError. Results go to m_out
// and complaints to m_err, with m_out flushed in between where both are written. Methods that sync
// do so under a DataFolderLock they took before.
constexpr int Done = 0;
// The order of the three values counts: std::max() joins two statuses in notify() and
// runShellCommand(), and the higher one must be the one to report.
constexpr int DataError = 1;
constexpr int UsageError = 2;

// The text holds the places %1 and %2, which the two-argument arg() at the end fills in one pass,
// so a "%1" inside the locale's own words would not be filled again. A percent sign followed by a
// digit anywhere else in the text would be taken for a place as well. The sample date has day 31,
// which cannot be mistaken for a month.
QString helpText(const DateForms &forms, const QString &nothing)
{
    return QStringLiteral(
               "Usage: quillday [/P] [/QNM]\n"
               "       quillday --list [DATE] [--format json|tsv]\n"
               "       quillday --upcoming N [--from DATE] [--all-days] [--format json|tsv]\n"
               "       quillday --find TEXT\n"
               "       quillday --add RULE TEXT [--every N(d|w|m|y)] [--from DATE] [--until DATE]\n"
               "                [--nth 1-4|last] [--notice N] [--since YEAR]\n"
               "       quillday --export-ics FILE [--from DATE]\n"
               "       quillday --import-ics FILE [--dry-run] [--sync-file FILE]\n"
               "       quillday --pull [--sync-file FILE]\n"
               "       quillday --autostart on|off|status\n"
               "       quillday --merge FILE [--into TARGET] [--sync-file FILE]\n"
               "       quillday --notify [DATE]\n"
               "       quillday --daily HH:MM|off|status\n"
               "       quillday --help | --version\n"
               "Each of them, and the window, also takes --data-dir DIR.\n"
               "\n"
               "Without a command, Quillday opens its window. Before it shows:\n"
               "  /P      quits when the program already ran today\n"
               "  /QNM    quits when there are no messages for today\n"
               "The two may be given in any letter case, number and order; the first\n"
               "that applies quits, with exit status 0. Other arguments are ignored,\n"
               "but one that begins with -- and is none of the options here is an error.\n"
               "\n"
               "Commands; they read the message file and change no file of Quillday's\n"
               "(but --add, --merge, --import-ics and --pull):\n"
               "  --list [DATE]         the texts of the messages that fall on DATE\n"
               "                        (default: today), one per line, in file order,\n"
               "                        then the notices of later dates (\"in 3 days: ...\")\n"
               "  --upcoming N [--from DATE]\n"
               "                        the messages of N days (1 to 366) from DATE\n"
               "                        (default: today): each day with messages as its\n"
               "                        date and weekday, then its texts indented; with\n"
               "                        --all-days every day, one with nothing on it\n"
               "                        marked \"%2\"\n"
               "  --format json|tsv     --list and --upcoming print one JSON document, or\n"
               "                        tab-separated values under a heading line: each\n"
               "                        day's date, weekday and messages, with the text,\n"
               "                        the rule as the Add/Remove page shows it, the\n"
               "                        line in the message file, and notices marked\n"
               "  --find TEXT           the messages whose text holds TEXT, in any letter\n"
               "                        case: the line in the message file, the line the\n"
               "                        Add/Remove page shows, and the next date from\n"
               "                        today on which it falls (or \"never again\");\n"
               "                        exit status 1 when none does\n"
               "  --add RULE TEXT       add a message, as the message dialog does, also\n"
               "                        while the window is open: RULE is a DATE (one\n"
               "                        date), daily, a weekday name (every such day), a\n"
               "                        month name (every day of it) or yearly DATE;\n"
               "                        --every 10d|2w|3m|2y repeats it every so often\n"
               "                        from --from DATE (default: today; a date RULE\n"
               "                        is where it starts), --until DATE ends it,\n"
               "                        --nth 1-4|last takes only that weekday of each\n"
               "                        month, --notice N shows it N days ahead (1 to\n"
               "                        31), --since YEAR counts a yearly anniversary.\n"
               "                        Prints the line the Add/Remove page shows\n"
               "  --export-ics FILE [--from DATE]\n"
               "                        every message as an iCalendar event, written to\n"
               "                        FILE, or to standard output for -; repeating\n"
               "                        ones start on their first date from DATE\n"
               "                        (default: 1 January of last year)\n"
               "  --import-ics FILE [--dry-run]\n"
               "                        add a message for each event of the iCalendar\n"
               "                        FILE (- for standard input) that Quillday's rules\n"
               "                        express, and list every one they cannot; with\n"
               "                        --dry-run, only print what would be added. Not\n"
               "                        while Quillday's window is open on the folder\n"
               "  --autostart on|off|status\n"
               "                        start Quillday at login with /P /QNM, or not,\n"
               "                        or tell whether it does\n"
               "  --merge FILE [--into TARGET]\n"
               "                        adds the lines of FILE that TARGET lacks after\n"
               "                        its own lines, removing none; FILE is a conflict\n"
               "                        copy a sync tool left beside QDMFile.Txt or\n"
               "                        QDSFile.Txt, which is then the TARGET, and is\n"
               "                        renamed \"... (merged).Txt\" afterwards; refused\n"
               "                        while Quillday runs on that folder\n"
               "  --pull [--sync-file FILE]\n"
               "                        sync the message file with the sync file FILE\n"
               "                        (default: SyncFile in quillday.conf), an iCalendar\n"
               "                        file that vdirsyncer keeps in step with a CalDAV\n"
               "                        calendar: its new and changed events become\n"
               "                        messages, a message whose event it no longer holds\n"
               "                        is removed (its line kept in \"QDMFile (removed by\n"
               "                        sync ...).Txt\"), a message changed on both sides\n"
               "                        keeps this side's version (the other goes into\n"
               "                        \"QDMFile (sync conflict ...).Txt\", for --merge);\n"
               "                        then FILE is written anew from the message file.\n"
               "                        --import-ics, --add and --merge sync too, when a\n"
               "                        sync file is given or set. Not while the window is\n"
               "                        open\n"
               "  --data-dir DIR        the folder of the data files\n"
               "  --notify [DATE]       the texts of DATE (default: today) as one desktop\n"
               "                        notification, whose \"Open Quillday\" opens the\n"
               "                        window; nothing is sent when none falls on DATE\n"
               "  --daily HH:MM|off|status\n"
               "                        send that notification each day at HH:MM, also\n"
               "                        after a suspend (a systemd user timer), stop it,\n"
               "                        or tell when it runs next\n"
               "  -h, --help            this text\n"
               "  -v, --version         the version\n"
               "\n"
               "DATE is yyyy-MM-dd, the date as the window shows it (%1), today,\n"
               "tomorrow, yesterday, +N or -N (days from today), or a weekday name,\n"
               "English or the locale's (the next such day, today not counted).\n"
               "A TEXT that begins with - follows --.\n"
               "The messages are in QDMFile.Txt in the data folder: the one --data-dir\n"
               "names, else $QUILLDAY_DATA_DIR, else DataFolder in\n"
               "~/.config/quillday/quillday.conf, else ~/.local/share/Quillday.\n"
               "\n"
               "Exit status: 0 done; 1 the message file cannot be read, a message in it\n"
               "is in error, the output cannot be written, a merge cannot be done, the\n"
               "notification cannot be sent, an event cannot be imported, no message\n"
               "holds the TEXT of --find, the message of --add cannot be added\n"
               "(nothing was written), or a sync cannot be done or left an event out\n"
               "of the message file; 2 the command line is wrong.\n")
        .arg(forms.dateText(QDate(2025, 12, 31)), nothing);
}

// Whether text holds lower, which is ASCII in lower case, in any ASCII
// letter case. The first letter is found by memchr() in either case: most
// texts hold neither.
bool holdsInAnyCase(QByteArrayView text, QByteArrayView lower)
{
    const qsizetype n = lower.size();
    // An empty text is held by every text; the search below needs a first letter.
    if (n == 0)
        return true;
    auto asciiLower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    const char first = lower[0];
    // For a first character without case, such as a digit, this equals first, and the second
    // memchr() below is left out.
    const char firstUpper = first >= 'a' && first <= 'z' ? char(first - 32) : first;
    const char *p = text.data();
    // For a text of 10 bytes and a lower of 3 this is offset 7. With the search ending there,
    // at[i] stays inside the text for every i below n.
    const char *const lastStart = text.data() + text.size() - n; // the last place a match may start
    while (p <= lastStart) {
        const auto *small = static_cast<const char *>(std::memchr(p, first, size_t(lastStart - p + 1)));
        // The capital is searched for only in front of the small letter found, so a capital that
        // turns up is the earlier of the two, and no part of the text behind the small letter is
        // read for it.
        const char *searchEnd = small ? small : lastStart + 1;
        const auto *capital = firstUpper == first ? nullptr
                                                  : static_cast<const char *>(std::memchr(p, firstUpper, size_t(searchEnd - p)));
        const char *at = capital ? capital : small;
        if (!at)
            return false;
        // The first letter has matched already, in one case or the other.
        qsizetype i = 1;
        while (i < n && asciiLower(at[i]) == lower[i])
            ++i;
        if (i == n)
            return true;
        // Goes on one byte after the failed start, not after the mismatch, as matches may overlap:
        // "aab" in "aaab" fails at offset 0 and is found at offset 1.
        p = at + 1;
    }
    return false;
}

// One run of one command. The object keeps references to the context and its two streams, so these
// must outlive it, and m_dataDir is empty until the call operator has set it: the methods below
// count on being called from there.
class Run {
public:
    // Both stream pointers of the context must be set, since they are dereferenced here.
    explicit Run(const ShellContext &ctx) : m_ctx(ctx), m_out(*ctx.out), m_err(*ctx.err) {}

    // Settles what is common to the commands, then calls the method for this one. A usage error
    // ends the run before the folder is even looked at. The methods return their exit status or
    // throw QuilldayError, which becomes one line on standard error and DataError; other
    // exceptions pass through.
    int operator()(const ShellRequest &request)
    {
        if (!request.usageError.isEmpty())
            return usageError(request.usageError);
        // --data-dir wins over what the environment and the settings say.
        m_dataDir = request.dataDir ? QDir(*request.dataDir).absolutePath() : m_ctx.dataDir;
        try {
            switch (request.command) {
            case ShellCommand::Help: m_out << helpText(m_ctx.forms, nothingOnTheDay(m_ctx.locale)); return Done;
            case ShellCommand::Version: m_out << "Quillday " << Version << "\n"; return Done;
            case ShellCommand::List: return list(request.date.value_or(m_ctx.today), request.format);
            case ShellCommand::Upcoming:
                return upcoming(request.date.value_or(m_ctx.today), request.days, request.format, request.allDays);
            case ShellCommand::Find: return find(request.text);
            case ShellCommand::Add: return add(request.add, request.text, request.syncFile);
            case ShellCommand::ExportIcs:
                // Far enough back for the calendars that read it, which
                // spend time and room on every occurrence from the start.
                return exportIcs(request.file, request.date.value_or(QDate(std::max(1, m_ctx.today.year() - 1), 1, 1)));
            case ShellCommand::ImportIcs: return importIcs(request.file, request.dryRun, request.syncFile);
            case ShellCommand::Pull: return pull(request.syncFile);
            case ShellCommand::Autostart:
                // The autostart, notify and daily callbacks come from the program and may be
                // unset; each is tested before its call.
                if (!m_ctx.autostart)
                    return notAvailable("--autostart");
                return m_ctx.autostart(request.rest, m_out, m_err);
            case ShellCommand::Merge: return merge(request.file, request.into, request.syncFile);
            case ShellCommand::Notify:
                if (!m_ctx.notify)
                    return notAvailable("--notify");
                // The second argument tells whether the folder came from --data-dir. If so, the
                // window that the notification opens needs the same option to show the same
                // messages.
                return notify(request.date.value_or(m_ctx.today), request.dataDir.has_value());
            case ShellCommand::Daily:
                if (!m_ctx.daily)
                    return notAvailable("--daily");
                return m_ctx.daily(request.rest, m_out, m_err);
            }
        } catch (const QuilldayError &e) {
            m_err << "quillday: " << e.text() << "\n";
            return DataError;
        }
        // Each case above returns, so this is reached only for a command value that has no case.
        return UsageError;
    }

private:
    // Prints the cause and returns the status, so that a method can end with "return
    // usageError(...)". Unlike a throw, this gives 2 and not 1.
    int usageError(const QString &cause)
    {
        m_err << "quillday: " << cause << "\n"
              << "Try 'quillday --help' for more information.\n";
        return UsageError;
    }

    // Ends in DataError, not UsageError: the command line was right, but the program gave no
    // callback for it.
    int notAvailable(const char *command)
    {
        m_err << "quillday: " << command << " is not available in this build\n";
        return DataError;
    }

    // The path of the message file, and the place where a missing data folder becomes an error.
    // Because the reason is thrown here and not at the start, --help and --version work without a
    // folder, and a folder given by --data-dir makes an earlier dataDirError irrelevant.
    QString messagePath() const
    {
        if (m_dataDir.isEmpty())
            throw m_ctx.dataDirError.isEmpty() ? noDataDirError() : QuilldayError(m_ctx.dataDirError);
        return QDir(m_dataDir).filePath(MessFileName);
    }

    // Read only: a missing file is an error here, never created.
    RawLines readMessages() { return RawLines::fromFileBytes(readFileBytes(messagePath())); }

    // A record in error stops the listing where the window stops it; what
    // came before stays printed.
    int reportStop(const std::optional<QString> &error, int errorRaw) const
    {
        // The caller has checked that error holds a text; it is dereferenced unchecked.
        reportLine(errorRaw, *error);
        return DataError;
    }

    // A record whose further fields do not read is listed as its kind and
    // parameter alone; the listing goes on, and the command ends in error.
    int reportProblems(const std::vector<RecordProblem> &problems) const
    {
        // Unlike reportStop(), this may be called with nothing to tell, and then gives Done. The
        // callers run it before they look at ev.error, so the problems are printed before the
        // record that stopped the evaluation.
        for (const RecordProblem &p : problems)
            reportLine(p.raw, p.text);
        return problems.empty() ? Done : DataError;
    }

    void reportLine(int raw, const QString &text) const
    {
        // The error quotes the record's own text.
        const QString cause = m_ctx.errIsTerminal ? withoutControls(text) : text;
        m_err << "quillday: " << QDir::toNativeSeparators(messagePath()) << ':' << raw + 1 << ": " << cause << "\n";
    }

    // A message's text as printed: a terminal would act on the control
    // characters it may hold; a pipe or a file gets the text as it is.
    QString shown(const QString &text) const { return m_ctx.outIsTerminal ? withoutControls(text) : text; }

    // The day's own texts, then its notices of later dates.
    void printDay(const QStringList &matches, const std::vector<Notice> &notices, const char *indent)
    {
        // Takes the output stream as it is: callers flush it before they report on standard error.
        for (const QString &text : matches)
            m_out << indent << shown(text) << '\n';
        for (const Notice &notice : notices)
            m_out << indent << shown(noticeLine(notice)) << '\n';
    }

    // The rule of a record as its display line shows it, the text left out.
    QString ruleShown(const RawLines &lines, int raw) const
    {
        const RecordView record = viewRecord(lines.bytes(raw));
        Rule rule;
        // A record that readRule() does not take has no rule to show, and its field stays empty.
        if (!readRule(record, m_ctx.forms, rule))
            return QString();
        QString line = displayLine(rule, QByteArrayView(), m_ctx.forms);
        // "[D]  > " without its " > " and the blank of the empty parameter.
        while (line.endsWith(QChar(u' ')))
            line.chop(1);
        // One ">" goes, the one that displayLine() puts before the text. A ">" that ends the rule
        // itself stays, which is why this is no loop.
        if (line.endsWith(QChar(u'>')))
            line.chop(1);
        while (line.endsWith(QChar(u' ')))
            line.chop(1);
        return shown(line);
    }

    // Builds the entry for one day of the JSON or tab-separated output. matches and raws run in
    // parallel: raws[i] is the record that gave matches[i], so both must have the same length and
    // order. Control characters are taken out for a terminal, as in the plain listing.
    AgendaDay agendaDay(QDate date, const QStringList &matches, const std::vector<int> &raws,
                        const std::vector<Notice> &notices, const RawLines &lines) const
    {
        AgendaDay day{date, m_ctx.forms.longDayName(DateForms::weekdayOf(date)), {}};
        // The day's own messages carry 0 as the days left, the field in which a notice has its
        // daysLeft, and a line number counted from 1.
        for (qsizetype i = 0; i < matches.size(); ++i)
            day.messages.push_back({shown(matches[i]), ruleShown(lines, raws[size_t(i)]), raws[size_t(i)] + 1, 0});
        // Notices follow the day's own messages, the order that printDay() uses too.
        for (const Notice &n : notices)
            day.messages.push_back({shown(n.text), ruleShown(lines, n.raw), n.raw + 1, n.daysLeft});
        return day;
    }

    void printAgenda(const std::vector<AgendaDay> &days, OutputFormat format)
    {
        // The JSON comes as UTF-8 bytes and m_out is a text stream, so it is decoded before it
        // goes in.
        if (format == OutputFormat::Json)
            m_out << QString::fromUtf8(agendaJson(days));
        else
            m_out << agendaTsv(days);
    }

    // Lists one date. Both ways through print what was found, flush, and only then report the
    // records in error, so that a stop in the middle of the file does not cost the messages before
    // it. The exit status is DataError if there was a problem or a stop.
    int list(QDate date, OutputFormat format)
    {
        if (format != OutputFormat::Text) {
            // The structured formats show the rule and line number of each message, so the lines
            // are kept for agendaDay() to look up again by their raw index.
            const RawLines lines = readMessages();
            const Evaluation ev = evaluate(lines, date, m_ctx.forms, Listing::None);
            printAgenda({agendaDay(date, ev.matches, ev.matchRaws, ev.notices, lines)}, format);
            // Without the flush, the buffered listing could appear after the errors when both
            // streams go to the same terminal.
            m_out.flush();
            const int problems = reportProblems(ev.problems);
            return ev.error ? reportStop(ev.error, ev.errorRaw) : problems;
        }
        // One date needs no line kept: the file is read block by block.
        const Evaluation ev = evaluateFile(messagePath(), date, m_ctx.forms);
        printDay(ev.matches, ev.notices, "");
        m_out.flush();
        const int problems = reportProblems(ev.problems);
        return ev.error ? reportStop(ev.error, ev.errorRaw) : problems;
    }

    // The texts of the date as --list prints them, as one notification.
    // Nothing falls on it: nothing is sent, and no session bus is needed.
    int notify(QDate date, bool folderGiven)
    {
        // Evaluates the file as the plain form of list() does, but collects the texts instead of
        // printing them. A record in error is reported and still does not hold back the texts
        // found before it.
        const Evaluation ev = evaluateFile(messagePath(), date, m_ctx.forms);
        // Said before the notification goes: the wait for the user that
        // follows it may last hours.
        const int problems = reportProblems(ev.problems);
        const int stopped = ev.error ? reportStop(ev.error, ev.errorRaw) : problems;
        // The report must be out before m_ctx.notify() is called, since that call may return much
        // later.
        m_err.flush();
        QStringList texts = ev.matches;
        for (const Notice &notice : ev.notices)
            texts << noticeLine(notice);
        // With no text to send, the status still tells whether the file was read without errors.
        if (texts.isEmpty())
            return stopped;
        // The window opens on the folder the messages came from.
        const QStringList window = folderGiven ? QStringList{QStringLiteral("--data-dir"), m_dataDir} : QStringList();
        // A failed evaluation is not covered up by a notification that went well: statuses 1 and 0
        // give 1.
        return std::max(stopped, m_ctx.notify(texts, date, m_ctx.today, window, m_err));
    }

    // Prints the days from the given date on, from one reading of the file. The plain form is
    // written day by day inside the loop; the other formats are collected in agenda and written
    // after it, since they make one document with one opening.
    int upcoming(QDate from, int days, OutputFormat format, bool allDays)
    {
        const RawLines lines = readMessages();
        const DaysEvaluation ev = evaluateDays(lines, from, days, m_ctx.forms);
        std::vector<AgendaDay> agenda;
        for (const EvaluatedDay &day : ev.days) {
            const bool nothing = day.matches.isEmpty() && day.notices.empty();
            // Applies to each format: without --all-days, a day with neither messages nor notices
            // is missing from the JSON too.
            if (nothing && !allDays)
                continue;
            if (format != OutputFormat::Text) {
                agenda.push_back(agendaDay(day.date, day.matches, day.matchRaws, day.notices, lines));
                continue;
            }
            m_out << day.date.toString(Qt::ISODate) << ' ' << m_ctx.forms.longDayName(DateForms::weekdayOf(day.date))
                  << '\n';
            // Reached for an empty day only with --all-days; printDay() then adds nothing below
            // the mark.
            if (nothing)
                m_out << "  " << nothingOnTheDay(m_ctx.locale) << '\n';
            printDay(day.matches, day.notices, "  ");
        }
        if (format != OutputFormat::Text)
            printAgenda(agenda, format);
        m_out.flush();
        const int problems = reportProblems(ev.problems);
        // The days printed above hold what was evaluated before the stop, and the status tells
        // that this may not be everything.
        return ev.error ? reportStop(ev.error, ev.errorRaw) : problems;
    }

    // Each message whose text holds the text looked for, in the locale's
    // letter case, with the next date from today on which it falls. A record
    // in error stops the search where the window stops its list.
    int find(const QString &lookedFor)
    {
        const QLocale &locale = m_ctx.locale;
        // The text looked for is lowered once; each message's text is then compared in lower case
        // as well.
        const QString folded = locale.toLower(lookedFor);
        // An ASCII text is looked for in the file's bytes: no other letter of
        // its character set lowers to an ASCII one, but in Turkish and
        // Azerbaijani, where I lowers to a dotless i.
        const bool dotlessI = locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
        // Decided on the lowered text, not on the typed one, as it is the lowered one that is
        // compared. With one character outside ASCII, each message text has to be decoded and
        // lowered by the locale instead.
        const bool asciiOnly = !dotlessI && std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() < 0x80; });
        const QByteArray asciiFolded = asciiOnly ? folded.toLatin1() : QByteArray();
        int found = 0;
        std::optional<std::pair<int, QString>> error;
        Rule rule;
        // The file is read block by block, as for --list: no line is kept.
        forEachLineOfFile(messagePath(), [&](int i, QByteArrayView line) {
            try {
                // A line that readRule() does not take is passed over. The value returned from
                // here tells the reader whether to go on: true for the next line, false to end the
                // reading.
                if (!readRule(viewRecord(line), m_ctx.forms, rule))
                    return true;
            } catch (const QuilldayError &e) {
                // Only noted here and reported after the loop, so that the matches printed so far
                // can be flushed first.
                error.emplace(i, e.text());
                return false;
            }
            if (asciiOnly ? !holdsInAnyCase(rule.text, asciiFolded) : !locale.toLower(decodeLine(rule.text)).contains(folded))
                return true;
            ++found;
            // The line number counts from 1 while i counts from 0. The display line is built from
            // the rule already read, with its own text.
            m_out << i + 1 << ": " << shown(displayLine(rule, rule.text, m_ctx.forms));
            // No date from today on means that the rule has run out, for example a single date in
            // the past.
            if (const std::optional<QDate> next = firstDateFrom(rule, m_ctx.today, m_ctx.forms))
                m_out << " (next: " << next->toString(Qt::ISODate) << ' '
                      << m_ctx.forms.longDayName(DateForms::weekdayOf(*next)) << ")\n";
            else
                m_out << " (never again)\n";
            return true;
        });
        // An error outweighs matches: the search did not reach the end of the file, so the status
        // is DataError even when something was found.
        if (error) {
            m_out.flush();
            reportLine(error->first, error->second);
            return DataError;
        }
        m_out.flush();
        if (found)
            return Done;
        // Finding nothing gives status 1, so a script can test for it; the note itself goes to
        // standard error and leaves the output empty.
        m_err << "quillday: no message holds \"" << (m_ctx.errIsTerminal ? withoutControls(lookedFor) : lookedFor) << "\"\n";
        return DataError;
    }

    // The record the dialog writes for the same choices, appended as its OK
    // appends it, with its refusals.
    int add(const AddChoice &choice, const QString &text, const std::optional<QString> &syncFile)
    {
        // A sync file that cannot be had is told before anything is added.
        const QString mirror = syncFileOf(syncFile);
        // Both checks on the text come before recordFor(), so an empty or unstorable text ends the
        // command with the file untouched.
        if (text.isEmpty())
            throw QuilldayError(QStringLiteral("Please enter a message: the TEXT is empty. Nothing was added"));
        if (const std::optional<QString> why = whyUnstorable(text, FieldUse::Field))
            throw QuilldayError(*why + QStringLiteral(". The message was not saved: please change it"));
        DialogChoices choices = choice.choices;
        // The choices from the command line come without the text, which is put into a copy, as
        // the request is const.
        choices.text = text;
        const QString record = recordFor(choices, m_ctx.forms, choice.extras);
        const QString path = messagePath();
        try {
            appendMessage(path, record);
        } catch (const QuilldayError &e) {
            // Thrown again with the promise that nothing was added. This holds because the append
            // is the only step inside the try.
            throw QuilldayError(e.text() + QStringLiteral(". Nothing was added"));
        }
        // Where displayLine() gives nothing for the record, the record itself is shown.
        m_out << shown(displayLine(QStringView(record), m_ctx.forms).value_or(record)) << '\n';
        if (mirror.isEmpty())
            return Done;
        // Adds go on while the window is open, which then syncs them as it
        // follows the message file.
        DataFolderLock lock(m_dataDir);
        // The message is in the file by now, so a running window is no failure here, unlike in
        // pull() and importIcs(): the command says who does the sync and ends with Done.
        if (lock.take() == InstanceLock::HeldByAnother) {
            m_out.flush();
            m_err << "quillday: Quillday is running on " << shown(QDir::toNativeSeparators(m_dataDir))
                  << ": its window keeps the sync file\n";
            return Done;
        }
        // The lock taken above lives until this returns, which sync() relies on.
        return sync(mirror);
    }

    // Writes the calendar to a file, or for "-" to standard output. A target that
    // whyNotAnExportTarget() refuses is a usage error and is told before the messages are read.
    int exportIcs(const QString &file, QDate from)
    {
        const bool toStandardOutput = file == QLatin1StringView("-");
        // An export written over a data file, or beside them, could lose one.
        if (!toStandardOutput && !m_dataDir.isEmpty()) {
            // With no data folder this check is left out; readMessages() below then throws for the
            // missing folder.
            if (const std::optional<QString> why = whyNotAnExportTarget(file, m_dataDir))
                return usageError(QStringLiteral("--export-ics: ") + *why);
        }
        const RawLines lines = readMessages();
        // The method has the same name as the function and would hide it, hence the namespace.
        const IcsCalendar cal = qd::exportIcs(lines, m_ctx.forms, m_ctx.now, from);
        m_out.flush(); // /dev/stdout may be the same as m_out
        if (toStandardOutput) {
            // The bytes go to the device directly, past the encoding of the text stream. The flush
            // above must therefore come first, or buffered text would land behind them.
            if (QIODevice *device = m_out.device()) {
                // Null for a device that is no file; then the count returned by write() is the
                // only test.
                auto *file = qobject_cast<QFileDevice *>(device);
                // A file device may take the whole count into its buffer and fail later, so the
                // flush belongs to the test.
                if (device->write(cal.bytes) != cal.bytes.size() || (file && !file->flush()))
                    throw QuilldayError(QStringLiteral("Could not write to standard output: %1").arg(device->errorString()));
            } else {
                // A text stream that writes into a string has no device, and gets the calendar as
                // text.
                m_out << QString::fromUtf8(cal.bytes);
            }
        } else {
            writeExport(file, cal.bytes);
        }
        // Messages that could not be exported are mentioned, but the export counts as done.
        if (!cal.leftOut.empty())
            m_err << "quillday: " << leftOutNote(cal, int(lines.size())) << "\n";
        return Done;
    }

    // The copy and the file it goes into: the one its name belongs to, beside
    // it, or the one --into names.
    int merge(const QString &file, const QString &into, const std::optional<QString> &syncFile)
    {
        // Both paths are made absolute before names and folders are taken from them, so a relative
        // FILE works from any working directory.
        const QString copy = QFileInfo(file).absoluteFilePath();
        const QStringList mergeable{MessFileName, SchFileName};
        QString target;
        if (!into.isEmpty()) {
            // --into wins over what the name of the copy says. Its file name must still be one of
            // the two, since the limit below depends on it.
            target = QFileInfo(into).absoluteFilePath();
            if (!mergeable.contains(QFileInfo(target).fileName()))
                return usageError(QStringLiteral("--into: %1 is neither a message file (%2) nor a scheme file (%3)")
                                      .arg(shown(into), MessFileName, SchFileName));
        } else if (const std::optional<ConflictCopy> found = conflictCopyOf(copy, mergeable)) {
            // The name of the copy alone decides here, for example a message file that a sync tool
            // has renamed leads back to the message file beside it.
            target = found->target;
        } else {
            return usageError(QStringLiteral("--merge: %1 is not named as a sync tool names a conflict copy of %2 or %3; "
                                             "name the file to merge into with --into")
                                  .arg(shown(file), MessFileName, SchFileName));
        }
        // A window on that folder holds the file as it read it, and would
        // not know of the lines added: the two must not meet.
        DataFolderLock lock(QFileInfo(target).absolutePath());
        // The lock is on the folder of the target, which need not be the data folder of this
        // command. It is taken before the copy or the target is touched, so a refusal leaves both
        // as they were.
        if (lock.take() == InstanceLock::HeldByAnother) {
            const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
            m_err << "quillday: --merge: Quillday is running on " << (m_ctx.errIsTerminal ? withoutControls(folder) : folder)
                  << " and holds " << QFileInfo(target).fileName() << "; quit it, then merge again\n";
            return DataError;
        }
        // MaxMessages is the limit for a message file; a scheme file gets -1 in its place.
        const qsizetype most = QFileInfo(target).fileName() == MessFileName ? MaxMessages : -1;
        const MergeResult r = mergeConflictCopy(copy, target, most);
        // The result names the place where the copy is now, as its old name no longer holds.
        m_out << "Added " << r.added << (r.added == 1 ? " line to " : " lines to ")
              << shown(QDir::toNativeSeparators(r.target)) << "; the copy is now "
              << shown(QDir::toNativeSeparators(r.copyNowAt)) << '\n';
        // The message file of the data folder changed: its sync file follows.
        if (r.added > 0 && !m_dataDir.isEmpty() && QFileInfo(r.target).absoluteFilePath() == QFileInfo(messagePath()).absoluteFilePath())
            return syncAfterChange(syncFile);
        // A merge that added nothing, or that went into another file than this data folder's
        // message file, leaves the sync file alone. In the case above, the lock on the target's
        // folder is the lock on the data folder, so the sync runs under it.
        return Done;
    }

    // Adds a record for each event that one of the rules expresses, in one
    // write of the message file through the save routine, or none.
    int importIcs(const QString &file, bool dryRun, const std::optional<QString> &syncFile)
    {
        // A sync file that cannot be had is told before anything is imported.
        const QString mirror = dryRun ? QString() : syncFileOf(syncFile);
        const bool fromStandardInput = file == QLatin1StringView("-");
        // Used as the prefix of messages, so that an error or a refused event is told with where
        // it came from.
        const QString source = fromStandardInput ? QStringLiteral("standard input") : QDir::toNativeSeparators(file);
        QByteArray ics;
        if (fromStandardInput) {
            QFile in;
            if (!in.open(stdin, QIODevice::ReadOnly))
                throw QuilldayError(QStringLiteral("Could not read standard input: %1").arg(in.errorString()));
            // The input is read whole and parsed before the lock is asked for, so a file that is
            // no calendar ends the command with nothing created or changed.
            ics = in.readAll();
        } else {
            ics = readFileBytes(file);
        }
        IcsImport imported;
        try {
            imported = qd::importIcs(ics, m_ctx.forms);
        } catch (const QuilldayError &e) {
            throw QuilldayError(source + QStringLiteral(": ") + e.text());
        }

        // The window writes its own list at every change and at its quit:
        // the file is changed only while no window can run on the folder.
        const QString path = messagePath();
        // Declared outside the block below, so that the lock lasts through the save and the sync
        // at the end.
        DataFolderLock lock(m_dataDir);
        // A dry run writes nothing: it creates no folder and takes no lock, so it works while the
        // window is open.
        if (!dryRun) {
            // On a first import the data folder may not exist yet; it is made before the lock on
            // it is taken.
            QDir().mkpath(m_dataDir);
            if (lock.take() == InstanceLock::HeldByAnother)
                throw QuilldayError(QStringLiteral("Quillday is running on %1; quit it, then import again. Nothing "
                                                   "was imported")
                                        .arg(QDir::toNativeSeparators(m_dataDir)));
        }
        // What was read is what is replaced: a file another machine changed
        // meanwhile (a shared folder) is not.
        const FileStamp stamp = currentStamp(path);
        // The lines come from the bytes in the stamp and not from a second reading. Otherwise the
        // stamp that is later compared could belong to another state of the file than the lines
        // do. A message file that does not exist counts as empty.
        const RawLines existing = stamp.exists ? RawLines::fromFileBytes(stamp.bytes) : RawLines();

        // An event whose record the file holds already (as often as the
        // events give it) is not added again: importing twice adds nothing.
        QHash<QByteArray, int> held;
        // Counts equal lines and does not just note them. With a record once in the file and twice
        // in the calendar, the first event uses up the count and the second is added.
        for (qsizetype i = 0; i < existing.size(); ++i)
            ++held[existing.bytes(i).toByteArray()];
        QStringList added;
        int alreadyThere = 0;
        for (const ImportedEvent &e : imported.records) {
            // Compared as the bytes the file would hold, hence encodeText(). A record not seen
            // before gets an entry with 0 here and so counts as new.
            int &copies = held[encodeText(e.record)];
            if (copies > 0) {
                --copies;
                ++alreadyThere;
            } else {
                added << e.record;
            }
        }
        // Checked for the whole import before the write, so a calendar that does not fit adds no
        // message at all. A dry run checks it as well and gives the same error.
        if (existing.size() + added.size() > MaxMessages)
            throw QuilldayError(QStringLiteral("The message file would hold %1 messages, more than the %2 it can "
                                               "hold. Nothing was imported")
                                    .arg(existing.size() + added.size())
                                    .arg(MaxMessages));
        // With nothing new the file is not written, and its contents stay exactly as they are.
        if (!dryRun && !added.isEmpty()) {
            // The lines present come first, in their order, and the new ones follow in the order
            // of the calendar.
            RawLines next(existing.toStringList() + added);
            // What followed a Ctrl-Z in the file is never listed, but stays.
            next.keepTailOf(existing);
            // The stamp is passed along so that the save can compare the file on disk with what
            // was read above.
            saveMessageFile(path, next, -1, &stamp);
        }

        const QString where = QDir::toNativeSeparators(path);
        if (!added.isEmpty()) {
            m_out << (dryRun ? "Would add " : "Added ") << added.size() << (added.size() == 1 ? " message" : " messages")
                  << " to " << where << ":\n";
            // The list shows only the records added; those held already are given as a number
            // below.
            for (const QString &record : added)
                m_out << "  " << shown(displayLine(QStringView(record), m_ctx.forms).value_or(record)) << '\n';
        } else {
            m_out << (dryRun ? "Would add nothing to " : "Added nothing to ") << where << "\n";
        }
        if (alreadyThere)
            m_out << alreadyThere << (alreadyThere == 1 ? " event is" : " events are")
                  << " in the message file already: not added again\n";
        m_out.flush();
        // Refused events do not stop the import: the others are saved by now, and each refusal is
        // told with its line, as in "source:12".
        for (const RefusedEvent &r : imported.refused) {
            const QString text = eventProblem(source + QLatin1Char(':') + QString::number(r.line), r.summary, r.reason);
            m_err << "quillday: " << (m_ctx.errIsTerminal ? withoutControls(text) : text) << '\n';
        }
        // Syncs only after a change. In a dry run mirror is empty, so no sync can start from here,
        // and refused events do not hold it back.
        const int synced = mirror.isEmpty() || added.isEmpty() ? Done : sync(mirror);
        if (imported.refused.empty())
            return synced;
        // The events held already are among the records, so this is the number of events in the
        // calendar, not of those added.
        const size_t events = imported.records.size() + imported.refused.size();
        m_err << "quillday: " << imported.refused.size() << " of " << events << (events == 1 ? " event" : " events")
              << " cannot be imported, for the reasons above\n";
        // One refused event is enough for this status, whatever the sync returned.
        return DataError;
    }

    // The sync file given on the command line, else the settings' SyncFile;
    // empty for none. Throws QuilldayError when the settings name none that
    // can be used, or it is one of the data files.
    QString syncFileOf(const std::optional<QString> &given)
    {
        // An error in the settings matters only when they are needed: a file given on the command
        // line passes it by.
        if (!given && !m_ctx.syncFileError.isEmpty())
            throw QuilldayError(m_ctx.syncFileError);
        const QString file = given ? *given : m_ctx.syncFile;
        // An empty name means no sync and is returned unchecked; this holds for an empty
        // --sync-file too, which thereby switches off the one in the settings for this command.
        return file.isEmpty() ? file : checkedSyncFile(file, m_dataDir);
    }

    // A shell command changed the message file: the sync file follows, under
    // the lock the command holds.
    int syncAfterChange(const std::optional<QString> &given)
    {
        // The caller holds the lock on the data folder already; this takes none.
        const QString file = syncFileOf(given);
        return file.isEmpty() ? Done : sync(file);
    }

    // Syncs without another change before it. For this command a sync file is required, so its
    // absence is a usage error, while add(), merge() and importIcs() just go without one.
    int pull(const std::optional<QString> &given)
    {
        const QString file = syncFileOf(given);
        if (file.isEmpty())
            return usageError(QStringLiteral("--pull needs the sync file: --sync-file FILE, or SyncFile in %1")
                                  .arg(QDir::toNativeSeparators(settingsFilePath())));
        // Throws when there is no data folder, before mkpath() is called with an empty name.
        const QString path = messagePath();
        QDir().mkpath(m_dataDir);
        DataFolderLock lock(m_dataDir);
        // Thrown and not passed over as in add(): the sync is all that was asked for here, so the
        // command has failed.
        if (lock.take() == InstanceLock::HeldByAnother)
            throw QuilldayError(QStringLiteral("Quillday is running on %1; its window keeps the sync file. Nothing "
                                               "was changed")
                                    .arg(QDir::toNativeSeparators(m_dataDir)));
        return sync(file);
    }

    // One sync, told: what came into the message file on standard output,
    // what stayed out of it on standard error (then the exit code is 1).
    int sync(const QString &file)
    {
        // Expects the lock on the data folder to be held by the caller: pull(), add(), importIcs()
        // and merge() each take it and keep it until this returns.
        const QString path = messagePath();
        SyncOutcome o;
        try {
            o = syncMirror(path, file, m_ctx.forms, m_ctx.now);
        } catch (const FileChangedElsewhere &e) {
            // Turned into a QuilldayError, the type that the call operator prints, with the advice
            // to run the command again.
            throw QuilldayError(QStringLiteral("%1 changed while Quillday synced it; nothing of it is lost: sync "
                                               "again")
                                    .arg(QDir::toNativeSeparators(e.path())));
        }
        const QString where = QDir::toNativeSeparators(path);
        const QString mirror = QDir::toNativeSeparators(file);
        // Prints records as add() and importIcs() do, falling back to the record itself where it
        // has no display line.
        auto listed = [this](const QStringList &records) {
            for (const QString &record : records)
                m_out << "  " << shown(displayLine(QStringView(record), m_ctx.forms).value_or(record)) << '\n';
        };
        auto messages = [](qsizetype n) { return n == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(n); };
        // The parts below appear only when they have something to tell; the line with the number
        // of events at the end is printed after every sync.
        if (!o.added.isEmpty()) {
            m_out << "Added " << messages(o.added.size()) << " from " << shown(mirror) << " to " << shown(where) << ":\n";
            listed(o.added);
        }
        if (!o.changed.isEmpty()) {
            m_out << "Changed " << messages(o.changed.size()) << " as " << shown(mirror) << " has them:\n";
            listed(o.changed);
        }
        if (!o.removed.isEmpty()) {
            m_out << "Removed " << messages(o.removed.size()) << " deleted in the calendar; "
                  << (o.removed.size() == 1 ? "its line is" : "their lines are") << " kept in "
                  << shown(QDir::toNativeSeparators(o.removedFile)) << ":\n";
            listed(o.removed);
        }
        // Told only when there is a file to name, since the sentence sends the user there. With
        // one conflict it reads "1 message changed on both sides keeps", with two "2 messages
        // changed on both sides keep".
        if (o.conflicts > 0 && !o.conflictCopy.isEmpty())
            m_out << messages(o.conflicts) << " changed on both sides keep" << (o.conflicts == 1 ? "s" : "")
                  << " the message file's version; the calendar's is in "
                  << shown(QDir::toNativeSeparators(o.conflictCopy)) << ", which quillday --merge adds\n";
        if (o.syncFileWasEmpty)
            m_out << shown(mirror) << " held no event: nothing was deleted\n";
        // "as before" is added when the sync had no need to write the sync file.
        m_out << shown(mirror) << " holds " << o.events << (o.events == 1 ? " event" : " events")
              << (o.syncFileWritten ? "" : ", as before") << '\n';
        m_out.flush();
        // Problems come after the flushed report, as they tell what the sync left out, not that it
        // failed. One of them is enough for DataError.
        for (const SyncOutcome::Problem &p : o.problems) {
            const QString text = eventProblem(p.where, p.summary, p.reason);
            m_err << "quillday: " << (m_ctx.errIsTerminal ? withoutControls(text) : text) << '\n';
        }
        return o.problems.empty() ? Done : DataError;
    }

    // The note for exportIcs() about messages without an event. total is the number of lines in
    // the message file.
    static QString leftOutNote(const IcsCalendar &cal, int total)
    {
        QStringList numbers;
        // At most 10 line numbers are named: for 12 messages left out, the note gives the first 10
        // and then "...".
        const size_t named = std::min<size_t>(cal.leftOut.size(), 10);
        for (size_t i = 0; i < named; ++i)
            numbers << QString::number(cal.leftOut[i] + 1);
        if (named < cal.leftOut.size())
            numbers << QStringLiteral("...");
        // The three arg() calls run one after the other, which works because the values put in are
        // numbers, commas and dots, with no percent sign to be taken for a place.
        return QStringLiteral("%1 of %2 messages left out of the export: of unknown kind, in error, or due on no date (line %3)")
            .arg(cal.leftOut.size())
            .arg(total)
            .arg(numbers.join(QStringLiteral(", ")));
    }

    // A reference: the caller's context must not go away or change during the run.
    const ShellContext &m_ctx;
    // Absolute when it comes from --data-dir, else as the context has it; empty when there is
    // none, which messagePath() turns into an error.
    QString m_dataDir;
    QTextStream &m_out;
    QTextStream &m_err;
};

} // namespace

// Parses and runs with a context that the caller has filled, so date, locale, streams and folder
// can be chosen freely. nullopt means that the arguments hold no shell command and the window is
// to open; otherwise the value is the exit status, with both streams flushed.
std::optional<int> runShellCommand(const QStringList &arguments, const ShellContext &ctx)
{
    const std::optional<ShellRequest> request = parseShellArguments(arguments, ctx.forms, ctx.today);
    if (!request)
        return std::nullopt;
    Run run(ctx);
    const int code = run(*request);
    ctx.out->flush();
    ctx.err->flush();
    return code;
}

// The entry for the program itself: it fills the context from the real environment, runs the
// command and checks that the output arrived. Errors about the folder and the sync file are kept
// as texts in the context instead of ending the command here.
std::optional<int> runShellCommand(const QStringList &arguments, const ProgramCommands &commands)
{
    // Nothing more is set up for a start of the window.
    if (!isShellCommandLine(arguments))
        return std::nullopt;
    // Must outlive ctx's use of it, as the context holds pointers to its two streams.
    StandardStreams streams;
    ShellContext ctx;
    try {
        ctx.dataDir = dataDirPath();
    } catch (const QuilldayError &e) {
        ctx.dataDirError = e.text(); // told only to a command that needs the folder
    }
    // Date and time are taken once for the whole command, so the methods work with the same day
    // even if midnight passes meanwhile. today is the local date, while now is in UTC.
    ctx.today = QDate::currentDate();
    ctx.now = QDateTime::currentDateTimeUtc();
    // The forms and the locale come from the same default locale, so the dates read and the texts
    // printed fit together.
    ctx.forms = DateForms::fromLocale(QLocale());
    ctx.locale = QLocale();
    ctx.out = &streams.out();
    ctx.err = &streams.err();
    ctx.outIsTerminal = streams.outIsTerminal();
    ctx.errIsTerminal = streams.errIsTerminal();
    // These may be unset; the call operator of Run tests each before using it.
    ctx.autostart = commands.autostart;
    ctx.notify = commands.notify;
    ctx.daily = commands.daily;
    try {
        // No sync file in the settings becomes an empty name, which syncFileOf() takes as none.
        ctx.syncFile = storedSyncFile().value_or(QString());
    } catch (const QuilldayError &e) {
        ctx.syncFileError = e.text(); // told only to a command that syncs
    }
    // Dereferenced unchecked: this relies on parseShellArguments() giving a request for the
    // arguments that isShellCommandLine() accepted above. The two must agree on what a shell
    // command is.
    int code = *runShellCommand(arguments, ctx);
    // What was printed must have arrived, or the command did not do its work.
    if (const std::optional<QString> failure = streams.finishOutput()) {
        streams.err() << "quillday: Could not write to standard output: " << *failure << "\n";
        streams.err().flush();
        // Raises Done to DataError, while a UsageError keeps its 2.
        code = std::max(code, DataError);
    }
    return code;
}

} // namespace qd
