// SPDX-License-Identifier: GPL-3.0-or-later
// Reminders without the window, in the page control's popup menu beside
// "Start at login": "At login show" (what the login start shows when
// something is due, kept in the preferences file and stored at the quit
// like every other setting) and "Remind me each day at…" (the daily
// reminder's timer, the same command as `quillday --daily`, written at once).
#include "MainWindow.h"

#include "DailyReminder.h"
#include "DailyUnits.h"
#include "Error.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace qd;

namespace {

// What the daily reminder's command said, for a box: its lines without the
// program's name, which a box has in its title.
QString toldInABox(const QString &text)
{
    QStringList lines = text.trimmed().split(u'\n');
    for (QString &line : lines) {
        if (line.startsWith(QLatin1StringView("quillday: ")))
            line.remove(0, 10);
    }
    return lines.join(u'\n');
}

} // namespace

void MainWindow::buildReminderMenus()
{
    m_loginShowsMenu = m_pagesMenu->addMenu(QStringLiteral("At login show"));
    m_loginShowsMenu->setObjectName(QStringLiteral("LoginShowsMen"));
    m_loginShows = new QActionGroup(m_loginShowsMenu);
    m_loginShows->setExclusive(true);
    const auto item = [this](const char *name, const QString &caption, LoginShows shows) {
        QAction *action = m_loginShowsMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setData(int(shows));
        m_loginShows->addAction(action);
        return action;
    };
    m_loginShowsWindow = item("LoginShowsWindow", QStringLiteral("Window"), LoginShows::Window);
    m_loginShowsNotification = item("LoginShowsNotification", QStringLiteral("Notification"), LoginShows::Notification);
    m_loginShowsBoth = item("LoginShowsBoth", QStringLiteral("Window and notification"), LoginShows::Both);
    m_loginShowsWindow->setChecked(true);

    m_dailyReminder = m_pagesMenu->addAction(QStringLiteral("Remind me each day at\u2026"));
    m_dailyReminder->setObjectName(QStringLiteral("DailyReminder"));
}

void MainWindow::setupReminders()
{
    connect(m_dailyReminder, &QAction::triggered, this, [this] { guard([this] { onDailyReminderClicked(); }); });
}

LoginShows MainWindow::shownLoginShows() const
{
    const QAction *ticked = m_loginShows->checkedAction();
    return ticked ? LoginShows(ticked->data().toInt()) : LoginShows::Window;
}

void MainWindow::showLoginShows(LoginShows shows)
{
    for (QAction *action : m_loginShows->actions())
        action->setChecked(LoginShows(action->data().toInt()) == shows);
}

// The chooser opens at the time set now; its answer runs the command of
// `quillday --daily HH:MM|off`, whose failure shows in the error box and
// whose outcome (with what to do when no user manager runs) in a notice.
void MainWindow::onDailyReminderClicked()
{
    const QString unitFolder = notify::userUnitFolder();
    const std::optional<QTime> current = notify::dailyReminderTime(unitFolder);
    const std::optional<DailyTimeChoice> choice = prompter().chooseDailyTime(current.value_or(QTime()));
    if (!choice)
        return;
    const QString word = choice->off ? QStringLiteral("off") : choice->at.toString(QStringLiteral("HH:mm"));
    const notify::CommandOutput done = notify::runDailyCommand({word}, m_services.programPath, clock().now());
    if (done.code != 0) {
        QString why = toldInABox(done.err);
        // The error box ends the text with its own full stop.
        if (why.endsWith(u'.'))
            why.chop(1);
        throw QuilldayError(why);
    }
    prompter().notice(toldInABox(done.out + done.err));
}
