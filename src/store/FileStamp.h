#pragma once
// What this run last read or wrote of a file, so that a save can tell whether
// anyone else changed it since: its size, its modification time, where it
// lives (device and inode) and a hash of its bytes.
//
// The bytes decide, through their hash. A size that differs is a change
// without a second look; an equal size and modification time prove nothing
// (Linux stamps files with a clock that ticks every few milliseconds, FAT,
// SMB and small ext4 file systems every second or two, and sync tools, cp -p
// and rsync -t set the time they want), and a new modification time proves
// nothing either (a touch, a sync tool writing the same bytes again). The
// hash is BLAKE2b-256: as sure as SHA-256 here, and three times as fast in
// Qt's implementations.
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
    QByteArray hash; // of every byte of the file

    // The stamp of a path that holds no file.
    static FileStamp absent() { return {}; }
    // The stamp of bytes read from, or written to, the file of st.
    static FileStamp of(QByteArrayView bytes, const struct stat &st);

    // Whether the two stamps name the same bytes (or both no file).
    bool sameContentAs(const FileStamp &other) const
    {
        return exists == other.exists && (!exists || (size == other.size && hash == other.hash));
    }
};

QByteArray contentHash(QByteArrayView bytes);

// The stamp of the file at path as it is now: it is read and hashed unless
// its size already differs from expected's (then the hash is left empty).
// A path that names nothing gives absent(); one that names no regular file,
// or that cannot be read, throws QuilldayError.
FileStamp currentStamp(const QString &path, const FileStamp *expected = nullptr);

// Whether the file at path still holds the bytes of stamp (or, for an absent
// stamp, whether there is still no file). Throws as currentStamp does.
bool stillAsStamped(const QString &path, const FileStamp &stamp);

} // namespace qd
