// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences file as the program keeps it: the settings as last read,
// among them the run counter (RunTimes) and the date of the last normal quit
// (PassiveDate), which belong to no control, and whether this run has read
// the file. The switches and the appearance live in the window's controls
// between ReadP and WriteP.
#include "DateForms.h"
#include "FileStamp.h"
#include "PrefsFile.h"

#include <QDateTime>
#include <QString>

namespace qd {

class Preferences {
public:
    explicit Preferences(QString path) : m_path(std::move(path)) {}

    // ReadP: applies the file, in its order, on top of state (the settings as
    // the window shows them), creating the default file when it is missing.
    // A value that does not convert throws the conversion error; what came
    // before it stays applied in state, and the run counter and passive date
    // are kept as far as they were read.
    void read(PrefsState &state);
    // WriteP: the settings as the window shows them, with this run's counter,
    // the moment of the quit and today's date. Throws when the file was not
    // read in this run. When another program changed the file since this
    // run read it, its version is kept beside it first (KeptCopy.h); returns
    // the paths of the copies kept.
    QStringList write(const PrefsState &shown, const QDateTime &now, const DateForms &forms) const;

    // The settings as last read (what the window showed after ReadP).
    const PrefsState &state() const { return m_state; }
    quint16 runTimes() const { return m_state.runTimes; }
    const QString &passiveDate() const { return m_state.passiveDate; }
    bool loaded() const { return m_loaded; }
    const QString &path() const { return m_path; }
    // What this run last read or wrote of the file (see FileStamp.h).
    const FileStamp &stamp() const { return m_stamp; }

private:
    QString m_path;
    PrefsState m_state;
    bool m_loaded = false;
    // Kept up to date by the save at the quit, which leaves the rest as it is.
    mutable FileStamp m_stamp;
};

} // namespace qd
