#pragma once
// The shell's command line. The first argument that names a command decides;
// everything before it belongs to the window (/P, /QNM, or ignored), and
// everything after it is read strictly.
#include "DateForms.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

enum class ShellCommand { Help, Version, List, Upcoming, ExportIcs, Autostart };

struct ShellRequest {
    ShellCommand command = ShellCommand::Help;
    std::optional<QDate> date; // --list DATE, --upcoming's --from DATE
    int days = 0;              // --upcoming N
    QString file;              // --export-ics FILE; "-" is standard output
    QStringList rest;          // the arguments after --autostart, untouched
    QString usageError;        // when not empty, the cause; the rest is unset
};

inline constexpr int MaxUpcomingDays = 366;

// Whether an argument names a command, so that the rest is the shell's.
bool namesShellCommand(const QStringList &arguments);
// nullopt when no argument names a command.
std::optional<ShellRequest> parseShellArguments(const QStringList &arguments, const DateForms &forms);

// yyyy-MM-dd, or the date text the window shows.
std::optional<QDate> parseDateArgument(const QString &text, const DateForms &forms);

} // namespace qd
