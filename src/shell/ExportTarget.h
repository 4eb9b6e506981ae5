// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where `--export-ics FILE` writes. A regular file, or a name where nothing
// is yet, is replaced whole through qd::saveFile; anything else the name
// leads to (a FIFO, a terminal or another device, /dev/stdout, /dev/fd/N) is
// written in place, so that it stays what it is and whoever reads it gets
// the calendar. Qt Core and POSIX only.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qd {

// Why the export may not be written to path: it leads, through symlinks of
// its own or of its folders (a dangling one too, as a save follows it), into
// the data folder. Nothing when it may.
std::optional<QString> whyNotAnExportTarget(const QString &path, const QString &dataDir);

// Writes bytes to path as above; throws QuilldayError with the system's
// reason, and leaves no file behind, when it cannot.
void writeExport(const QString &path, const QByteArray &bytes);

} // namespace qd
