// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainWidgets.h"

#include "Appearance.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace qd {

namespace {
const char *const FixedWidthProperty = "qdFixedWidth";

// The face the layout was drawn with is not on Linux, and fontconfig's own
// choice for it (DejaVu Sans) is wider than the layout allows. Liberation
// Sans (Debian's fonts-liberation) stands in: at 13 pixels its texts are as
// wide as the layout's self-sized labels ("Go to month" 71.5 pixels against
// the layout's 71, "Date showing" 78.7 against 81), where DejaVu Sans runs
// 10 to 15 per cent wider and Liberation Sans Narrow 18 per cent narrower.
void substituteWindowFace()
{
    static const bool done = [] {
        QFont::insertSubstitution(WindowFontName, QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace

QFont windowFont()
{
    substituteWindowFace();
    QFont font(WindowFontName);
    font.setPixelSize(13);
    return font;
}

int layoutPixels(int points)
{
    // 120 pixels per inch, 72 points per inch; kept within what a font can be.
    return int(qBound(1.0, std::round(points * 120.0 / 72.0), 32767.0));
}

QFont layoutFont(const QString &face, int points)
{
    substituteWindowFace();
    QFont font(face);
    if (points > 0)
        font.setPixelSize(layoutPixels(points));
    return font;
}

QFrame *makePanel(QWidget *parent, const char *name, QRect geometry, Border border)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    switch (border) {
    case Border::Raised:
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    case Border::Sunken:
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case Border::Double:
        panel->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
        panel->setLineWidth(2);
        break;
    }
    return panel;
}

QFrame *makeBevelLine(QWidget *parent, const char *name, QRect geometry)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setGeometry(geometry.x(), geometry.y(), geometry.width(), 2);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return bevel;
}

QFrame *makeBevelBox(QWidget *parent, const char *name, QRect geometry)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setGeometry(geometry);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return bevel;
}

QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text, bool fixedCentred)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setProperty(FixedWidthProperty, fixedCentred);
    label->setAlignment(fixedCentred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    setLabelText(label, text);
    return label;
}

void setLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    if (!label->property(FixedWidthProperty).toBool())
        label->resize(qMax(label->sizeHint().width(), 1), label->height());
}

QPushButton *makeButton(QWidget *parent, const char *name, QRect geometry, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // Enter on a focused button presses it, as Space does. Neither window
    // has a default button: outside a dialog class this only concerns focus.
    button->setAutoDefault(true);
    return button;
}

namespace {

class StrayAltKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::KeyPress && isStrayAltKey(static_cast<QKeyEvent *>(event));
    }
};

} // namespace

void dropStrayAltKeys(QWidget *window)
{
    auto *filter = new StrayAltKeys(window);
    for (QWidget *control : window->findChildren<QWidget *>())
        control->installEventFilter(filter);
}

bool isStrayAltKey(const QKeyEvent *key)
{
    // An access key reaches its control as a shortcut before any key press
    // is sent, so a key press with Alt is one that none took.
    if (!(key->modifiers() & Qt::AltModifier) || key->text().isEmpty())
        return false;
    const QChar c = key->text().front();
    return c.isPrint() || c.isSurrogate() || c.category() == QChar::Other_PrivateUse;
}

} // namespace qd
