// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayNotification.h"

#include "AppId.h"

#include <QTextBoundaryFinder>

namespace qd::notify {

namespace {

// Turns the texts of a day's messages into the fields of a notification, from its arguments alone.
// dayNotification takes the summary from summaryFor, which names the day through dayName, and
// passes each shown text through bodyLine. The lines stay unescaped until bodyText, which is told
// whether the service reads markup.
QString dayName(QDate date, QDate today, const QLocale &locale)
{
    if (date == today)
        return QStringLiteral("today");
    const QString format = date.year() == today.year() ? QStringLiteral("dddd d MMMM") : QStringLiteral("dddd d MMMM yyyy");
    return locale.toString(date, format);
}

QString summaryFor(qsizetype count, QDate date, QDate today, const QLocale &locale)
{
    const QString what = count == 1 ? QStringLiteral("message") : QStringLiteral("messages");
    return QStringLiteral("%1 %2 for %3").arg(locale.toString(qlonglong(count)), what, dayName(date, today, locale));
}

// One body line: one line whatever the text holds, and not too long.
QString bodyLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    if (line.size() <= MaxTextLength)
        return line;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    graphemes.setPosition(MaxTextLength);
    // The limit counts UTF-16 units and may fall inside a character. With a surrogate pair at
    // indexes 99 and 100, position 100 is no boundary, so the cut moves back to 99.
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    line.truncate(graphemes.position());
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line + u'\u2026';
}

} // namespace

std::optional<Notification> dayNotification(const QStringList &texts, QDate date, QDate today, const QLocale &locale)
{
    if (texts.isEmpty())
        return std::nullopt;
    Notification n;
    n.appName = QStringLiteral("Quillday");
    n.icon = AppId;
    n.summary = summaryFor(texts.size(), date, today, locale);
    // The "more" line takes the place of a text: five texts show whole, while six show four and
    // "and 2 more".
    const qsizetype shown = texts.size() <= MaxBodyLines ? texts.size() : MaxBodyLines - 1;
    for (qsizetype i = 0; i < shown; ++i)
        n.bodyLines << bodyLine(texts.at(i));
    if (shown < texts.size())
        n.bodyLines << QStringLiteral("and %1 more").arg(locale.toString(qlonglong(texts.size() - shown)));
    n.actions = QStringList{DefaultActionKey, QStringLiteral("Open Quillday")};
    // The desktop finds the program's entry, and so its name and icon.
    n.hints.insert(QStringLiteral("desktop-entry"), AppId);
    return n;
}

QString bodyText(const Notification &notification, bool serviceReadsMarkup)
{
    QString body = notification.bodyLines.join(u'\n');
    if (!serviceReadsMarkup)
        return body;
    // What can begin a tag or an entity of the markup; nothing else is
    // changed.
    body.replace(u'&', QStringLiteral("&amp;"));
    // The ampersand has to be replaced before this: done later, it would escape the ampersands of
    // the entities put in here.
    body.replace(u'<', QStringLiteral("&lt;"));
    body.replace(u'>', QStringLiteral("&gt;"));
    return body;
}

} // namespace qd::notify
