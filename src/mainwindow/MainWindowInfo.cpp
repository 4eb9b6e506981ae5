// SPDX-License-Identifier: GPL-3.0-or-later
// The Information page: the about scroller and the fixed texts.
#include "MainWindow.h"

#include "Constants.h"
#include "Convert.h"
#include "Error.h"
#include "PlainWidgets.h"
#include "ScrollText.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <limits>

using namespace qd;


void MainWindow::setupInfo()
{
    m_scrollText = scrollText();

    m_thanksText->setPlainText(QStringList{
        QStringLiteral("Quillday v") + Version + QStringLiteral(", a small desktop reminder for Linux, written in C++ with Qt."),
        QStringLiteral("Free software under the GNU General Public License, version 3 or later"),
        QStringLiteral("(GPL-3.0-or-later): you may share and change it. It comes with no warranty."),
        QString(),
        QStringLiteral("Thanks to everyone who tried the early versions,"),
        QStringLiteral("told us what went wrong and asked for what was missing:"),
        QStringLiteral("many of the features you see came from your letters."),
        QString(),
        QStringLiteral("Qt is a trademark of The Qt Company Ltd."),
        QString(),
        QStringLiteral("Enjoy your days, and never miss a birthday again!"),
    }.join(QLatin1Char('\n')));
}

void MainWindow::onScrollTick()
{
    // The counter is an edit the user may type into. Text that is not a whole
    // number counts as 0 rather than raising an error box five times a
    // second, and is left as typed until a line is taken.
    qint32 n = 0;
    bool readable = true;
    try {
        n = StrToInt(m_scrollLineNumber->text());
    } catch (const QuilldayError &) {
        readable = false;
    }

    for (QLabel *line : m_scrollLines)
        line->move(line->x(), line->y() - 2);

    // Repaint at the new places; anything else pending runs here too.
    QCoreApplication::processEvents();

    bool wrapped = false;
    for (QLabel *line : m_scrollLines) {
        if (line->y() + line->height() >= 0)
            continue;
        line->move(line->x(), m_scrollPanel->height());
        // A counter typed at the top of the range starts over instead of
        // overflowing.
        n = n == std::numeric_limits<qint32>::max() ? 0 : n + 1;
        if (n >= 0 && n < m_scrollText.size() && m_scrollText.at(n) == ScrollEndMark)
            n = 0;
        setLabelText(line, n >= 0 && n < m_scrollText.size() ? m_scrollText.at(n) : QString());
        wrapped = true;
    }

    const QString text = QString::number(n);
    if ((readable || wrapped) && m_scrollLineNumber->text() != text)
        m_scrollLineNumber->setText(text);
}

void MainWindow::onScrollClicked()
{
    if (m_scrollTimer->isActive())
        m_scrollTimer->stop();
    else
        m_scrollTimer->start();
    m_scrollButton->setText(m_scrollTimer->isActive() ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
}

void MainWindow::onScrollPanelDoubleClicked() { m_scrollLineNumber->setVisible(m_scrollLineNumber->isHidden()); }
