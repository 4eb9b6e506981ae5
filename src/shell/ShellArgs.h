// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shell's command line. The first argument that names a command decides;
// before it, slash and single-dash arguments and plain words belong to the
// window (/P, /QNM, or ignored), and everything after it is read strictly.
// An argument that begins with "--" and is no option of the program is a
// usage error wherever it stands, so that a mistyped command never opens the
// window. --data-dir goes with every command and with the window.
#include "DateArgument.h"
#include "AddRule.h"
#include "DateForms.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

enum class ShellCommand { Help, Version, List, Upcoming, ExportIcs, ImportIcs, Autostart, Merge, Notify, Daily, Find, Add, Pull };

// How --list and --upcoming print the days: as text, one JSON document, or
// tab-separated values.
enum class OutputFormat { Text, Json, Tsv };

struct ShellRequest {
    ShellCommand command = ShellCommand::Help;
    std::optional<QDate> date; // --list DATE, --notify DATE; --from DATE of --upcoming and --export-ics
    int days = 0;              // --upcoming N
    QString file;              // --export-ics FILE ("-" is standard output); --merge FILE; --import-ics FILE ("-" is standard input)
    QString into;              // --into FILE of --merge; empty: the data file FILE's name belongs to
    bool dryRun = false;       // --dry-run of --import-ics
    std::optional<QString> dataDir; // --data-dir DIR
    std::optional<QString> syncFile; // --sync-file FILE of --pull and the commands that change the message file
    QStringList rest;          // the arguments after --autostart or --daily, untouched
    OutputFormat format = OutputFormat::Text; // --format of --list and --upcoming
    bool allDays = false;      // --all-days of --upcoming
    QString text;              // --find TEXT; the TEXT of --add
    AddChoice add;             // the rest of --add: the dialog's choices but the text
    QString usageError;        // when not empty, the cause; the rest is unset
};

inline constexpr int MaxUpcomingDays = 366;

// Whether the command line is the shell's: it names a command, or holds an
// argument that begins with "--" (which is then either an option or a usage
// error). Otherwise the window starts.
bool isShellCommandLine(const QStringList &arguments);
// nullopt exactly when isShellCommandLine is false. Relative dates count
// from today.
std::optional<ShellRequest> parseShellArguments(const QStringList &arguments, const DateForms &forms, QDate today);

// A command line that starts the window (isShellCommandLine is false): the
// folder of --data-dir, and the arguments without it, for the login start and
// the window (which then never take the folder for one of their own).
struct WindowArguments {
    std::optional<QString> dataDir;
    std::optional<QString> syncFile; // --sync-file FILE: the window keeps it as the sync file
    QStringList arguments;
    QList<qsizetype> kept; // where each of arguments stood in the command line
};
WindowArguments windowArguments(const QStringList &arguments);

} // namespace qd
