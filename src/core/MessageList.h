// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message file as the program keeps it: every line of the file as read,
// and whether this run has read it completely. Every edit writes the whole
// list at once; the list is never written over a file that was not read to
// its end, nor over one that another program changed since this run last
// read or wrote it.
#include "FileStamp.h"
#include "LineRef.h"
#include "RawLines.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

class MessageList {
public:
    explicit MessageList(QString path) : m_path(std::move(path)) {}

    // The file side of ReadM: the file's lines, created with the default line
    // when it is missing. On a failure the list is empty and not loaded.
    void read();
    // WriteM: the whole list over the file. Throws when the file was not read
    // completely in this run, and FileChangedElsewhere (leaving the file as
    // it is) when it no longer holds what this run last read or wrote.
    void write() const;
    // The write of the quit: every edit is in the file already, so a file
    // another program changed since is left as it is (returns false); one
    // removed meanwhile is written anew.
    bool writeUnlessChangedElsewhere() const;

    // The edits. Each writes the new list; when the write fails the list is
    // again what the file holds, so the same edit can be tried once more.
    // Adding is refused (refusalToAdd) once the file holds the most it can.
    void add(const QString &record);
    void replaceAt(int index, const QString &record);
    void removeAt(int index);
    // Why a message cannot be added, or nullopt: the file holds the most it can.
    std::optional<QString> refusalToAdd() const;

    // The raw line at index as it stands now, and where that line stands
    // after the list was read again (see LineRef.h).
    LineRef<QByteArray> refAt(int index) const;
    std::optional<int> locate(const LineRef<QByteArray> &ref) const;

    const RawLines &lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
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
