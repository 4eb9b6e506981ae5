// SPDX-License-Identifier: GPL-3.0-or-later
// Font and colours, and UDAll (spreadAppearance), which spreads them to the
// other controls.
#include "MainWindow.h"

#include "CalendarPanel.h"
#include "Charset.h"
#include "JotterEdit.h"
#include "MessageListView.h"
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

void MainWindow::setupAppearance()
{
    showAppearance(m_session.appearance());
}

void MainWindow::appearanceChanged(const Appearance &appearance)
{
    showAppearance(appearance);
}

// The three holders: the example box (font, font colour, page colour), the
// window (form colour, which its pages and panels show too) and the jotter.
void MainWindow::showAppearance(const Appearance &appearance)
{
    // The stored size is in points at the layout's 120 pixels per inch, as
    // the window font is; a size that is no size (a hand-edited file) is
    // kept as a number only.
    m_example->setFont(layoutFont(appearance.fontName, appearance.fontSize));
    // A large font shows the start of the sample, not its end.
    m_example->setCursorPosition(0);
    setRoles(m_example,
             {{QPalette::Text, shownColour(appearance.fontColour)}, {QPalette::Base, shownColour(appearance.pageColour)}});
    QPalette p = palette();
    p.setColor(QPalette::Window, shownColour(appearance.formColour));
    setPalette(p);
    setAutoFillBackground(true);
    setRoles(m_jotter, {{QPalette::Base, shownColour(appearance.jotColour)}});
}

void MainWindow::spreadAppearance()
{
    const QFont font = m_example->font();
    const Appearance &appearance = m_session.appearance();
    const QColor text = shownColour(appearance.fontColour);
    const QColor page = shownColour(appearance.pageColour);
    const QColor form = shownColour(appearance.formColour);
    for (QWidget *w : {static_cast<QWidget *>(m_messageList), static_cast<QWidget *>(m_dayMessages)}) {
        w->setFont(font);
        setRoles(w, {{QPalette::Text, text}, {QPalette::Base, page}});
    }
    setRoles(m_schemeList, {{QPalette::Base, page}});
    m_calendar->setColor(page);
    setRoles(m_optionsText, {{QPalette::Base, form}});
    setRoles(m_keyText, {{QPalette::Base, page}});
    setRoles(m_thanksText, {{QPalette::Base, page}});
}

// The colour chooser gives a plain RGB colour, never a system colour.
std::optional<qint32> MainWindow::pickColour()
{
    const std::optional<QColor> chosen = prompter().chooseColour(m_chooserColour);
    if (!chosen)
        return std::nullopt;
    m_chooserColour = *chosen;
    return colourValue(*chosen);
}

void MainWindow::onFontClicked()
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
    Appearance a = m_session.appearance();
    setFontName(a, face);
    if (chosen->pointSize() > 0)
        a.fontSize = chosen->pointSize();
    m_session.setAppearance(a);
}

// Each colour button sets its own value; the change shows at once where
// the value is held, and reaches the other controls at the next UDAll.
void MainWindow::chooseColourFor(qint32 Appearance::*value)
{
    if (const auto c = pickColour()) {
        Appearance a = m_session.appearance();
        a.*value = *c;
        m_session.setAppearance(a);
    }
}

void MainWindow::onFontColourClicked() { chooseColourFor(&Appearance::fontColour); }

void MainWindow::onPageColourClicked() { chooseColourFor(&Appearance::pageColour); }

void MainWindow::onFormColourClicked() { chooseColourFor(&Appearance::formColour); }

void MainWindow::onJotterColourClicked() { chooseColourFor(&Appearance::jotColour); }

void MainWindow::onResetClicked()
{
    m_session.setAppearance(resetAppearance());
    spreadAppearance();
}

QColor MainWindow::shownColour(qint32 value) const
{
    return resolveColour(value, QApplication::palette());
}
