// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellArgs.h"

#include "Convert.h"

#include <QMap>

#include <algorithm>

namespace qd {

namespace {

constexpr unsigned bit(ShellCommand c) { return 1u << unsigned(c); }
// A setting the window takes as well, and one that goes with every command
// (those to come too).
constexpr unsigned WindowToo = 1u << 31;
constexpr unsigned EveryCommand = ~WindowToo;

// An option of the command line: a command, which decides what runs, or a
// setting, which goes with some commands and may stand before its command
// as well as after it. A setting takes a value (the next argument, or after
// "="), or is a flag, which takes none.
struct Option {
    const char *name;
    bool isCommand;
    ShellCommand command;  // a command's own
    unsigned goesWith;     // a setting's commands, as bits
    const char *valueName; // a setting's value, for a message; null for a flag
};

constexpr Option command(const char *name, ShellCommand c) { return {name, true, c, 0, nullptr}; }
constexpr Option setting(const char *name, unsigned goesWith, const char *valueName)
{
    return {name, false, ShellCommand::Help, goesWith, valueName};
}
constexpr Option flag(const char *name, unsigned goesWith) { return {name, false, ShellCommand::Help, goesWith, nullptr}; }

// Every option of the program. Letter case counts, unlike the slash options;
// an argument that begins with "--" and is not here is a usage error.
const Option Options[] = {
    command("-h", ShellCommand::Help),
    command("--help", ShellCommand::Help),
    command("-v", ShellCommand::Version),
    command("--version", ShellCommand::Version),
    command("--list", ShellCommand::List),
    command("--upcoming", ShellCommand::Upcoming),
    command("--export-ics", ShellCommand::ExportIcs),
    command("--import-ics", ShellCommand::ImportIcs),
    command("--autostart", ShellCommand::Autostart),
    command("--merge", ShellCommand::Merge),
    command("--notify", ShellCommand::Notify),
    command("--daily", ShellCommand::Daily),
    command("--find", ShellCommand::Find),
    command("--add", ShellCommand::Add),
    command("--pull", ShellCommand::Pull),
    setting("--from", bit(ShellCommand::Upcoming) | bit(ShellCommand::ExportIcs) | bit(ShellCommand::Add), "a date"),
    setting("--into", bit(ShellCommand::Merge), "the file to merge into"),
    setting("--data-dir", EveryCommand | WindowToo, "a folder"),
    flag("--dry-run", bit(ShellCommand::ImportIcs)),
    setting("--format", bit(ShellCommand::List) | bit(ShellCommand::Upcoming), "json or tsv"),
    flag("--all-days", bit(ShellCommand::Upcoming)),
    setting("--every", bit(ShellCommand::Add), "N days, weeks, months or years (10d, 2w, 3m, 2y)"),
    setting("--until", bit(ShellCommand::Add), "a date"),
    setting("--nth", bit(ShellCommand::Add), "1, 2, 3, 4 or last"),
    setting("--notice", bit(ShellCommand::Add), "a number of days"),
    setting("--since", bit(ShellCommand::Add), "a year"),
    setting("--sync-file", bit(ShellCommand::Pull) | bit(ShellCommand::ImportIcs) | bit(ShellCommand::Merge) |
                               bit(ShellCommand::Add) | WindowToo,
            "a file"),
};

// The commands a setting goes with, as a message names them.
QString commandNames(unsigned goesWith)
{
    QStringList names;
    for (const Option &o : Options) {
        if (o.isCommand && (goesWith & bit(o.command)) && QLatin1StringView(o.name).startsWith(QLatin1StringView("--")))
            names << QLatin1StringView(o.name);
    }
    return names.join(QLatin1StringView(" or "));
}

struct Found {
    const Option *option;
    QString name;                       // the option's name, without "=value"
    std::optional<QString> inlineValue; // "--list=2025-05-01"
};

// The option an argument names: the exact name, or a long name with
// "=value" after it.
std::optional<Found> optionOf(const QString &argument)
{
    for (const Option &o : Options) {
        const QLatin1StringView name(o.name);
        if (argument == name)
            return Found{&o, name, std::nullopt};
        if (name.startsWith(QLatin1StringView("--")) && argument.size() > name.size() &&
            argument.startsWith(name) && argument[name.size()] == QChar(u'='))
            return Found{&o, name, argument.mid(name.size() + 1)};
    }
    return std::nullopt;
}

// "--word", known or not; "--" alone ends the options after a command.
bool isLongOption(const QString &argument)
{
    return argument.size() > 2 && argument.startsWith(QLatin1StringView("--"));
}

bool isDigit(QChar c) { return c >= QChar(u'0') && c <= QChar(u'9'); }

// "-1" after --upcoming is a wrong number of days, not an option.
bool isNegativeNumber(const QString &argument)
{
    return argument.size() > 1 && argument[0] == QChar(u'-') &&
           std::all_of(argument.begin() + 1, argument.end(), isDigit);
}

std::optional<int> parseDays(const QString &text)
{
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < 1 || value > MaxUpcomingDays)
        return std::nullopt;
    return value;
}

ShellRequest usageError(QString cause)
{
    ShellRequest r;
    r.usageError = std::move(cause);
    return r;
}

// The settings given on the command line, by name, with their values.
class Settings {
public:
    // Takes the setting at arguments[at], and its value; `at` moves past
    // what was taken. Returns the cause of a usage error, or nothing.
    std::optional<QString> take(const Found &found, const QStringList &arguments, qsizetype &at)
    {
        if (m_values.contains(found.name))
            return QStringLiteral("%1 is given twice").arg(found.name);
        if (!found.option->valueName) {
            if (found.inlineValue)
                return QStringLiteral("%1 takes no value").arg(found.name);
            m_values.insert(found.name, QString());
        } else if (found.inlineValue) {
            m_values.insert(found.name, *found.inlineValue);
        } else if (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QLatin1StringView("--"))) {
            m_values.insert(found.name, arguments[++at]);
        } else {
            return QStringLiteral("%1 needs %2").arg(found.name, QLatin1StringView(found.option->valueName));
        }
        m_options.insert(found.name, found.option);
        return std::nullopt;
    }

