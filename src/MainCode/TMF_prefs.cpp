// The preferences, the jotter and the schemes as the window shows them, and
// the scheme commands. The session reads and writes the files.
#include "TMF.h"

#include "PlainWidgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>

using namespace qd;

// The position of the selected scheme; with none selected the user is told
// so and it is -1.
int TMF::chosenScheme()
{
    const QList<QListWidgetItem *> selected = SList->selectedItems();
    const int row = selected.isEmpty() ? -1 : SList->row(selected.first());
    if (row >= 0 && row < m_session.schemes().count())
        return row;
    prompter().notice(QStringLiteral("Please choose a scheme"));
    return -1;
}

void TMF::setupPrefs()
{
    // The jotter keeps out what its file cannot hold; the notice says why.
    connect(Jot, &JotterEdit::refused, this, [this](const QString &why) {
        guard([&] { prompter().notice(QStringLiteral("The jotter cannot keep that text: ") + why); });
    });
}

// ---- preferences ----------------------------------------------------------

// The settings as the controls hold them now.
PrefsState TMF::currentPrefs() const
{
    PrefsState s = m_session.prefs().state();
    s.clock = Clock->isChecked();
    s.jotter = Jotter->isChecked();
    s.calOn = !CalVis->isHidden();
    s.look = m_look;
    return s;
}

void TMF::showPrefs(const PrefsState &s)
{
    Clock->setChecked(s.clock);
    Jotter->setChecked(s.jotter);
    CalVis->setVisible(s.calOn);
    setLook(s.look);
    if (s.runDisp)
        setLabelText(RunDisp, *s.runDisp);
    if (s.lastLoadDisp)
        setLabelText(LastLoadDisp, *s.lastLoadDisp);
}

void TMF::prefsRead(const PrefsState &state)
{
    showPrefs(state);
}

// ---- jotter ---------------------------------------------------------------

void TMF::jotterRead(const QString &text)
{
    Jot->load(text);
}

// ---- schemes --------------------------------------------------------------

void TMF::schemesRead(const QStringList &names)
{
    SList->clear();
    SList->addItems(names);
}

void TMF::AddSchClick()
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
    m_session.addScheme(name, m_look);
}

void TMF::RemSchClick()
{
    const int row = chosenScheme();
    if (row < 0)
        return;
    if (!prompter().ask(Prompter::Question::YesNo, QStringLiteral("Really delete this scheme?")))
        return;
    m_session.removeScheme(row);
}

void TMF::AppSchClick()
{
    const int row = chosenScheme();
    if (row < 0)
        return;
    Appearance a = m_look;
    try {
        m_session.applyScheme(row, a);
    } catch (...) {
        setLook(a); // the fields before the bad one stay applied
        throw;
    }
    setLook(a);
    UDAll();
}
