// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Values shared by every part of the program.
#include <QChar>
#include <QString>

namespace qd {

// The field separator of message and scheme lines is the byte 135, which the
// files' character set (Windows-1252) reads as U+2021 DOUBLE DAGGER.
inline constexpr char16_t FieldSep = u'\u2021';
inline constexpr unsigned char FieldSepByte = 135;
inline constexpr char CtrlZ = 26;

inline const QString Version = QStringLiteral("3.20");

inline const QString MessFileName = QStringLiteral("QDMFile.Txt");
inline const QString PrefFileName = QStringLiteral("QDPFile.Txt");
inline const QString JotFileName = QStringLiteral("QDJFile.Txt");
inline const QString SchFileName = QStringLiteral("QDSFile.Txt");
// The lock of a Quillday before this version, beside the data files (see
// InstanceLock.h for where it is now).
inline const QString LockFileName = QStringLiteral("Quillday.lock");

// The message counter of the file format is 16 bits wide.
inline constexpr int MaxMessages = 65535;

} // namespace qd