    // The first setting given that does not go with the command, or nothing.
    std::optional<QString> notFor(const Found &command) const
    {
        for (auto it = m_options.cbegin(); it != m_options.cend(); ++it) {
            if (!((*it)->goesWith & bit(command.option->command)))
                return QStringLiteral("%1 goes with %2, not with %3").arg(it.key(), commandNames((*it)->goesWith), command.name);
        }
        return std::nullopt;
    }

    bool isEmpty() const { return m_values.isEmpty(); }
    // Whether every setting given is one the window takes too.
    bool allForTheWindow() const
    {
        return std::all_of(m_options.cbegin(), m_options.cend(), [](const Option *o) { return o->goesWith & WindowToo; });
    }
    // The first setting given that does not go with the window, or nothing.
    std::optional<QString> firstNotForTheWindow() const
    {
        for (auto it = m_options.cbegin(); it != m_options.cend(); ++it) {
            if (!((*it)->goesWith & WindowToo))
                return it.key();
        }
        return std::nullopt;
    }
    bool has(const char *name) const { return m_values.contains(QLatin1StringView(name)); }
    QString firstName() const { return m_values.firstKey(); }
    const Option &option(const QString &name) const { return *m_options.value(name); }
    std::optional<QString> value(const char *name) const
    {
        const auto it = m_values.constFind(QLatin1StringView(name));
        return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
    }

private:
    QMap<QString, QString> m_values;
    QMap<QString, const Option *> m_options;
};

// The arguments before the command, if any: the window's arguments and the
// settings given there. `at` is the first argument after the command.
struct BeforeCommand {
    Settings settings;
    std::optional<Found> command;
    qsizetype at = 0;
    std::optional<QString> usageError;
};

BeforeCommand scanBeforeCommand(const QStringList &arguments)
{
    BeforeCommand b;
    for (; b.at < arguments.size() && !b.command; ++b.at) {
        std::optional<Found> option = optionOf(arguments[b.at]);
        if (option && option->option->isCommand) {
            b.command = std::move(option);
        } else if (option) {
            if ((b.usageError = b.settings.take(*option, arguments, b.at)))
                return b;
        } else if (isLongOption(arguments[b.at])) {
            b.usageError = QStringLiteral("unknown option '%1'").arg(arguments[b.at]);
            return b;
        }
    }
    if (const std::optional<QString> dir = b.settings.value("--data-dir"); dir && dir->isEmpty())
        b.usageError = QStringLiteral("--data-dir needs a folder");
    return b;
}

} // namespace

