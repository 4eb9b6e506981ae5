// "Start at login" in the page control's popup menu: an XDG autostart entry
// that starts the program with /P /QNM at every login.
#include "TMF.h"

#include "Autostart.h"

#include <QAction>
#include <QMenu>

using namespace qd;

void TMF::setupAutostart()
{
    // The tick shows the entry as it is on disk whenever the menu opens: the
    // shell command or another program may have changed it meanwhile.
    connect(QPrefsMen, &QMenu::aboutToShow, this, [this] {
        bool on = false;
        try {
            on = autostart::isOn(autostart::entryPath());
        } catch (const QuilldayError &) {
            // An entry that cannot be read shows as off; ticking it reports why.
        }
        StartAtLogin->setChecked(on);
    });
    connect(StartAtLogin, &QAction::triggered, this, [this] {
        if (!guard([this] { StartAtLoginClick(); }))
            StartAtLogin->setChecked(!StartAtLogin->isChecked());
    });
}

// The action has already taken its new tick; a failure puts it back.
void TMF::StartAtLoginClick()
{
    const QString path = autostart::entryPath();
    if (StartAtLogin->isChecked())
        autostart::turnOn(path, m_services.programPath);
    else
        autostart::turnOff(path);
}
