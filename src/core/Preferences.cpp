// SPDX-License-Identifier: GPL-3.0-or-later
#include "Preferences.h"

#include "Error.h"
#include "KeptCopy.h"
#include "TextFile.h"

namespace qd {

void Preferences::read(PrefsState &state)
{
    m_loaded = false;
    state.runTimes = m_state.runTimes;
    state.passiveDate = m_state.passiveDate;
    const QStringList lines = loadPrefsFile(m_path, m_state.runTimes, &m_stamp);
    // The file is in memory now; from here on the quit rewrites it, so a bad
    // value is left out then instead of stopping every start.
    m_loaded = true;
    try {
        readPrefsLines(lines, state);
    } catch (...) {
        m_state = state;
        throw;
    }
    m_state = state;
}

QStringList Preferences::write(const PrefsState &shown, const QDateTime &now, const DateForms &forms) const
{
    if (!m_loaded)
        throw QuilldayError(QStringLiteral("The preferences file was not read, so it was not overwritten"));
    PrefsState s = shown;
    s.runTimes = m_state.runTimes;
    const QString today = forms.dateText(now.date());
    const QString lastLoaded = forms.timeText(now.time()) + QStringLiteral(" on ") + today;
    const QByteArray bytes = joinTextLines(writePrefsLines(s, lastLoaded, today));
    SavedKeeping saved = saveKeepingOtherVersion(m_path, bytes, m_stamp, now);
    m_stamp = saved.stamp;
    return saved.kept;
}

} // namespace qd
