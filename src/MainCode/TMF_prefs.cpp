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
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    // Remember where the jotter's text changed, then check just that part
    // once the change is complete.
    connect(Jot->document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (added <= 0)
            return;
        m_jotFrom = m_jotFrom < 0 ? from : qMin(m_jotFrom, from);
        m_jotTo = qMax(m_jotTo, from + added);
    });
    connect(Jot, &QPlainTextEdit::textChanged, this, [this] { guard([this] { refuseUnstorableJot(); }); });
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

// The jotter's text with CR LF between its lines, as the file holds it.
// Taken raw, so that a no-break space stays what it is.
QString TMF::jotText() const
{
    QString text = Jot->document()->toRawText();
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n'))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

void TMF::ReadJ()
{
    Jot->clear();
    QString text = m_core.jotter.read();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Jot->setPlainText(text);
}

void TMF::WriteJ()
{
    m_core.jotter.write(jotText());
}

// A character the file cannot hold is taken out again as soon as it is typed
// or pasted: Ctrl-Z would end the file at the next load, and a character
// outside the file's character set has no byte to be written as.
void TMF::refuseUnstorableJot()
{
    const int from = m_jotFrom, to = m_jotTo;
    m_jotFrom = m_jotTo = -1;
    if (from < 0)
        return;
    QTextDocument *doc = Jot->document();
    const int end = qMin(to, doc->characterCount());
    QString added;
    for (int pos = from; pos < end; ++pos) {
        const QChar c = doc->characterAt(pos);
        added += c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? QChar(u'\n') : c;
    }
    if (!whyUnstorable(added, FieldUse::FreeText))
        return;
    std::optional<QString> why;
    QTextCursor cursor(doc);
    bool editing = false;
    for (int pos = end - 1; pos >= from; --pos) {
        const QChar c = doc->characterAt(pos);
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            continue;
        // Half of a surrogate pair has no byte either, whatever the encoder says.
        auto bad = whyUnstorable(QString(c), FieldUse::FreeText);
        if (!bad && c.isSurrogate())
            bad = whyUnstorable(added, FieldUse::FreeText);
        if (!bad)
            continue;
        why = bad;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(pos);
        cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (editing) {
        cursor.endEditBlock();
        m_jotFrom = m_jotTo = -1; // the removal itself added nothing
    }
    if (why)
        prompter().notice(QStringLiteral("The jotter cannot keep that text: ") + *why);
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
