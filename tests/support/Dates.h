// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as the tests write them: ISO dates, and the date forms of a British
// locale (dd/MM/yyyy, as the generated files are written).
#include "DateForms.h"

#include <QDate>
#include <QLocale>

namespace qd::testing {

inline QDate iso(const char *text) { return QDate::fromString(QLatin1StringView(text), Qt::ISODate); }

inline const DateForms &britishForms()
{
    static const DateForms forms = DateForms::fromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    return forms;
}

} // namespace qd::testing
