// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageDialog.h"

#include "CalendarPanel.h"
#include "CaptionBar.h"
#include "Guard.h"
#include "PlainWidgets.h"
#include "RuleOptionsPanel.h"
#include "Session.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

#include <limits>

using namespace qd;

namespace {

// Builds the message dialog by hand at fixed pixel positions, fills it from a session's edit and
// passes the user's choices back. buildLayout creates and connects the controls once; showFill
// then loads an edit into them. On OK, choices() and the options panel are read, the session may
// refuse them, and otherwise it stores them. OK and Cancel both leave through closeToMain, which
// announces the closing before hiding the window. Handlers connected to controls run through
// guard.
QRadioButton *makeRadio(QWidget *parent, const char *name, QRect geometry, const QString &caption)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

// The single border around the title bar and the client area.
constexpr int BorderWidth = 1;
// Used both for the panel's own height and for the growth of the window, so the two stay equal.
// The panel's lowest control ends at 120 + 17 = 137, which has to stay within this height.
constexpr int OptionsHeight = 142;

// Both captions mark the letter e, so Alt+E opens the options part and closes it again.
const QString MoreCaption = QStringLiteral("Mor&e \u00bb");
const QString LessCaption = QStringLiteral("L&ess \u00ab");

} // namespace

MessageDialog::MessageDialog(Session &session, Clock &clock, Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_session(session)
    , m_clock(clock)
    , m_prompter(prompter)
{
    buildLayout();
    // Escape cancels, wherever the focus is in the dialog.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { guard([this] { onCancelClicked(); }); });
    dropStrayAltKeys(this);
    // The month label is created empty and the calendar sends no change for the date it starts on,
    // so the first display is asked for here.
    guard([this] { onCalendarChanged(); });
}

// Handlers such as onOkClicked can throw, and Qt does not support exceptions passing out of a slot
// into its event loop, so they are run by qd::guarded with the dialog's prompter.
template <class F>
void MessageDialog::guard(F &&handler)
{
    qd::guarded(m_prompter, std::forward<F>(handler));
}

void MessageDialog::buildLayout()
{
    setObjectName(QStringLiteral("AF"));
    // No system menu and no title-bar buttons: OK and Cancel are the ways
    // out. A dialog, so that it stays with the main window it belongs to
    // (MainWindow::attachDialog makes it the main window's); its title bar is
    // its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("AF"));
    // The dialog keeps its own font whatever the user picks for the main window.
    setFont(windowFont());
    setAutoFillBackground(true);

    const int captionHeight = CaptionBar::barHeight(this);
    m_caption = new CaptionBar(this);
    m_caption->setGeometry(BorderWidth, BorderWidth, 406, captionHeight);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("Client"));
    m_client->setGeometry(BorderWidth, BorderWidth + captionHeight, 406, 293);
    // The height without the options part, from which showOptions works out both sizes. With a
    // caption of 24 it is 293 + 24 + 2 = 319, and 319 + 142 = 461 with the options shown.
    m_closedHeight = 293 + captionHeight + 2 * BorderWidth;
    setFixedSize(406 + 2 * BorderWidth, m_closedHeight);

    m_monthName = makeLabel(m_client, "MonthNameDisp", QRect(16, 0, 273, 16), QString(), true);

    m_calendarPanel = new CalendarPanel(m_clock.now().date(), CalendarPanel::Names::None, "CalDateDisp", m_prompter,
                                        m_client);
    m_calendarPanel->move(10, 24);
    m_calendar = m_calendarPanel->calendar();

    QFrame *recurrence = makePanel(m_client, "RecurrPan", QRect(296, 24, 105, 201), Border::Double);
    makeLabel(recurrence, "Recs", QRect(8, 8, 89, 25), QStringLiteral("Recurring"), true);
    m_recurrence = {makeRadio(recurrence, "None", QRect(8, 32, 73, 17), QStringLiteral("&None")),
                    makeRadio(recurrence, "Daily", QRect(8, 56, 73, 17), QStringLiteral("&Daily")),
                    makeRadio(recurrence, "Weekly", QRect(8, 80, 81, 17), QStringLiteral("&Weekly")),
                    makeRadio(recurrence, "Monthly", QRect(8, 104, 81, 17), QStringLiteral("&Monthly")),
                    makeRadio(recurrence, "Yearly", QRect(8, 128, 81, 17), QStringLiteral("&Yearly"))};
    // Checked before the toggled handlers are connected, because onRecurrenceChosen uses
    // m_options, which is still null here.
    m_recurrence[size_t(RuleKind::Once)]->setChecked(true);
    // In the free space below the recurrence buttons.
    m_moreButton = makeButton(recurrence, "MoreBut", QRect(8, 164, 89, 25), MoreCaption);

    m_options = new RuleOptionsPanel(this);
    // A child of the dialog and not of the client area, whose 293 pixels it would fall outside. It
    // starts right below the client, so the bottom border line moves down with the window when it
    // is shown.
    m_options->setGeometry(BorderWidth, BorderWidth + captionHeight + 293, 406, OptionsHeight);
    m_options->hide();

    m_text = new QLineEdit(m_client);
    m_text->setObjectName(QStringLiteral("MessIn"));
    m_text->setGeometry(8, 232, 393, 24);
    // QLineEdit stops at 32767 characters by default and would cut a longer stored message when it
    // is loaded.
    m_text->setMaxLength(std::numeric_limits<int>::max());
    makeLabel(m_client, "EnterMess", QRect(8, 264, 225, 33), QStringLiteral("Please enter a message"));
    m_cancelButton = makeButton(m_client, "CancelBut", QRect(272, 264, 65, 25), QStringLiteral("&Cancel"));
    m_okButton = makeButton(m_client, "OKBut", QRect(336, 264, 65, 25), QStringLiteral("&OK"));

    const auto steps = m_calendarPanel->steps();
    QList<QWidget *> order = {m_calendar,       steps[0],       steps[1],       steps[2],       steps[3],
                              m_text,           m_okButton,     m_cancelButton, m_recurrence[0], m_recurrence[1],
                              m_recurrence[2], m_recurrence[3], m_recurrence[4], m_moreButton};
    // The options part, when shown, follows; then the order starts again.
    order += m_options->keyboardOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto wire = [this](QPushButton *button, void (MessageDialog::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    wire(m_okButton, &MessageDialog::onOkClicked);
    wire(m_cancelButton, &MessageDialog::onCancelClicked);
    // isHidden() tells whether the panel itself was hidden, whatever the state of the dialog
    // around it, so each click asks for the opposite of the present state.
    connect(m_moreButton, &QPushButton::clicked, this, [this] { guard([this] { showOptions(m_options->isHidden()); }); });
    for (QRadioButton *button : m_recurrence)
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // A new choice toggles two buttons, the old one off and the new one on; only the
            // second runs the handler.
            if (on)
                guard([this] { onRecurrenceChosen(); });
        });
    connect(m_calendar, &MonthCal::changed, this, [this] { guard([this] { onCalendarChanged(); }); });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { guard([this] { onOkClicked(); }); });
}

