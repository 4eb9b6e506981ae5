#include "JotterStore.h"

#include "Error.h"
#include "JotterFile.h"

namespace qd {

const QString &JotterStore::read()
{
    m_loaded = false;
    m_text.clear();
    m_text = loadJotterFile(m_path, &m_stamp);
    m_loaded = true;
    return m_text;
}

void JotterStore::write(const QString &text) const
{
    if (!m_loaded)
        throw QuilldayError(QStringLiteral("The jotter file was not read, so it was not overwritten"));
    m_stamp = saveJotterFile(m_path, text);
}

} // namespace qd
