// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchemeList.h"

#include "Error.h"
#include "Rollback.h"
#include "SaveFile.h"
#include "SchemeFile.h"
#include "TextFile.h"

namespace qd {

// Holds the scheme file's lines and saves the whole list after each addition or removal. read()
// must succeed first, as it sets the lines, bytes and stamp that write() works from. An edit
// changes a copy of the lines and passes it to replace(), which restores the old list if the save
// fails.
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
    // Copied because the save is given m_stamp to update and also needs the old value to compare
    // the file with.
    const FileStamp expected = m_stamp;
    m_asRead = saveSchemeFile(m_path, m_lines, m_asRead, &m_stamp, &expected);
}

bool SchemeList::writeUnlessChangedElsewhere()
{
    try {
        write();
    } catch (const FileChangedElsewhere &) {
        const FileStamp none = FileStamp::absent();
        if (!stillAsStamped(m_path, none))
            return false;
        m_asRead = saveSchemeFile(m_path, m_lines, m_asRead, &m_stamp, &none);
    }
    return true;
}

LineRef<QString> SchemeList::refAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return {index, m_lines.at(index)};
}

std::optional<int> SchemeList::locate(const LineRef<QString> &ref) const
{
    // A ref taken outside the list holds an empty line, which could otherwise match an empty line
    // of the file.
    if (ref.index < 0)
        return std::nullopt;
    return locateLine(ref, count(), [this](int i) { return m_lines.at(i); });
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
