// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageList.h"

#include "Constants.h"
#include "Error.h"
#include "MessageFile.h"
#include "Rollback.h"
#include "SaveFile.h"

namespace qd {

// Keeps the message file's lines in memory and saves them whole after each edit. An edit changes a
// copy of the lines and hands it to replace(), which swaps it in and calls write(). Reading sets
// the stamp that write() compares the file with and then renews, so read() must succeed before an
// edit or a save can.
void MessageList::read()
{
    m_lines.clear();
    m_loaded = false;
    m_lines = loadMessageFile(m_path, &m_stamp);
    m_loaded = true;
}

void MessageList::write() const
{
    if (!m_loaded)
        throw QuilldayError(QStringLiteral("The message file could not be read completely, so it was not "
                                           "overwritten; nothing was saved"));
    m_stamp = saveMessageFile(m_path, m_lines, -1, &m_stamp);
}

bool MessageList::writeUnlessChangedElsewhere() const
{
    try {
        write();
    } catch (const FileChangedElsewhere &) {
        // The old stamp would fail again here, so the second save expects no file at all. It is
        // tried only once the file is seen to be gone.
        const FileStamp none = FileStamp::absent();
        if (!stillAsStamped(m_path, none))
            return false;
        m_stamp = saveMessageFile(m_path, m_lines, -1, &none);
    }
    return true;
}

LineRef<QByteArray> MessageList::refAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return {index, m_lines.bytes(index).toByteArray()};
}

std::optional<int> MessageList::locate(const LineRef<QByteArray> &ref) const
{
    // refAt() gives index -1 and empty bytes for a row outside the list; without this check they
    // could match an empty line of the file.
    if (ref.index < 0)
        return std::nullopt;
    return locateLine(ref, count(), [this](int i) { return m_lines.bytes(i); });
}

std::optional<QString> MessageList::refusalToAdd() const
{
    if (count() < MaxMessages)
        return std::nullopt;
    return QStringLiteral("The message file already holds %1 messages, the most it can hold.\n"
                          "Please remove a message before adding another")
        .arg(MaxMessages);
}

void MessageList::add(const QString &record)
{
    if (const auto why = refusalToAdd())
        throw QuilldayError(*why);
    QStringList lines = m_lines.toStringList();
    lines.append(record);
    replace(lines);
}

void MessageList::replaceAt(int index, const QString &record)
{
    QStringList lines = m_lines.toStringList();
    if (index < 0 || index >= lines.size())
        throw QuilldayError(QStringLiteral("The message to change is no longer in the list"));
    lines[index] = record;
    replace(lines);
}

void MessageList::removeAt(int index)
{
    QStringList lines = m_lines.toStringList();
    if (index < 0 || index >= lines.size())
        throw QuilldayError(QStringLiteral("The message to remove is no longer in the list"));
    lines.removeAt(index);
    replace(lines);
}

void MessageList::replace(const QStringList &lines)
{
    RawLines next(lines);
    // What followed a Ctrl-Z in the file is never listed, but stays in it.
    next.keepTailOf(m_lines);
    // The tail has to be taken over before this call, which moves m_lines away. write() then saves
    // the new list, and if it throws the old one is moved back.
    replaceOrRestore(m_lines, std::move(next), [this] { write(); });
}

} // namespace qd
