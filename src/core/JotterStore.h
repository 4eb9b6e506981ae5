#pragma once
// The jotter file as the program keeps it: the text as read, and whether this
// run has read it. While the program runs the text lives in the jotter box.
#include "FileStamp.h"

#include <QString>

namespace qd {

class JotterStore {
public:
    explicit JotterStore(QString path) : m_path(std::move(path)) {}

    // ReadJ: the jotter text of the file (its non-empty lines, each with
    // CR LF), the default file created first when it is missing.
    const QString &read();
    // WriteJ: the text as the jotter holds it. Throws when the file was not
    // read in this run, so a jotter that never showed the stored text cannot
    // replace it.
    void write(const QString &text) const;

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
