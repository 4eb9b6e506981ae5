// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entry of the window module. The program (main.cpp) needs only Qt Core;
// the module holds the windows and everything they link, and is loaded only
// when a window is to show, so that a start that ends at once (the login
// start, the shell commands) never loads the windowing system.
#define QUILLDAY_WINDOW_EXPORT __attribute__((visibility("default")))
#define QUILLDAY_WINDOW_ENTRY "quilldayWindowMain"

extern "C" {
// Runs Quillday with its window, as main() would, on the data folder given
// by --data-dir and with the sync file given by --sync-file (file names in
// the local encoding; null: none was given); returns the exit code. The
// arguments no longer hold either option.
using QuilldayWindowMain = int (*)(int argc, char *argv[], const char *dataDirOption, const char *syncFileOption);
}

// Loads the window module and runs it. A module that cannot be found or
// loaded is reported on standard error, with exit code 1.
int runWindow(int argc, char *argv[], const char *dataDirOption, const char *syncFileOption);
