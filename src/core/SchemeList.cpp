#include "SchemeList.h"

#include "Error.h"
#include "Rollback.h"
#include "SchemeFile.h"
#include "TextFile.h"

namespace qd {

void SchemeList::read()
{
    m_lines.clear();
    m_loaded = false;
    m_asRead = loadSchemeFileBytes(m_path, &m_stamp);
    m_lines = splitTextLines(m_asRead);
    m_loaded = true;
}

void SchemeList::write()
{
    if (!m_loaded)
        throw QuilldayError(QStringLiteral("The scheme file was not read, so it was not overwritten"));
    m_asRead = saveSchemeFile(m_path, m_lines, m_asRead, &m_stamp);
}

void SchemeList::add(const QString &name, const Appearance &look)
{
    QStringList lines = m_lines;
    lines.append(schemeLine(name, look));
    replace(std::move(lines));
}

void SchemeList::removeAt(int index)
{
    if (index < 0 || index >= m_lines.size())
        throw QuilldayError(QStringLiteral("The scheme to remove is no longer in the list"));
    QStringList lines = m_lines;
    lines.removeAt(index);
    replace(std::move(lines));
}

void SchemeList::replace(QStringList lines)
{
    replaceOrRestore(m_lines, std::move(lines), [this] { write(); });
}

} // namespace qd