void MessageDialog::onCalendarChanged()
{
    m_calendarPanel->showDate(m_session.forms());
    setLabelText(m_monthName, m_session.forms().longMonthName(m_calendar->date().month()));
}

// A full date takes precedence over a month alone, and with neither the calendar stays where it
// was. The calendar must be set before showStored, which takes its date as the starting value for
// dates the record leaves open.
void MessageDialog::showFill(const DialogFill &fill, const QColor &form, const QColor &page)
{
    if (fill.date)
        m_calendar->setDate(*fill.date);
    else if (fill.month)
        m_calendar->setMonth(*fill.month);
    setColours(form, page);
    // This reaches followKind through the toggled handler only if the kind differs from the one
    // shown before, so showStored is given the kind as well.
    m_recurrence[size_t(fill.kind)]->setChecked(true);
    m_text->setText(fill.text);
    const StoredExtras &stored = m_session.editedExtras();
    m_options->showStored(stored, fill.kind, m_calendar->date(), m_session.forms().shortDateFormat());
    // A record with options opens with them in view; any other as the
    // dialog always opened.
    showOptions(stored.state != ExtrasState::None);
}

void MessageDialog::showOptions(bool shown)
{
    // Hiding the widget that has the focus makes Qt pass it on along the tab order, so it is put
    // on the More button first. With no focus widget the test is false and nothing moves.
    if (!shown && m_options->isAncestorOf(focusWidget()))
        m_moreButton->setFocus(Qt::TabFocusReason);
    m_options->setVisible(shown);
    m_moreButton->setText(shown ? LessCaption : MoreCaption);
    // Worked out from the closed height and not from the current one, so asking twice for the same
    // state does not grow the window twice.
    setFixedSize(width(), m_closedHeight + (shown ? OptionsHeight : 0));
    // The grown window stays on the screen.
    if (const QScreen *screen = this->screen(); screen && shown) {
        const QRect room = screen->availableGeometry();
        // With a screen bottom at 1079, a window 461 high at y 650 ends at 1110 and moves up by 31
        // to 619. The top of the screen is the limit, so the title bar stays in reach even when
        // the window is taller than the screen.
        if (frameGeometry().bottom() > room.bottom())
            move(x(), std::max(room.top(), y() - (frameGeometry().bottom() - room.bottom())));
    }
}

