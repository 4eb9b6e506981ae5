// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The jotter file as the program keeps it: the text as read, and whether this
// run has read it. While the program runs the text lives in the jotter box.
#include "FileStamp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qd {

class JotterStore {
public:
    explicit JotterStore(QString path) : m_path(std::move(path)) {}

    // ReadJ: the jotter text of the file (its non-empty lines, each with
    // CR LF), the default file created first when it is missing.
    const QString &read();
    // WriteJ: the text as the jotter holds it. Throws when the file was not
    // read in this run, so a jotter that never showed the stored text cannot
    // replace it. When another program changed the file since this run read
    // it, a text the user changed is written and the other version is kept
    // beside it first (KeptCopy.h, named after moment); a text the user left
    // as it was read leaves the other version as the file, for this run has
    // nothing of its own to save. Returns the paths of the copies kept.
    QStringList write(const QString &text, const QDateTime &moment) const;

    const QString &text() const { return m_text; }
    bool loaded() const { return m_loaded; }
    const QString &path() const { return m_path; }
    // What this run last read or wrote of the file (see FileStamp.h).
    const FileStamp &stamp() const { return m_stamp; }

private:
    QString m_path;
    QString m_text;
    bool m_loaded = false;
    // Kept up to date by the save at the quit, which leaves the rest as it is.
    mutable FileStamp m_stamp;
};

} // namespace qd
