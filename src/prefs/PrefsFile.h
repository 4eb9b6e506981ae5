// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences file: flag keys alone on their line, value keys followed by
// one value line. Keys match in any letter case (ASCII letters only).
#include "Appearance.h"
#include "FileStamp.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

// What a login start (/P /QNM) shows when something is due that day.
enum class LoginShows {
    Window,       // the window, as every start opens it
    Notification, // a desktop notification, whose action opens the window
    Both,         // the window, and the notification as well
};

// Everything the file sets, as the window holds it.
struct PrefsState {
    bool clock = false;
    bool jotter = false;
    bool calOn = false;
    Appearance look;
    quint16 runTimes = 0;
    QString passiveDate;
    // Captions of RunDisp and LastLoadDisp once a key has set them.
    std::optional<QString> runDisp;
    std::optional<QString> lastLoadDisp;
    // Stored after every other key, under "AtLogin", and only when it is not
    // the window: a file without it, or one an older Quillday wrote, opens
    // the window as always.
    LoginShows loginShows = LoginShows::Window;
};

// The file written when none exists.
QStringList defaultPrefsLines(quint16 runTimes);

// Applies the lines in file order. A value that is not an integer throws the
// conversion error; what was applied before it stays applied in state.
void readPrefsLines(const QStringList &lines, PrefsState &state);

// The file as written at quit; lastLoaded is "<time> on <date>", today the
// date text of the current day.
QStringList writePrefsLines(const PrefsState &state, const QString &lastLoaded, const QString &today);

// Reads the file, first creating the default one when it is missing.
// stamp, when given, gets the stamp of what was read.
QStringList loadPrefsFile(const QString &path, quint16 runTimes, FileStamp *stamp = nullptr);
// With expected, only over the file of that stamp (see saveFile).
FileStamp savePrefsFile(const QString &path, const QStringList &lines, const FileStamp *expected = nullptr);

QString runDispText(quint16 runTimes);

} // namespace qd
