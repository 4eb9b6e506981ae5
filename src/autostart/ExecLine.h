// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Exec value of the autostart entry: the program's path quoted as
// desktop entries require, and an existing value turned into one that
// starts this program with /P /QNM. Qt Core only.
#include <QByteArray>
#include <QString>

namespace qd::autostart {

// One argument of an Exec line: quoted when it holds a reserved character,
// with ", `, $ and \ escaped inside the quotes; a literal % is %%.
QString execArgument(const QString &argument);

// The escapes of a string value (\\, \n, \t, \r), applied after the Exec
// quoting.
QString escapedValue(const QString &value);

// The Exec value, as it stands in the file, that starts program (an
// absolute path) with /P /QNM.
QByteArray execValue(const QString &program);

// An existing Exec value (as it stands in the file) made to start program
// with /P /QNM, keeping what the user added: a command before the program
// (env, nice) and arguments after it, as written. Left out are a second /P
// or /QNM in any letter case, field codes (%U, %i: at login there is no
// file to hand over, and %i, %c, %k would give the program options it does
// not take) and arguments that begin with "--" (they would make the start
// at login run a shell command or refuse to start). A value that does not
// run a program of this file name (sh -c "..."), or whose quotes do not
// close, gives execValue(program).
QByteArray mergedExecValue(const QByteArray &existing, const QString &program);

} // namespace qd::autostart
