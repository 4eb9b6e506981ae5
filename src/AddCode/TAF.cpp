#include "TAF.h"

#include "Guard.h"
#include "PlainWidgets.h"
#include "Session.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionTitleBar>
#include <QWindow>

#include <limits>

using namespace qd;

namespace {

QRadioButton *makeRadio(QWidget *parent, const char *name, QRect geometry, const QString &caption)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

// The dialog's title bar: its caption and nothing else. A window manager
// keeps buttons of its own on every window it decorates, whatever the window
// asks (openbox keeps close and minimise, and the window menu, on all of
// them), so the dialog asks for no frame and draws its title bar itself.
// Dragging the bar moves the window.
class CaptionBar : public QWidget {
public:
    explicit CaptionBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("Caption"));
    }

    static int barHeight(const QWidget *window)
    {
        QStyleOptionTitleBar opt;
        opt.initFrom(window);
        return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, window);
    }

protected:
    bool event(QEvent *event) override
    {
        // Drawn active or not as the window is, even where the palette's two
        // groups are alike and nothing else would repaint it.
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
            update();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionTitleBar opt;
        opt.initFrom(this);
        opt.text = window()->windowTitle();
        opt.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
        opt.subControls = QStyle::SC_TitleBarLabel;
        const bool active = window()->isActiveWindow();
        // The styles read the active state from both fields, as a sub-window sets them.
        opt.titleBarState = active ? int(Qt::WindowActive) | int(QStyle::State_Active) : int(Qt::WindowNoState);
        opt.state.setFlag(QStyle::State_Active, active);
        opt.palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
        QPainter painter(this);
        style()->drawComplexControl(QStyle::CC_TitleBar, &opt, &painter, this);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The window manager moves it where it can; elsewhere it follows the mouse.
        if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove())
            return;
        m_grip = event->globalPosition().toPoint() - window()->pos();
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragging)
            window()->move(event->globalPosition().toPoint() - m_grip);
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

private:
    QPoint m_grip;
    bool m_dragging = false;
};

// The single border around the title bar and the client area.
constexpr int BorderWidth = 1;

} // namespace