void MessageDialog::onRecurrenceChosen()
{
    m_options->followKind(choices().kind);
}

void MessageDialog::focusText()
{
    m_text->setFocus();
}

DialogChoices MessageDialog::choices() const
{
    DialogChoices chosen;
    // The index of a button is the value of its RuleKind, so the array must keep the order of that
    // enum. The buttons share one parent and exclude each other, so at most one matches.
    for (size_t kind = 0; kind < m_recurrence.size(); ++kind) {
        if (m_recurrence[kind]->isChecked())
            chosen.kind = RuleKind(kind);
    }
    chosen.date = m_calendar->date();
    chosen.text = m_text->text();
    return chosen;
}

void MessageDialog::setColours(const QColor &form, const QColor &page)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, form);
    setPalette(p);
    m_calendar->setColor(page);
    // Base is set on the text box alone; in the dialog's palette it would also spread to the edits
    // of the options part.
    QPalette e = m_text->palette();
    e.setColor(QPalette::Base, page);
    m_text->setPalette(e);
}

void MessageDialog::onOkClicked()
{
    const DialogChoices chosen = choices();
    const RuleExtras options = m_options->chosen();
    // A refusal comes before anything is stored: the user sees the reason, and the dialog and its
    // edit stay open for a correction.
    if (const auto why = m_session.refusal(chosen, options)) {
        m_prompter.notice(*why);
        return;
    }
    try {
        m_session.finishEdit(chosen, options);
    } catch (...) {
        // A failed save keeps the edit, and the dialog as the user left it,
        // so that OK can simply be tried again; once the message is saved
        // the dialog closes, whatever reading it back gave.
        if (!m_session.editing())
            closeToMain();
        throw;
    }
    closeToMain();
}

void MessageDialog::onCancelClicked()
{
    // Comes before the closing, so if dropping the edit throws, the dialog stays open.
    m_session.cancelEdit();
    closeToMain();
}

void MessageDialog::closeToMain()
{
    // Directly connected receivers have finished when emit returns, so they act while this window
    // is still shown. Swapping the two lines would lose that.
    emit leaving();
    hide();
}

// The caption bar reads the window title when it paints, so a new title needs a repaint. m_caption
// is still null when buildLayout sets the title, which already sends this event.
void MessageDialog::changeEvent(QEvent *event)
{
    // The caption bar follows the window's activation by itself.
    if (m_caption && event->type() == QEvent::WindowTitleChange)
        m_caption->update();
    QWidget::changeEvent(event);
}

void MessageDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size. For
    // a window 408 wide the shortened rectangle of 407 puts the right edge on column 407, the last
    // one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MessageDialog::closeEvent(QCloseEvent *event)
{
    // A hidden dialog has already been left, so the close is accepted without cancelling anything.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // Ignored so that Qt does not hide the window itself; Cancel does so through closeToMain,
    // after the main window has been told.
    event->ignore();
    guard([this] { onCancelClicked(); });
}
