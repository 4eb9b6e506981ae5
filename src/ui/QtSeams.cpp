// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtSeams.h"

#include "PlainWidgets.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimeEdit>
#include <QWindow>

#include <limits>

namespace qd {

namespace {
const QString AppTitle = QStringLiteral("Quillday");

// The box breaks its text between words only: a word wider than a line was
// cut at the box's edge, with its end and the closing quote out of sight.
// Such a word keeps its start and its end and gives up its middle to an
// ellipsis until it fits a line.
QString elideLongWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QString word = text.mid(start, i - start);
        out += metrics.horizontalAdvance(word) > width ? metrics.elidedText(word, Qt::ElideMiddle, width) : word;
        if (i < text.size())
            out += text.at(i);
        start = i + 1;
    }
    return out;
}

// A box is as tall as its wrapped text: a question quoting a message of
// 3,000 words was 7,000 pixels high, its buttons far off the screen. The text
// shown keeps its start and its end and gives up its middle to an ellipsis
// until the box fits the screen; only the box's copy is shortened, never
// the message or name it quotes.
QString fitOnScreen(const QString &text, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return text;
    const QRect area = screen->availableGeometry();
    // The box wraps its text at about half the screen's width, 500 pixels at
    // most, beside its icon; the title bar, margins and buttons take the rest.
    const int width = qMax(100, qMin(area.width() / 2, 500) - 120);
    const int room = qMax(100, area.height() - 200);
    const QFontMetrics metrics(QApplication::font("QLabel"));
    auto height = [&](const QString &t) {
        const QRect bounds(0, 0, width, std::numeric_limits<int>::max() / 2);
        return metrics.boundingRect(bounds, Qt::TextWordWrap, t).height();
    };
    const QString all = elideLongWords(text, metrics, width);
    if (height(all) <= room)
        return all;
    // The first n and the last n characters, and the words cut there kept
    // within a line too.
    auto keep = [&](qsizetype n) {
        qsizetype head = n, tail = n;
        if (head > 0 && text.at(head - 1).isHighSurrogate())
            --head;
        if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
            --tail;
        return elideLongWords(text.left(head) + QChar(0x2026) + text.right(tail), metrics, width);
    };
    qsizetype lo = 0, hi = text.size() / 2;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (height(keep(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return keep(lo);
}

// Every box: in the middle of the window in front, or of the screen when no
// window of the program is on it yet, its text shown as plain text (it may
// quote a message or a file's name) and fitted to the screen.
class PlainBox : public QMessageBox {
public:
    PlainBox(QWidget *over, Icon icon, const QString &title, const QString &text, StandardButtons buttons)
        : QMessageBox(icon, title, fitOnScreen(text, over), buttons, over)
    {
        setTextFormat(Qt::PlainText);
    }

protected:
    // The box takes its size from its text only as it shows, after Qt placed
    // it by the size it had before, so it stood below and right of the middle.
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
        const QScreen *shownOn = over ? over->screen() : screen();
        if (!shownOn)
            return;
        const QRect area = shownOn->availableGeometry();
        QRect placed = frameGeometry();
        placed.moveCenter(over ? over->frameGeometry().center() : area.center());
        // Whole on the screen, its title bar first.
        placed.moveLeft(qMax(area.left(), qMin(placed.left(), area.right() - placed.width() + 1)));
        placed.moveTop(qMax(area.top(), qMin(placed.top(), area.bottom() - placed.height() + 1)));
        // The place is that of the frame, which the window manager has not
        // put round the box yet: a move alone would put the client area there.
        move(placed.topLeft());
        if (QWindow *native = windowHandle())
            native->setFramePosition(placed.topLeft());
    }
};

// The font chooser's sample at the size the windows draw its points, 120
// pixels per inch, not at the screen's 96. The chooser reads the chosen font
// from its own sample line, so that line stays as it is, out of sight, and
// a copy drawn at the windows' size stands in its place.
void showSampleAsDrawn(QFontDialog &dialog)
{
    auto *own = dialog.findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
    QLayout *layout = own ? own->parentWidget()->layout() : nullptr;
    if (!layout)
        return;
    auto *shown = new QLineEdit(own->text(), own->parentWidget());
    shown->setObjectName(QStringLiteral("FontSample"));
    shown->setAlignment(own->alignment());
    if (!layout->replaceWidget(own, shown)) {
        delete shown;
        return;
    }
    own->hide();
    auto follow = [shown](const QFont &font) {
        QFont drawn = font;
        if (font.pointSize() > 0)
            drawn.setPixelSize(layoutPixels(font.pointSize()));
        shown->setFont(drawn);
    };
    QObject::connect(&dialog, &QFontDialog::currentFontChanged, shown, follow);
    follow(dialog.currentFont());
}

} // namespace

QWidget *QtPrompter::owner() const
{
    // Over whichever window is in front: the main window is hidden while the
    // message dialog shows.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // A box stands in the middle of the window it belongs to; before that
    // window is on the screen (an error during the start-up), in the middle
    // of the screen, not around the place the window has not taken yet.
    if (m_parent && m_parent->isVisible())
        return m_parent;
    return nullptr;
}

void QtPrompter::error(const QString &text)
{
    PlainBox box(owner(), QMessageBox::Critical, AppTitle, text + QLatin1Char('.'), QMessageBox::Ok);
    box.exec();
}

void QtPrompter::notice(const QString &text)
{
    PlainBox box(owner(), QMessageBox::NoIcon, AppTitle, text, QMessageBox::Ok);
    box.exec();
}

bool QtPrompter::ask(Question kind, const QString &text)
{
    const bool yesNo = kind == Question::YesNo;
    PlainBox box(owner(), yesNo ? QMessageBox::Information : QMessageBox::Question,
                 yesNo ? QStringLiteral("Information") : QStringLiteral("Confirm"), text, QMessageBox::NoButton);
    QPushButton *first = box.addButton(yesNo ? QStringLiteral("&Yes") : QStringLiteral("OK"),
                                       yesNo ? QMessageBox::YesRole : QMessageBox::AcceptRole);
    QPushButton *second = box.addButton(yesNo ? QStringLiteral("&No") : QStringLiteral("Cancel"),
                                        yesNo ? QMessageBox::NoRole : QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    return box.clickedButton() == first;
}

std::optional<QString> QtPrompter::input(const QString &caption, const QString &prompt, const QString &initial)
{
    QInputDialog dialog(owner());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(255);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtPrompter::chooseFolder(const QString &caption, const QString &initial)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner(), caption, initial);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QColor> QtPrompter::chooseColour(const QColor &initial)
{
    const QColor chosen = QColorDialog::getColor(initial, owner());
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

// The chooser lists the faces the system has. A face it does not have (the
// window's own "MS Sans Serif") is shown as the face that stands in for it,
// which the windows draw, and keeps its own name while the user keeps that
// face: choosing it again must not store the stand-in's name.
std::optional<QFont> QtPrompter::chooseFont(const QFont &initial)
{
    const QString shownFace = QFontInfo(initial).family();
    QFont start = initial;
    start.setFamily(shownFace);
    // Qt's own chooser always, for its sample line.
    QFontDialog dialog(owner());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(start);
    showSampleAsDrawn(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QFont chosen = dialog.selectedFont();
    if (chosen.family() == shownFace)
        chosen.setFamily(initial.family());
    return chosen;
}

} // namespace qd

namespace qd {

std::optional<DailyTimeChoice> QtPrompter::chooseDailyTime(QTime current)
{
    QDialog dialog(owner());
    dialog.setWindowTitle(QStringLiteral("Daily reminder"));
    auto *form = new QFormLayout(&dialog);
    auto *time = new QTimeEdit(current.isValid() ? current : QTime(9, 0), &dialog);
    time->setObjectName(QStringLiteral("DailyTime"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Remind me each day &at:"), time);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *off = buttons->addButton(QStringLiteral("Turn &off"), QDialogButtonBox::DestructiveRole);
    off->setObjectName(QStringLiteral("DailyOff"));
    // Nothing to turn off while no reminder is set.
    off->setEnabled(current.isValid());
    form->addRow(buttons);
    bool turnOff = false;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(off, &QPushButton::clicked, &dialog, [&] {
        turnOff = true;
        dialog.accept();
    });
    time->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (turnOff)
        return DailyTimeChoice{true, QTime()};
    const QTime chosen = time->time();
    return DailyTimeChoice{false, QTime(chosen.hour(), chosen.minute())};
}

} // namespace qd
