// The preferences, the jotter and the schemes as the window shows them, and
// the scheme commands. The core reads and writes the files.
#include "TMF.h"

#include "Charset.h"
#include "PlainWidgets.h"
#include "SchemeFile.h"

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
    if (row >= 0 && row < m_core.schemes.SchCount())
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
    PrefsState s = m_core.prefs.state();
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

void TMF::ReadP()
{
    PrefsState s = currentPrefs();
    try {
        m_core.prefs.read(s);
    } catch (...) {
        showPrefs(s); // what came before the bad value stays applied
        throw;
    }
    showPrefs(s);
}

void TMF::WriteP()
{
    m_core.prefs.write(currentPrefs(), clock().now(), m_forms);
}

// ---- jotter ---------------------------------------------------------------

void TMF::ReadJ()
{
    Jot->unload();
    Jot->load(m_core.jotter.read());
}

void TMF::WriteJ()
{
    m_core.jotter.write(Jot->fileText());
}

// ---- schemes --------------------------------------------------------------

void TMF::ReadS()
{
    SList->clear();
    m_core.schemes.read();
    for (const QString &line : m_core.schemes.SListI())
        SList->addItem(schemeName(line));
}

void TMF::WriteS()
{
    m_core.schemes.write();
}

void TMF::AddSchClick()
{
    const QString name = prompter()
                             .input(QStringLiteral("Add scheme"), QStringLiteral("Please enter a name for your scheme..."),
                                    QString())
                             .value_or(QString());
    if (name.isEmpty())
        return;
    // A separator in the name would shift every field of the line by one;
    // Ctrl-Z or a character outside the set would spoil the file.
    if (const auto why = whyUnstorable(name, FieldUse::Field)) {
        prompter().notice(QStringLiteral("This name cannot be used: ") + *why);
        return;
    }
    m_core.schemes.add(name, m_look);
    ReadS();
}

void TMF::RemSchClick()
{
    const int row = chosenScheme();
    if (row < 0)
        return;
    if (!prompter().ask(Prompter::Question::YesNo, QStringLiteral("Really delete this scheme?")))
        return;
    m_core.schemes.removeAt(row);
    ReadS();
}

void TMF::AppSchClick()
{
    const int row = chosenScheme();
    if (row < 0)
        return;
    Appearance a = m_look;
    try {
        applySchemeLine(m_core.schemes.SListI().at(row), a);
    } catch (...) {
        setLook(a); // the fields before the bad one stay applied
        throw;
    }
    setLook(a);
    UDAll();
}
