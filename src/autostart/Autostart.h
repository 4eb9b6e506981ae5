// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting Quillday at login: an XDG autostart entry that runs the installed
// program with /P /QNM, so that it shows itself only on the first start of a
// day and only when something is due. Qt Core only.
#include <QByteArray>
#include <QString>

class QTextStream;

namespace qd::autostart {

// $XDG_CONFIG_HOME/autostart/<AppId>.desktop; $HOME/.config stands in for
// the variable when it is unset, empty or not an absolute path. Throws
// QuilldayError when HOME is not an absolute path either: no home folder is
// known, and no folder is guessed.
QString entryPath();

// The entry that starts program (made absolute) with /P /QNM, its path
// quoted as desktop entries require.
QByteArray entryText(const QString &program);

// Whether the entry at path starts something at login: a regular file (a
// link is followed) whose [Desktop Entry] group has Type=Application and an
// Exec line, and neither Hidden=true nor X-GNOME-Autostart-enabled=false
// (GNOME's own switch for "off"). Throws QuilldayError when the entry
// exists but cannot be read, and when it is not a regular file (it is never
// opened then: a FIFO would never answer).
bool isOn(const QString &path);

// Makes the entry at path start program with /P /QNM at login, creating the
// missing folders. An existing entry keeps its keys, comments and groups:
// only Type, Exec (the user's own arguments kept, see mergedExecValue),
// TryExec, Hidden and X-GNOME-Autostart-enabled change, and a missing Name
// is added; a file without a [Desktop Entry] group gets one. A symbolic link
// is replaced by the entry, starting from what it leads to when that is an
// entry, and never written through. Written through saveFile beside the
// entry and renamed over it. Throws QuilldayError naming the file or folder
// and the reason: a line a desktop could not read, something other than a
// file, or the system's reason; a failed write leaves an older entry as it
// was.
void turnOn(const QString &path, const QString &program);

// Turns the entry at path off: removes it when it holds nothing but what
// turnOn writes (or nothing at all), or is a link; sets Hidden=true (and
// X-GNOME-Autostart-enabled=false where it stands) in an entry with lines of
// the user's own, so that turnOn brings them back. No entry, or a file
// without a [Desktop Entry] group, is nothing to do. Throws QuilldayError
// naming the file and the reason.
void turnOff(const QString &path);

// The shell command "--autostart WORD" for the entry at entryPath(): "on",
// "off", or "status", which prints "on" or "off" on out; the word in any
// letter case (only a to z change). Returns 0 on success; 1 on failure, with
// one line on err naming the file and the reason; 2 for any other word (an
// empty one too), with the usage on err.
int runCommand(const QString &word, const QString &program, QTextStream &out, QTextStream &err);

} // namespace qd::autostart