bool isShellCommandLine(const QStringList &arguments)
{
    const BeforeCommand b = scanBeforeCommand(arguments);
    return b.command || b.usageError || !b.settings.allForTheWindow();
}

WindowArguments windowArguments(const QStringList &arguments)
{
    WindowArguments w;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const std::optional<Found> option = optionOf(arguments[at]);
        const bool dataDir = option && option->name == QLatin1StringView("--data-dir");
        if (!dataDir && !(option && option->name == QLatin1StringView("--sync-file"))) {
            w.arguments << arguments[at];
            w.kept << at;
            continue;
        }
        std::optional<QString> &value = dataDir ? w.dataDir : w.syncFile;
        if (option->inlineValue)
            value = *option->inlineValue;
        else if (at + 1 < arguments.size())
            value = arguments[++at];
    }
    return w;
}

std::optional<ShellRequest> parseShellArguments(const QStringList &arguments, const DateForms &forms, QDate today)
{
    // Before the command: the window's arguments, settings of the command to
    // come, and no unknown "--word".
    BeforeCommand before = scanBeforeCommand(arguments);
    if (before.usageError)
        return usageError(*before.usageError);
    Settings &settings = before.settings;
    std::optional<Found> &found = before.command;
    qsizetype at = before.at;
    if (!found) {
        const std::optional<QString> name = settings.firstNotForTheWindow();
        if (!name)
            return std::nullopt;
        return usageError(QStringLiteral("%1 goes with %2").arg(*name, commandNames(settings.option(*name).goesWith)));
    }
    if (const std::optional<QString> error = settings.notFor(*found))
        return usageError(*error);
    // `at` is now the first argument after the command.

    ShellRequest request;
    request.command = found->option->command;
    // Their own commands read what follows them.
    if (request.command == ShellCommand::Autostart || request.command == ShellCommand::Daily) {
        if (found->inlineValue)
            request.rest << *found->inlineValue;
        request.rest += arguments.mid(at);
        return request;
    }

    const QString &name = found->name;
    if (found->inlineValue && (request.command == ShellCommand::Help || request.command == ShellCommand::Version ||
                               request.command == ShellCommand::Pull))
        return usageError(QStringLiteral("%1 takes no value").arg(name));

    QStringList values;
    if (found->inlineValue)
        values << *found->inlineValue;
    bool optionsEnded = false;
    for (; at < arguments.size(); ++at) {
        const QString &a = arguments[at];
        if (!optionsEnded && a == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        // "-3" is a number of days for --upcoming (a wrong one), and a date
        // three days ago for the commands that take a DATE.
        const bool daysGiven = isNegativeNumber(a) &&
                               (request.command == ShellCommand::Upcoming || request.command == ShellCommand::List ||
                                request.command == ShellCommand::Notify || request.command == ShellCommand::Add);
        if (!optionsEnded && a.size() > 1 && a.startsWith(QChar(u'-')) && !daysGiven) {
            const std::optional<Found> option = optionOf(a);
            if (option && !option->option->isCommand && (option->option->goesWith & bit(request.command))) {
                if (const std::optional<QString> error = settings.take(*option, arguments, at))
                    return usageError(*error);
                continue;
            }
            return usageError(QStringLiteral("unknown option '%1' after %2").arg(a, name));
        }
        values << a;
    }

    // --add takes a RULE ("yearly" and a DATE count as two) and a TEXT.
    const bool yearlyApart = request.command == ShellCommand::Add && values.size() == 3 &&
                             values.first().compare(QLatin1StringView("yearly"), Qt::CaseInsensitive) == 0;
    const bool takesNoValue = request.command == ShellCommand::Help || request.command == ShellCommand::Version ||
                              request.command == ShellCommand::Pull;
    const qsizetype allowed = takesNoValue                          ? 0
                              : request.command == ShellCommand::Add ? (yearlyApart ? 3 : 2)
                                                                     : 1;
    if (values.size() > allowed)
        return usageError(QStringLiteral("unexpected argument '%1' after %2").arg(values[allowed], name));

    auto badDate = [&forms](const QString &option, const QString &text) {
        return usageError(QStringLiteral("%1: %2 (write yyyy-MM-dd or %3)")
                              .arg(option, dateError(text), forms.shortDateFormat()));
    };
    switch (request.command) {
    case ShellCommand::Help:
    case ShellCommand::Version:
    case ShellCommand::Autostart:
    case ShellCommand::Daily:
    case ShellCommand::Pull:
        break;
    case ShellCommand::List:
    case ShellCommand::Notify:
        if (!values.isEmpty()) {
            request.date = parseDateArgument(values.first(), today, forms);
            if (!request.date)
                return badDate(name, values.first());
        }
        break;
    case ShellCommand::Upcoming: {
        if (values.isEmpty())
            return usageError(QStringLiteral("--upcoming needs the number of days (1 to %1)").arg(MaxUpcomingDays));
        const std::optional<int> days = parseDays(values.first());
        if (!days)
            return usageError(QStringLiteral("--upcoming: '%1' is not a number of days from 1 to %2")
                                  .arg(values.first())
                                  .arg(MaxUpcomingDays));
        request.days = *days;
        break;
    }
    case ShellCommand::ExportIcs:
        if (values.isEmpty() || values.first().isEmpty())
            return usageError(QStringLiteral("--export-ics needs a file name, or - for standard output"));
        request.file = values.first();
        break;
    case ShellCommand::Merge:
        if (values.isEmpty() || values.first().isEmpty())
            return usageError(QStringLiteral("--merge needs the file to merge: a conflict copy a sync tool left"));
        request.file = values.first();
        break;
    case ShellCommand::ImportIcs:
        if (values.isEmpty() || values.first().isEmpty())
            return usageError(QStringLiteral("--import-ics needs a file name, or - for standard input"));
        request.file = values.first();
        break;
    case ShellCommand::Find:
        if (values.isEmpty() || values.first().isEmpty())
            return usageError(QStringLiteral("--find needs the text to look for"));
        request.text = values.first();
        break;
    case ShellCommand::Add:
        // An empty TEXT is refused as the dialog refuses it, not here.
        if (values.size() < 2)
            return usageError(QStringLiteral("--add needs a RULE and a TEXT: --add tomorrow \"Dentist at 9\""));
        request.text = values.last();
        break;
    }
    request.dryRun = settings.has("--dry-run");
    if (const std::optional<QString> into = settings.value("--into")) {
        if (into->isEmpty())
            return usageError(QStringLiteral("--into needs the file to merge into"));
        request.into = *into;
    }
    if (const std::optional<QString> dir = settings.value("--data-dir")) {
        if (dir->isEmpty())
            return usageError(QStringLiteral("--data-dir needs a folder"));
        request.dataDir = *dir;
    }
    if (const std::optional<QString> file = settings.value("--sync-file")) {
        if (file->isEmpty())
            return usageError(QStringLiteral("--sync-file needs a file"));
        request.syncFile = *file;
    }
    if (const std::optional<QString> from = settings.value("--from")) {
        request.date = parseDateArgument(*from, today, forms);
        if (!request.date)
            return badDate(QStringLiteral("--from"), *from);
    }
    if (const std::optional<QString> format = settings.value("--format")) {
        if (*format == QLatin1StringView("json"))
            request.format = OutputFormat::Json;
        else if (*format == QLatin1StringView("tsv"))
            request.format = OutputFormat::Tsv;
        else
            return usageError(QStringLiteral("--format: '%1' is neither json nor tsv").arg(*format));
    }
    request.allDays = settings.has("--all-days");
    if (request.command == ShellCommand::Add) {
        AddWords words;
        words.rule = values.mid(0, values.size() - 1);
        words.every = settings.value("--every");
        words.from = settings.value("--from");
        words.until = settings.value("--until");
        words.nth = settings.value("--nth");
        words.notice = settings.value("--notice");
        words.since = settings.value("--since");
        AddRuleReading reading = readAddRule(words, today, forms);
        if (!reading.choice)
            return usageError(reading.usageError);
        request.add = *reading.choice;
        request.date.reset();
    }
    return request;
}

} // namespace qd
