// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Quillday's commands from the shell: they read the message file at most,
// never write or create a file in the data folder (but --merge, which adds
// a conflict copy's lines to a data file, --import-ics and --add, which add
// messages, and --pull, which syncs the message file with its sync file),
// and need no display (--notify needs the session bus).
#include "DateForms.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace qd {

// `quillday --autostart ...`, `quillday --daily ...`: gets the arguments
// after the command and returns the exit code.
using AutostartCommand = std::function<int(const QStringList &rest, QTextStream &out, QTextStream &err)>;
using DailyCommand = AutostartCommand;

// `quillday --notify [DATE]`: gets the texts of the messages that fall on
// the date (never none), the date, today, and the arguments of the window
// that its action may open ("--data-dir" and the folder when one was given),
// and returns the exit code once the notification can no longer be acted
// on. Throws QuilldayError when it cannot be sent. The program's own may end
// the process by starting the window in its place.
using NotifyCommand = std::function<int(const QStringList &texts, QDate date, QDate today,
                                        const QStringList &windowArguments, QTextStream &err)>;

// The commands that need more than the shell's library: each empty one says
// it is not available.
struct ProgramCommands {
    AutostartCommand autostart;
    NotifyCommand notify;
    DailyCommand daily;
};

struct ShellContext {
    QString dataDir;           // where QDMFile.Txt is looked for without --data-dir; never created
    QString dataDirError;      // why no folder could be chosen, when dataDir is empty for a reason of its own
    QString syncFile;          // SyncFile of the settings: the sync file without --sync-file; empty for none
    QString syncFileError;     // why the settings' SyncFile cannot be used
    QDate today;               // the default date of --list and --upcoming
    QDateTime now;             // the export's time stamp
    DateForms forms;           // the locale's date text and names
    QLocale locale = QLocale::c(); // the letter case of --find, the words of --upcoming --all-days
    QTextStream *out = nullptr; // UTF-8
    QTextStream *err = nullptr; // UTF-8
    bool outIsTerminal = false; // out is a terminal: texts are shown without their control characters
    bool errIsTerminal = false;
    AutostartCommand autostart; // empty: --autostart says it is not available
    NotifyCommand notify;       // the same for --notify
    DailyCommand daily;         // and --daily
};

// Runs the first shell command on the command line (the arguments after the
// program name) and returns its exit code: 0 done, 1 a data error, 2 a usage
// error. Returns nullopt when there is none, so the window starts as usual;
// the arguments before the command are the window's and are ignored here.
std::optional<int> runShellCommand(const QStringList &arguments, const ShellContext &ctx);

// For main(), before any QCoreApplication exists: the process's arguments
// (after the program name) with its data folder, clock, locale and standard
// streams.
std::optional<int> runShellCommand(const QStringList &arguments, const ProgramCommands &commands);

} // namespace qd
