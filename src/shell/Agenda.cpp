// SPDX-License-Identifier: GPL-3.0-or-later
#include "Agenda.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qd {

// Renders the same list of days as JSON or as tab-separated text, and supplies the words for an
// empty day. In both formats a daysLeft above 0 is what makes a message a notice. A day without
// messages keeps its place in the JSON with an empty array, but leaves no line in the
// tab-separated text.
QByteArray agendaJson(const std::vector<AgendaDay> &days)
{
    QJsonArray list;
    for (const AgendaDay &day : days) {
        QJsonArray messages;
        for (const AgendaMessage &m : day.messages) {
            QJsonObject o{{QStringLiteral("text"), m.text},
                          {QStringLiteral("rule"), m.rule},
                          {QStringLiteral("line"), m.line},
                          {QStringLiteral("notice"), m.daysLeft > 0}};
            // Added before the append, which copies the object into the array. The key is absent
            // for the day's own message, whereas the tab-separated form writes 0 there.
            if (m.daysLeft > 0)
                o.insert(QStringLiteral("daysLeft"), m.daysLeft);
            messages.append(o);
        }
        list.append(QJsonObject{{QStringLiteral("date"), day.date.toString(Qt::ISODate)},
                                {QStringLiteral("weekday"), day.weekday},
                                {QStringLiteral("messages"), messages}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("days"), list}}).toJson(QJsonDocument::Indented);
}

namespace {

QString tsvField(QString text)
{
    // The backslash goes first. Done last, it would double the one just written for a tab, and \t
    // would read back as a backslash and a t.
    text.replace(QChar(u'\\'), QLatin1StringView("\\\\"));
    text.replace(QChar(u'\t'), QLatin1StringView("\\t"));
    text.replace(QChar(u'\n'), QLatin1StringView("\\n"));
    text.replace(QChar(u'\r'), QLatin1StringView("\\r"));
    return text;
}

} // namespace

QString agendaTsv(const std::vector<AgendaDay> &days)
{
    // Written even when there are no days, so the output has at least its heading.
    QString out = QStringLiteral("date\tweekday\tkind\tdays_left\tline\trule\ttext\n");
    for (const AgendaDay &day : days) {
        for (const AgendaMessage &m : day.messages) {
            // Only weekday, rule and text pass through tsvField. The ISO date, the fixed words and
            // the numbers hold no tab, line end or backslash.
            out += day.date.toString(Qt::ISODate) + QChar(u'\t') + tsvField(day.weekday) + QChar(u'\t') +
                   (m.daysLeft > 0 ? QLatin1StringView("notice") : QLatin1StringView("message")) + QChar(u'\t') +
                   QString::number(m.daysLeft) + QChar(u'\t') + QString::number(m.line) + QChar(u'\t') +
                   tsvField(m.rule) + QChar(u'\t') + tsvField(m.text) + QChar(u'\n');
        }
    }
    return out;
}

// Only the language counts, not the country, so Austrian German also gets "(nichts)". A language
// without a case, Norwegian Nynorsk for one, falls back to English.
QString nothingOnTheDay(const QLocale &locale)
{
    // Qt has no words of the locale for this; these are the program's own.
    switch (locale.language()) {
    case QLocale::German: return QStringLiteral("(nichts)");
    case QLocale::French: return QStringLiteral("(rien)");
    case QLocale::Spanish: return QStringLiteral("(nada)");
    case QLocale::Portuguese: return QStringLiteral("(nada)");
    case QLocale::Italian: return QStringLiteral("(niente)");
    case QLocale::Dutch: return QStringLiteral("(niets)");
    case QLocale::Swedish: return QStringLiteral("(inget)");
    case QLocale::Danish: return QStringLiteral("(intet)");
    case QLocale::NorwegianBokmal: return QStringLiteral("(ingenting)");
    case QLocale::Finnish: return QStringLiteral("(ei mitään)");
    case QLocale::Polish: return QStringLiteral("(nic)");
    case QLocale::Czech: return QStringLiteral("(nic)");
    default: return QStringLiteral("(nothing)");
    }
}

} // namespace qd
