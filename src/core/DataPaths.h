// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the four data files of one data folder are.
#include "Constants.h"

#include <QDir>
#include <QString>

namespace qd {

struct DataPaths {
    QString dir;

    QString file(const QString &name) const { return QDir(dir).filePath(name); }
    QString messages() const { return file(MessFileName); }
    QString prefs() const { return file(PrefFileName); }
    QString jotter() const { return file(JotFileName); }
    QString schemes() const { return file(SchFileName); }
};

} // namespace qd
