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

// Whether the entry at path starts Quillday at login: it exists and its
// [Desktop Entry] group has neither Hidden=true nor
// X-GNOME-Autostart-enabled=false (GNOME's own switch for "off"). Throws
// QuilldayError when the entry exists but cannot be read.
bool isOn(const QString &path);

// Writes the entry for program at path through saveFile, creating the
// missing folders. Throws QuilldayError naming the file or folder and the
// system's reason; a failed write leaves an older entry as it was.
void turnOn(const QString &path, const QString &program);

// Removes the entry at path; no entry is nothing to do. Throws QuilldayError
// naming the file and the system's reason.
void turnOff(const QString &path);

// The shell command "--autostart WORD" for the entry at entryPath(): "on",
// "off", or "status", which prints "on" or "off" on out; the word in any
// letter case (only a to z change). Returns 0 on success; 1 on failure, with
// one line on err naming the file and the reason; 2 for any other word (an
// empty one too), with the usage on err.
int runCommand(const QString &word, const QString &program, QTextStream &out, QTextStream &err);

} // namespace qd::autostart
