// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What this run last read or wrote of a file, so that a save can tell whether
// anyone else changed it since: its bytes, its size, its modification time
// and where it lives (device and inode).
//
// The bytes decide. A size that differs is a change without a second look;
// an equal size and modification time prove nothing (Linux stamps files with
// a clock that ticks every few milliseconds, FAT, SMB and small ext4 file
// systems every second or two, and sync tools, cp -p and rsync -t set the
// time they want), and a new modification time proves nothing either (a
// touch, a sync tool writing the same bytes again). The bytes themselves
// rather than a hash of them: they are shared with the copy the reader keeps
// anyway (the message list holds the file's own bytes), so a stamp costs
// nothing on the way the window reads most often, a move of the calendar,
// where hashing a large message file took eight times as long as reading it;
// and a compare of bytes is exact.
#include <QByteArray>
#include <QString>

struct stat;

namespace qd {

struct FileStamp {
    bool exists = false; // false: there was no file at all
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, in nanoseconds since 1970
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray bytes; // every byte of the file (shared, not copied)

    // The stamp of a path that holds no file.
    static FileStamp absent() { return {}; }
    // The stamp of bytes read from, or written to, the file of st.
    static FileStamp of(const QByteArray &bytes, const struct stat &st);

    // Whether the two stamps name the same bytes (or both no file).
    bool sameContentAs(const FileStamp &other) const
    {
        return exists == other.exists && (!exists || (size == other.size && bytes == other.bytes));
    }
};

// The stamp of the file at path as it is now (it is read whole). A path that
// names nothing gives absent(); one that names no regular file, or that
// cannot be read, throws QuilldayError.
FileStamp currentStamp(const QString &path);

// Whether the file at path still holds the bytes of stamp (or, for an absent
// stamp, whether there is still no file): read block by block and compared,
// up to the first byte that differs; a file of another size is not read.
// Throws as currentStamp does.
bool stillAsStamped(const QString &path, const FileStamp &stamp);

} // namespace qd