TAF::TAF(Session &session, qd::Clock *clock, qd::Prompter *prompter, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_session(session)
    , m_clock(clock)
    , m_prompter(prompter)
{
    buildLayout();
    // Escape cancels, wherever the focus is in the dialog.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { guard([this] { CancelButClick(); }); });
    dropStrayAltKeys(this);
    FormCreate();
}

template <class F>
void TAF::guard(F &&handler)
{
    qd::guarded(*m_prompter, std::forward<F>(handler));
}

void TAF::buildLayout()
{
    setObjectName(QStringLiteral("AF"));
    // No system menu and no title-bar buttons: OK and Cancel are the ways
    // out. A dialog, so that it stays with the main window it belongs to
    // (TMF::attachDialog makes it the main window's); its title bar is its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("AF"));
    // The dialog keeps its own font whatever the user picks for the main window.
    setFont(windowFont());
    setAutoFillBackground(true);

    const int captionHeight = CaptionBar::barHeight(this);
    m_caption = new CaptionBar(this);
    m_caption->setGeometry(BorderWidth, BorderWidth, 406, captionHeight);
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setGeometry(BorderWidth, BorderWidth + captionHeight, 406, 293);
    setFixedSize(406 + 2 * BorderWidth, 293 + captionHeight + 2 * BorderWidth);

    MonthNameDisp = makeLabel(Client, "MonthNameDisp", QRect(16, 0, 273, 16), QString(), true);

    CalVis = new CalendarPanel(m_clock->now().date(), CalendarPanel::Names::None, "CalDateDisp", *m_prompter, Client);
    CalVis->move(10, 24);
    ACal = CalVis->Cal;

    RecurrPan = makePanel(Client, "RecurrPan", QRect(296, 24, 105, 201), Border::Double);
    Recs = makeLabel(RecurrPan, "Recs", QRect(8, 8, 89, 25), QStringLiteral("Recurring"), true);
    None = makeRadio(RecurrPan, "None", QRect(8, 32, 73, 17), QStringLiteral("&None"));
    Daily = makeRadio(RecurrPan, "Daily", QRect(8, 56, 73, 17), QStringLiteral("&Daily"));
    Weekly = makeRadio(RecurrPan, "Weekly", QRect(8, 80, 81, 17), QStringLiteral("&Weekly"));
    Monthly = makeRadio(RecurrPan, "Monthly", QRect(8, 104, 81, 17), QStringLiteral("&Monthly"));
    Yearly = makeRadio(RecurrPan, "Yearly", QRect(8, 128, 81, 17), QStringLiteral("&Yearly"));
    None->setChecked(true);

    MessIn = new QLineEdit(Client);
    MessIn->setObjectName(QStringLiteral("MessIn"));
    MessIn->setGeometry(8, 232, 393, 24);
    MessIn->setMaxLength(std::numeric_limits<int>::max());
    EnterMess = makeLabel(Client, "EnterMess", QRect(8, 264, 225, 33), QStringLiteral("Please enter a message"));
    CancelBut = makeButton(Client, "CancelBut", QRect(272, 264, 65, 25), QStringLiteral("&Cancel"));
    OKBut = makeButton(Client, "OKBut", QRect(336, 264, 65, 25), QStringLiteral("&OK"));

    QWidget *order[] = {ACal, CalVis->DecMonth, CalVis->IncMonth, CalVis->DecYear, CalVis->IncYear, MessIn, OKBut,
                        CancelBut, None, Daily, Weekly, Monthly, Yearly};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto wire = [this](QPushButton *button, void (TAF::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    wire(OKBut, &TAF::OKButClick);
    wire(CancelBut, &TAF::CancelButClick);
    connect(ACal, &MonthCal::changed, this, [this] { guard([this] { ACalChange(); }); });
    connect(MessIn, &QLineEdit::returnPressed, this, [this] { guard([this] { OKButClick(); }); });
}

void TAF::FormCreate()
{
    guard([this] { ACalChange(); });
}

void TAF::ACalChange()
{
    CalVis->showDate(m_session.forms());
    setLabelText(MonthNameDisp, m_session.forms().longMonthName(ACal->date().month()));
}

void TAF::showFill(const DialogFill &fill, const QColor &form, const QColor &page)
{
    if (fill.date)
        ACal->setDate(*fill.date);
    else if (fill.month)
        ACal->setMonth(*fill.month);
    setColours(form, page);
    setRecurrence(fill.kind);
    MessIn->setText(fill.text);
}

void TAF::focusText()
{
    MessIn->setFocus();
}

DialogChoices TAF::choices() const
{
    return {recurrence(), ACal->date(), MessIn->text()};
}

void TAF::setColours(const QColor &form, const QColor &page)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, form);
    setPalette(p);
    ACal->setColor(page);
    QPalette e = MessIn->palette();
    e.setColor(QPalette::Base, page);
    MessIn->setPalette(e);
}

void TAF::setRecurrence(RuleKind kind)
{
    switch (kind) {
    case RuleKind::Once: None->setChecked(true); break;
    case RuleKind::Daily: Daily->setChecked(true); break;
    case RuleKind::Weekly: Weekly->setChecked(true); break;
    case RuleKind::Monthly: Monthly->setChecked(true); break;
    case RuleKind::Yearly: Yearly->setChecked(true); break;
    }
}

RuleKind TAF::recurrence() const
{
    if (Daily->isChecked())
        return RuleKind::Daily;
    if (Weekly->isChecked())
        return RuleKind::Weekly;
    if (Monthly->isChecked())
        return RuleKind::Monthly;
    if (Yearly->isChecked())
        return RuleKind::Yearly;
    return RuleKind::Once;
}

void TAF::OKButClick()
{
    const DialogChoices chosen = choices();
    if (const auto why = m_session.refusal(chosen)) {
        m_prompter->notice(*why);
        return;
    }
    try {
        m_session.finishEdit(chosen);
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

void TAF::CancelButClick()
{
    m_session.cancelEdit();
    closeToMain();
}

void TAF::closeToMain()
{
    emit leaving();
    hide();
}

void TAF::changeEvent(QEvent *event)
{
    // The caption bar follows the window's activation by itself.
    if (m_caption && event->type() == QEvent::WindowTitleChange)
        m_caption->update();
    QWidget::changeEvent(event);
}

void TAF::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAF::closeEvent(QCloseEvent *event)
{
    if (!isVisible()) {
        event->accept();
        return;
    }
    event->ignore();
    guard([this] { CancelButClick(); });
}
