#pragma once
// The login start (/P /QNM) decided before any widget exists. Quillday is
// started at every login; on most days it then quits at once. When the
// normal start-up would end by an option having shown nothing and written
// nothing, the program can quit before it loads the windowing system at all.
#include "CommandLine.h"
#include "DateForms.h"

#include <QDateTime>
#include <QString>

namespace qd {

// True when a start with these options in the data folder dir would end by
// /P or /QNM during its start-up with no box shown and no file written. It
// runs the start-up's own steps as a dry run (StartupSequence.h): every data
// file exists and reads without an error, no running Quillday holds the
// folder, and an option applies for today. In every other case (a file to
// create, an error to show, a lock, an option that does not apply, no option
// at all) it is false and the normal start-up runs. Never writes anything.
bool loginStartEnds(const QString &dir, const StartOptions &options, const QDateTime &now, const DateForms &forms);

} // namespace qd
