// Font and colours, and UDAll, which spreads them to the other controls.
#include "TMF.h"

#include "Charset.h"
#include "PlainWidgets.h"
#include "ShownColour.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace qd;

namespace {

void setRoles(QWidget *w, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles)
{
    QPalette p = w->palette();
    for (const auto &[role, colour] : roles)
        p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

void TMF::setupAppearance()
{
    setLook(m_look);
}

// The three holders: the example box (font, font colour, page colour), the
// window (form colour, which its pages and panels show too) and the jotter.
void TMF::setLook(const Appearance &a)
{
    m_look = a;
    // The stored size is in points at the layout's 120 pixels per inch, as
    // the window font is; a size that is no size (a hand-edited file) is
    // kept as a number only.
    ExBox->setFont(layoutFont(m_look.fontName, m_look.fontSize));
    // A large font shows the start of the sample, not its end.
    ExBox->setCursorPosition(0);
    setRoles(ExBox, {{QPalette::Text, shownColour(m_look.fontColour)}, {QPalette::Base, shownColour(m_look.pageColour)}});
    QPalette p = palette();
    p.setColor(QPalette::Window, shownColour(m_look.formColour));
    setPalette(p);
    setAutoFillBackground(true);
    setRoles(Jot, {{QPalette::Base, shownColour(m_look.jotColour)}});
}

void TMF::UDAll()
{
    const QFont font = ExBox->font();
    const QColor text = shownColour(m_look.fontColour);
    const QColor page = shownColour(m_look.pageColour);
    const QColor form = shownColour(m_look.formColour);
    for (QWidget *w : {static_cast<QWidget *>(AMList), static_cast<QWidget *>(TMMem)}) {
        w->setFont(font);
        setRoles(w, {{QPalette::Text, text}, {QPalette::Base, page}});
    }
    setRoles(SList, {{QPalette::Base, page}});
    Cal->setColor(page);
    setRoles(InfMem, {{QPalette::Base, form}});
    setRoles(KeyMem, {{QPalette::Base, page}});
    setRoles(BetaMem, {{QPalette::Base, page}});
}

// The colour chooser gives a plain RGB colour, never a system colour.
std::optional<qint32> TMF::pickColour()
{
    const std::optional<QColor> chosen = prompter().chooseColour(m_chooserColour);
    if (!chosen)
        return std::nullopt;
    m_chooserColour = *chosen;
    return colourValue(*chosen);
}

void TMF::ChFontClick()
{
    const std::optional<QFont> chosen = prompter().chooseFont(m_chooserFont);
    if (!chosen)
        return;
    // The face name goes into the preferences and scheme files; one they
    // cannot hold would make every later save fail.
    const QString face = chosen->family().left(MaxFontName);
    if (const auto why = whyUnstorable(face, FieldUse::Field)) {
        prompter().notice(QStringLiteral("This font cannot be used: ") + *why);
        return;
    }
    m_chooserFont = *chosen;
    Appearance a = m_look;
    setFontName(a, face);
    if (chosen->pointSize() > 0)
        a.fontSize = chosen->pointSize();
    setLook(a);
}

// Each colour button sets its own value; the change shows at once where
// the value is held, and reaches the other controls at the next UDAll.
void TMF::chooseColourFor(qint32 Appearance::*value)
{
    if (const auto c = pickColour()) {
        Appearance a = m_look;
        a.*value = *c;
        setLook(a);
    }
}

void TMF::FontColClick() { chooseColourFor(&Appearance::fontColour); }

void TMF::ChPageColClick() { chooseColourFor(&Appearance::pageColour); }

void TMF::FormColClick() { chooseColourFor(&Appearance::formColour); }

void TMF::JotColClick() { chooseColourFor(&Appearance::jotColour); }

void TMF::ResetColsClick()
{
    setLook(resetAppearance());
    UDAll();
}

QColor TMF::shownColour(qint32 value) const
{
    return resolveColour(value, QApplication::palette());
}
