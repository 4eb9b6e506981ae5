// SPDX-License-Identifier: GPL-3.0-or-later
#include "JotterStore.h"

#include "Error.h"
#include "JotterFile.h"
#include "KeptCopy.h"

namespace qd {

const QString &JotterStore::read()
{
    // Reset first: if loading throws, the store counts as not read and write refuses to replace
    // the file.
    m_loaded = false;
    m_text.clear();
    m_text = loadJotterFile(m_path, &m_stamp);
    m_loaded = true;
    return m_text;
}

QStringList JotterStore::write(const QString &text, const QDateTime &moment) const
{
    if (!m_loaded)
        throw QuilldayError(QStringLiteral("The jotter file was not read, so it was not overwritten"));
    if (text == m_text && !stillAsStamped(m_path, m_stamp))
        return {};
    SavedKeeping saved = saveKeepingOtherVersion(m_path, jotterBytes(text), m_stamp, moment);
    // The new stamp describes this run's own save, so a later write does not take it for another
    // program's change.
    m_stamp = saved.stamp;
    return saved.kept;
}

} // namespace qd
