// SPDX-License-Identifier: GPL-3.0-or-later
// "Start at login" in the page control's popup menu: an XDG autostart entry
// that starts the program with /P /QNM at every login.
#include "MainWindow.h"

#include "Autostart.h"

#include <QAction>
#include <QMenu>

using namespace qd;

void MainWindow::setupAutostart()
{
    // The tick shows the entry as it is on disk whenever the menu opens: the
    // shell command or another program may have changed it meanwhile.
    connect(m_pagesMenu, &QMenu::aboutToShow, this, [this] {
        bool on = false;
        try {
            on = autostart::isOn(autostart::entryPath());
        } catch (const QuilldayError &) {
            // An entry that cannot be read shows as off; ticking it reports why.
        }
        m_startAtLogin->setChecked(on);
    });
    connect(m_startAtLogin, &QAction::triggered, this, [this] {
        if (!guard([this] { onStartAtLoginToggled(); }))
            m_startAtLogin->setChecked(!m_startAtLogin->isChecked());
    });
}

// The action has already taken its new tick; a failure puts it back.
void MainWindow::onStartAtLoginToggled()
{
    const QString path = autostart::entryPath();
    if (m_startAtLogin->isChecked())
        autostart::turnOn(path, m_services.programPath);
    else
        autostart::turnOff(path);
}
