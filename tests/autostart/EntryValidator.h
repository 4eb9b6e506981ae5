// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// desktop-file-validate, the desktop's own reader of entries, on the
// autostart entries the tests write. Qt Core and Qt Test only.
#include "TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace qd::testing {

inline bool haveValidator()
{
    return !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
}

// desktop-file-validate's complaints about the entry at path; empty when none.
inline QString validatorComplaints(const QString &path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("desktop-file-validate"), {path});
    if (!p.waitForFinished(patience(std::chrono::minutes(1))))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode() == 0 ? output : output + QStringLiteral(" (exit %1)").arg(p.exitCode());
}

} // namespace qd::testing

// The cases that validate the entry they write cannot run without the validator.
#define REQUIRE_VALIDATOR()                                                                  \
    do {                                                                                     \
        if (!qd::testing::haveValidator())                                                   \
            QD_CANNOT_RUN("desktop-file-validate is not installed (desktop-file-utils)");    \
    } while (false)
