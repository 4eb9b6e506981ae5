// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scheme file as the program keeps it: every line as read (SListI), the
// file's bytes as read or last saved, and whether this run has read it.
// Adding and removing write the whole list at once.
#include "Appearance.h"
#include "FileStamp.h"
#include "LineRef.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qd {

class SchemeList {
public:
    explicit SchemeList(QString path) : m_path(std::move(path)) {}

    // ReadS: every line of the file, empty ones included; the default file is
    // created first when it is missing.
    void read();
    // WriteS: an unchanged list is written back as the file's own bytes.
    // Throws when the file was not read in this run, and FileChangedElsewhere
    // (leaving the file as it is) when it no longer holds what this run last
    // read or wrote.
    void write();
    // The write of the quit, as MessageList's.
    bool writeUnlessChangedElsewhere();

    // Each edit writes the new list; when the write fails the list is again
    // what the file holds.
    void add(const QString &name, const Appearance &look);
    void removeAt(int index);

    // The line at index as it stands now, and where that line stands after
    // the list was read again (see LineRef.h).
    LineRef<QString> refAt(int index) const;
    std::optional<int> locate(const LineRef<QString> &ref) const;

    const QStringList &lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    bool loaded() const { return m_loaded; }
    const QString &path() const { return m_path; }
    // What this run last read or wrote of the file (see FileStamp.h).
    const FileStamp &stamp() const { return m_stamp; }

private:
    void replace(QStringList lines);

    QString m_path;
    QStringList m_lines;
    QByteArray m_asRead;
    bool m_loaded = false;
    FileStamp m_stamp;
};

} // namespace qd
