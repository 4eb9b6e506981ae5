// Start-up sequence, PrepExit and the three ways to quit.
#include "TMF.h"

#include "Constants.h"
#include "Error.h"
#include "MessageListModel.h"
#include "PlainWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

using namespace qd;

TMF::TMF(Session &session, const TMFServices &services, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_services(services)
{
    prompter().setParentWidget(this);
    buildLayout();
    connectHandlers();
    setupCommands();
    setupAppearance();
    setupPrefs();
    setupInfo();
    setupAutostart();
    setupKeys();
    Timer3->start();
    m_session.addListener(this);
    FormCreate();
    // The first stop of the Today page holds the focus when the window opens.
    TMMem->setFocus(Qt::OtherFocusReason);
}

TMF::~TMF()
{
    m_session.removeListener(this);
}

QString TMF::filePath(const QString &name) const
{
    return m_session.paths().file(name);
}

void TMF::FormCreate()
{
    // An error in any step is reported and skips the steps after it; the
    // window opens all the same with what was loaded so far, which the
    // session has told it step by step.
    guard([this] {
        m_endedAtStart = m_session.startUp(m_services.startOptions, clock().now().date());
        if (m_endedAtStart)
            return;
        for (QLabel *line : {Line1, Line2, Line3, Line4, Line5})
            setLabelText(line, QString());
    });
}

void TMF::PrepExit()
{
    m_session.quit(currentPrefs(), Jot->fileText(), clock().now());
}

void TMF::quitNow()
{
    m_quitting = true;
    Timer3->stop();
    ScrollTimer->stop();
    hide();
    if (m_services.endProcess)
        m_services.endProcess();
}

void TMF::QuitClick()
{
    PrepExit();
    tellOfWaitingPrintout();
    quitNow();
}

void TMF::EndOfSession()
{
    const QStringList failures = m_session.endOfSession(currentPrefs(), Jot->fileText(), clock().now());
    if (!failures.isEmpty())
        throw QuilldayError(failures.join(QStringLiteral(".\n")));
    quitNow();
}

void TMF::closeEvent(QCloseEvent *event)
{
    if (m_quitting) {
        event->accept();
        return;
    }
    if (guard([this] { PrepExit(); })) {
        tellOfWaitingPrintout();
        m_quitting = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// The first frame already shows what the clock tick sets (the title, the
// clock labels and the height, 318 with the jotter off) instead of the
// layout's placeholders for a second. The window keeps the centre it was
// given at the layout's height; one larger than the screen (a small screen,
// or a large scale factor) keeps its top left corner, and with it the title
// bar, on the screen, where the user can take hold of it.
void TMF::showEvent(QShowEvent *event)
{
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        const int before = height();
        guard([this] { Timer3Timer(); });
        QPoint place(x(), y() + (before - height()) / 2);
        if (const QScreen *shownOn = screen()) {
            const QRect area = shownOn->availableGeometry();
            place = QPoint(qMax(place.x(), area.left()), qMax(place.y(), area.top()));
        }
        if (place != pos()) {
            move(place);
            // The place is that of the frame; the window manager has not put
            // one round the window yet, and the move alone would put the
            // client area there and the title bar above it.
            if (QWindow *native = windowHandle())
                native->setFramePosition(place);
        }
    }
    QWidget::showEvent(event);
}

void TMF::connectHandlers()
{
    auto wire = [this](QPushButton *button, void (TMF::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    auto wireAction = [this](QAction *action, void (TMF::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };

    connect(Timer3, &QTimer::timeout, this, [this] { guard([this] { Timer3Timer(); }); });
    connect(ScrollTimer, &QTimer::timeout, this, [this] { guard([this] { ScrollTimerTimer(); }); });
    connect(Cal, &MonthCal::changed, this, [this] { guard([this] { CalChange(); }); });
    connect(Page, &QTabWidget::currentChanged, this, [this] { guard([this] { UDAll(); }); });

    wire(TodayBut, &TMF::TodayButClick);
    wire(ShowCal, &TMF::ShowCalClick);
    wire(PrintBut, &TMF::PrintButClick);
    wire(AddM, &TMF::AddMClick);
    wire(RemoveM, &TMF::RemoveMClick);
    wire(ChangeM, &TMF::ChangeMClick);
    wire(ToggleKey, &TMF::ToggleKeyClick);
    wire(ChFont, &TMF::ChFontClick);
    wire(FontCol, &TMF::FontColClick);
    wire(ChPageCol, &TMF::ChPageColClick);
    wire(FormCol, &TMF::FormColClick);
    wire(JotCol, &TMF::JotColClick);
    wire(ResetCols, &TMF::ResetColsClick);
    wire(AddSch, &TMF::AddSchClick);
    wire(RemSch, &TMF::RemSchClick);
    wire(AppSch, &TMF::AppSchClick);
    wire(StartScroll, &TMF::StartScrollClick);

    wireAction(MAddMenu, &TMF::AddMClick);
    wireAction(MChMess, &TMF::ChangeMClick);
    wireAction(MRemMess, &TMF::RemoveMClick);
    wireAction(KeyMenu, &TMF::ToggleKeyClick);
    wireAction(Quit, &TMF::QuitClick);
    wireAction(QuitMen, &TMF::QuitClick);
    connect(JotOn, &QAction::triggered, Jotter, [this] { Jotter->setChecked(true); });
    connect(JotOff, &QAction::triggered, Jotter, [this] { Jotter->setChecked(false); });
    connect(ClockOn, &QAction::triggered, Clock, [this] { Clock->setChecked(true); });
    connect(ClockOff, &QAction::triggered, Clock, [this] { Clock->setChecked(false); });

    connect(AMList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { AddRemMen->popup(AMList->viewport()->mapToGlobal(pos)); });
    connect(Page, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { QPrefsMen->popup(Page->mapToGlobal(pos)); });
    connect(AMList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guard([this] { AMListClick(); }); });
}
