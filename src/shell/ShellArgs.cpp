#include "ShellArgs.h"

#include "Convert.h"

namespace qd {

namespace {

struct CommandName {
    const char *name;
    ShellCommand command;
};

const CommandName Commands[] = {
    {"-h", ShellCommand::Help},           {"--help", ShellCommand::Help},
    {"-v", ShellCommand::Version},        {"--version", ShellCommand::Version},
    {"--list", ShellCommand::List},       {"--upcoming", ShellCommand::Upcoming},
    {"--export-ics", ShellCommand::ExportIcs}, {"--autostart", ShellCommand::Autostart},
};

struct Found {
    ShellCommand command;
    QString name;                  // as the user wrote it, without "=value"
    std::optional<QString> inlineValue; // "--list=2025-05-01"
};

// The command an argument names: the exact name, or a long name with
// "=value" after it. Letter case counts, unlike the slash options.
std::optional<Found> commandOf(const QString &argument)
{
    for (const CommandName &c : Commands) {
        const QLatin1StringView name(c.name);
        if (argument == name)
            return Found{c.command, name, std::nullopt};
        if (name.startsWith(QLatin1StringView("--")) && argument.size() > name.size() &&
            argument.startsWith(name) && argument[name.size()] == QChar(u'='))
            return Found{c.command, name, argument.mid(name.size() + 1)};
    }
    return std::nullopt;
}

bool isDigit(QChar c) { return c >= QChar(u'0') && c <= QChar(u'9'); }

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

} // namespace

std::optional<QDate> parseDateArgument(const QString &text, const DateForms &forms)
{
    if (text.size() == 10 && text[4] == QChar(u'-') && text[7] == QChar(u'-')) {
        bool digits = true;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            digits = digits && isDigit(text[i]);
        if (digits) {
            const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
            if (date.isValid() && date.year() >= 1)
                return date;
        }
    }
    return forms.parseDate(text);
}

bool namesShellCommand(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (commandOf(argument))
            return true;
    }
    return false;
}

std::optional<ShellRequest> parseShellArguments(const QStringList &arguments, const DateForms &forms)
{
    qsizetype at = 0;
    std::optional<Found> found;
    for (; at < arguments.size() && !found; ++at)
        found = commandOf(arguments[at]);
    if (!found)
        return std::nullopt;
    // `at` is now the first argument after the command.

    ShellRequest request;
    request.command = found->command;
    if (found->command == ShellCommand::Autostart) {
        if (found->inlineValue)
            request.rest << *found->inlineValue;
        request.rest += arguments.mid(at);
        return request;
    }

    const QString &name = found->name;
    if (found->inlineValue && (found->command == ShellCommand::Help || found->command == ShellCommand::Version))
        return usageError(QStringLiteral("%1 takes no value").arg(name));

    QStringList values;
    if (found->inlineValue)
        values << *found->inlineValue;
    std::optional<QString> from;
    bool optionsEnded = false;
    for (; at < arguments.size(); ++at) {
        const QString &a = arguments[at];
        if (!optionsEnded && a == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && a.size() > 1 && a.startsWith(QChar(u'-'))) {
            const QLatin1StringView fromName("--from");
            const bool isFrom = a == fromName || (a.startsWith(fromName) && a.size() > fromName.size() && a[fromName.size()] == QChar(u'='));
            if (found->command == ShellCommand::Upcoming && isFrom) {
                if (from)
                    return usageError(QStringLiteral("--from is given twice"));
                if (a.size() > fromName.size())
                    from = a.mid(fromName.size() + 1);
                else if (at + 1 < arguments.size())
                    from = arguments[++at];
                else
                    return usageError(QStringLiteral("--from needs a date"));
                continue;
            }
            return usageError(QStringLiteral("unknown option '%1' after %2").arg(a, name));
        }
        values << a;
    }

    const qsizetype allowed = found->command == ShellCommand::Help || found->command == ShellCommand::Version ? 0 : 1;
    if (values.size() > allowed)
        return usageError(QStringLiteral("unexpected argument '%1' after %2").arg(values[allowed], name));

    auto badDate = [&forms](const QString &option, const QString &text) {
        return usageError(QStringLiteral("%1: %2 (write yyyy-MM-dd or %3)")
                              .arg(option, dateError(text), forms.shortDateFormat()));
    };

    switch (found->command) {
    case ShellCommand::Help:
    case ShellCommand::Version:
    case ShellCommand::Autostart:
        break;
    case ShellCommand::List:
        if (!values.isEmpty()) {
            request.date = parseDateArgument(values.first(), forms);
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
        if (from) {
            request.date = parseDateArgument(*from, forms);
            if (!request.date)
                return badDate(QStringLiteral("--from"), *from);
        }
        break;
    }
    case ShellCommand::ExportIcs:
        if (values.isEmpty() || values.first().isEmpty())
            return usageError(QStringLiteral("--export-ics needs a file name, or - for standard output"));
        request.file = values.first();
        break;
    }
    return request;
}

} // namespace qd
