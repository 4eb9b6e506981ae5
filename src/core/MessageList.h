#pragma once
// The message file as the program keeps it: every line of the file as read
// (AMListI, counted by TotMess), and whether this run has read it completely.
// Every edit writes the whole list at once; the list is never written over a
// file that was not read to its end.
#include "FileStamp.h"
#include "RawLines.h"

#include <QString>
#include <QStringList>

namespace qd {

class MessageList {
public:
    explicit MessageList(QString path) : m_path(std::move(path)) {}

    // The file side of ReadM: the file's lines, created with the default line
    // when it is missing. On a failure the list is empty and not loaded.
    void read();
    // WriteM: the whole list over the file. Throws when the file was not read
    // completely in this run.
    void write() const;

    // The edits. Each writes the new list; when the write fails the list is
    // again what the file holds, so the same edit can be tried once more.
    // insLine -1 appends; refused at the most the file can hold.
    void store(int insLine, const QString &record);
    void removeAt(int index);

    const RawLines &AMListI() const { return m_lines; }
    int TotMess() const { return int(m_lines.size()); }
    bool loaded() const { return m_loaded; }
    const QString &path() const { return m_path; }
    // What this run last read or wrote of the file (see FileStamp.h).
    const FileStamp &stamp() const { return m_stamp; }

private:
    void replace(const QStringList &lines);

    QString m_path;
    RawLines m_lines;
    bool m_loaded = false;
    // Kept up to date by the saves, which leave the list as it is.
    mutable FileStamp m_stamp;
};

} // namespace qd
