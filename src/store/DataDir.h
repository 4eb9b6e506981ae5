// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which folder holds the four data files. First to last, the first that is
// given decides:
//   1. --data-dir DIR on the command line (an option wins over the
//      environment, as a user typing it expects);
//   2. $QUILLDAY_DATA_DIR;
//   3. DataFolder in the settings file, $XDG_CONFIG_HOME/quillday/quillday.conf
//      (what the window's "Data folder..." stores);
//   4. Quillday in the user's data folder by the XDG base directory rules:
//      $XDG_DATA_HOME when it is an absolute path (a relative one is
//      ignored), else ~/.local/share.
#include "Error.h"

#include <QString>
#include <optional>

namespace qd {

enum class DataDirSource { CommandLine, Environment, SettingsFile, Default, None };

struct DataDirChoice {
    QString path; // absolute; empty when none is known
    DataDirSource source = DataDirSource::None;
};

// The folder as chosen by the order above, without creating it. Throws
// QuilldayError when the settings file cannot be read or names no absolute
// folder (a relative path there would mean a different folder from each
// place Quillday is started).
DataDirChoice chooseDataDir(const std::optional<QString> &commandLine = std::nullopt);

// The same folder, as an absolute path, without creating it (the shell's
// read-only commands must not); empty when no folder is known: none given,
// no absolute XDG_DATA_HOME and no home folder (HOME unset, empty or
// relative), where another program would take the root or the current
// folder for it. Throws as chooseDataDir does.
QString dataDirPath(const std::optional<QString> &commandLine = std::nullopt);

// The same folder, created when missing; throws QuilldayError when it cannot
// be, or when no folder is known (noDataDirError).
QString dataDir(const std::optional<QString> &commandLine = std::nullopt);

// The error for a data folder that is not known: why, and what to set.
QuilldayError noDataDirError();

// $XDG_CONFIG_HOME, or $HOME/.config when the variable is unset, empty or
// not an absolute path, as the XDG base directory rules say. Throws
// QuilldayError when HOME is not an absolute path either: no folder is
// guessed.
QString configHomePath();

// The settings file: quillday/quillday.conf in $XDG_CONFIG_HOME when that is
// an absolute path, else in ~/.config; empty when no home folder is known.
QString settingsFilePath();

// The data folder the settings file names, as written there ("~/" stands
// for the home folder); nullopt when it names none or there is no file.
// Throws QuilldayError when the file cannot be read.
std::optional<QString> storedDataDir();

// The sync file the settings file names under SyncFile (SyncMirror.h), an
// absolute path ("~/" stands for the home folder); nullopt when it names
// none. Throws QuilldayError when the file cannot be read, or the path is
// not absolute.
std::optional<QString> storedSyncFile();

// Stores folder as the data folder in the settings file, keeping its other
// settings; written through the save routine, and only over the file as it
// was read. Throws QuilldayError when it cannot be.
void storeDataDir(const QString &folder);

} // namespace qd
