// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How dates, times and names are written for one locale. Date text is the
// locale's short numeric date form with a four-digit year; it is what the
// message file stores, so reading it back must give the same date.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

namespace qd {

class DateForms {
public:
    // English names and "dd/MM/yyyy", "HH:mm:ss".
    DateForms();
    static DateForms fromLocale(const QLocale &locale);

    const QString &shortDateFormat() const { return m_dateFormat; }
    const QString &longTimeFormat() const { return m_timeFormat; }

    QString dateText(QDate date) const;
    // Accepts a day and month of one or two digits and a four-digit year.
    std::optional<QDate> parseDate(QStringView text) const;
    // As parseDate, but throws "'<text>' is not a valid date".
    QDate toDate(const QString &text) const;
    QString timeText(QTime time) const;

    // Weekdays are numbered 1 (Sunday) to 7 (Saturday), months 1 to 12. The
    // short weekday name is written into the message file, so it is the
    // English one where the file cannot hold the locale's; the other names
    // are only shown on screen (the clock, the calendar panels, the month of
    // an "M" line) and are always the locale's. English stands in only where
    // the locale has no name.
    const QString &shortDayName(int weekday) const { return m_shortDays[weekday - 1]; }
    const QString &longDayName(int weekday) const { return m_longDays[weekday - 1]; }
    const QString &shortMonthName(int month) const { return m_shortMonths[month - 1]; }
    const QString &longMonthName(int month) const { return m_longMonths[month - 1]; }

    static int weekdayOf(QDate date) { return date.dayOfWeek() % 7 + 1; }

private:
    void setDateFormat(const QString &format);

    enum class Part { Day, Month, Year, Literal };
    struct Token {
        Part part;
        int width; // digits written: 1 or 2 for day and month, 4 for the year
        QString literal;
    };

    QString m_dateFormat;
    QString m_timeFormat;
    QLocale m_timeLocale;
    std::vector<Token> m_tokens;
    QStringList m_shortDays, m_longDays, m_shortMonths, m_longMonths;
};

// The date form a locale's short date format becomes: the year widened to
// four digits; "dd/MM/yyyy" where the form is not plain numbers.
QString numericDateFormat(const QString &localeShortFormat);
// The locale's long time form without its time-zone part.
QString timeFormatWithoutZone(const QString &localeLongTimeFormat);

} // namespace qd
