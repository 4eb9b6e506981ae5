// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Error.h"
#include "FileStamp.h"

#include <QByteArray>
#include <QString>

namespace qd {

// Replaces the file at path with bytes, or throws QuilldayError and leaves
// the old file exactly as it was. Every data file is written through here.
// Returns the stamp of what it wrote.
FileStamp saveFile(const QString &path, const QByteArray &bytes);

// The same, but only over the file this run last read or wrote: once the new
// bytes are on the disk, and right before they replace the file, the file is
// compared with expected (an absent stamp: there must still be no file). When
// another program changed it meanwhile, nothing is replaced and
// FileChangedElsewhere is thrown.
FileStamp saveFile(const QString &path, const QByteArray &bytes, const FileStamp &expected);

// A save refused because the file on disk is no longer the one this run read
// or wrote: another program (an editor, a sync tool, a shell command) changed,
// replaced, made or removed it. The file is left as that program left it.
// Writes every byte to the descriptor, again where a signal cut a write
// short. Returns 0, or the error number of the write that failed (ENOSPC for
// one that wrote nothing, as a full disk may).
int writeAllBytes(int fd, QByteArrayView bytes);

class FileChangedElsewhere : public QuilldayError {
public:
    explicit FileChangedElsewhere(const QString &path);
    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

} // namespace qd
