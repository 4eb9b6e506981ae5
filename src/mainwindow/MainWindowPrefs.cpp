// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences, the jotter and the schemes as the window shows them, and
// the scheme commands. The session reads and writes the files.
#include "MainWindow.h"

#include "CalendarPanel.h"
#include "JotterEdit.h"
#include "PlainWidgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>

using namespace qd;

// The position of the selected scheme; with none selected the user is told
// so and it is -1.
int MainWindow::selectedScheme()
{
    const QList<QListWidgetItem *> selected = m_schemeList->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_schemeList->row(selected.first());
    if (row >= 0 && row < m_session.schemes().count())
        return row;
    prompter().notice(QStringLiteral("Please choose a scheme"));
    return -1;
}

void MainWindow::setupPrefs()
{
    // The jotter keeps out what its file cannot hold; the notice says why.
    connect(m_jotter, &JotterEdit::refused, this, [this](const QString &why) {
        guard([&] { prompter().notice(QStringLiteral("The jotter cannot keep that text: ") + why); });
    });
}

// ---- preferences ----------------------------------------------------------

// The settings as the controls hold them now.
PrefsState MainWindow::shownPrefs() const
{
    PrefsState s = m_session.prefs().state();
    s.clock = m_clockSwitch->isChecked();
    s.jotter = m_jotterSwitch->isChecked();
    s.calOn = !m_calendarPanel->isHidden();
    s.look = m_session.appearance();
    s.loginShows = shownLoginShows();
    return s;
}

void MainWindow::showPrefs(const PrefsState &s)
{
    m_clockSwitch->setChecked(s.clock);
    m_jotterSwitch->setChecked(s.jotter);
    m_calendarPanel->setVisible(s.calOn);
    showAppearance(s.look);
    showLoginShows(s.loginShows);
    if (s.runDisp)
        setLabelText(m_runCount, *s.runDisp);
    if (s.lastLoadDisp)
        setLabelText(m_lastLoaded, *s.lastLoadDisp);
}

void MainWindow::prefsRead(const PrefsState &state)
{
    showPrefs(state);
}

// ---- jotter ---------------------------------------------------------------

void MainWindow::jotterRead(const QString &text)
{
    m_jotter->load(text);
}

// ---- schemes --------------------------------------------------------------

void MainWindow::schemesRead(const QStringList &names)
{
    m_schemeList->clear();
    m_schemeList->addItems(names);
}

void MainWindow::onAddSchemeClicked()
{
    const QString name = prompter()
                             .input(QStringLiteral("Add scheme"), QStringLiteral("Please enter a name for your scheme..."),
                                    QString())
                             .value_or(QString());
    if (name.isEmpty())
        return;
    if (const auto why = m_session.schemeNameRefusal(name)) {
        prompter().notice(*why);
        return;
    }
    m_session.addScheme(name);
}

void MainWindow::onRemoveSchemeClicked()
{
    const int row = selectedScheme();
    if (row < 0)
        return;
    // The scheme as it stands now: the list may be read again meanwhile.
    const LineRef<QString> scheme = m_session.schemeAt(row);
    if (!prompter().ask(Prompter::Question::YesNo, QStringLiteral("Really delete this scheme?")))
        return;
    m_session.removeScheme(scheme);
}

void MainWindow::onApplySchemeClicked()
{
    const int row = selectedScheme();
    if (row < 0)
        return;
    m_session.applyScheme(row);
    spreadAppearance();
}
