// SPDX-License-Identifier: GPL-3.0-or-later
// The window bound to its session, its start-up, PrepExit (saveForQuit) and
// the three ways to quit, and the wiring of the controls to their handlers.
#include "MainWindow.h"

#include "CalendarPanel.h"
#include "Constants.h"
#include "Error.h"
#include "JotterEdit.h"
#include "MessageListModel.h"
#include "MessageListView.h"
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

MainWindow::MainWindow(Session &session, const MainWindowServices &services, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_services(services)
{
    prompter().setParentWidget(this);
    buildLayout();
    connectHandlers();
    setupAppearance();
    setupPrefs();
    setupInfo();
    setupAutostart();
    setupDataFolder();
    setupReminders();
    setupKeys();
    m_clockTimer->start();
    m_session.addListener(this);
}

MainWindow::~MainWindow()
{
    m_session.removeListener(this);
}

bool MainWindow::startUp()
{
    bool ended = false;
    // An error in any step is reported and skips the steps after it; the
    // window opens all the same with what was loaded so far, which the
    // session has told it step by step.
    keepSyncFile();
    guard([this, &ended] {
        ended = m_session.startUp(m_services.startOptions, clock().now().date());
        if (ended)
            return;
        for (QLabel *line : m_scrollLines)
            setLabelText(line, QString());
    });
    if (!ended)
        startFollowing();
    // The first stop of the Today page holds the focus when the window opens.
    m_dayMessages->setFocus(Qt::OtherFocusReason);
    return ended;
}

void MainWindow::saveForQuit()
{
    tellOfKeptCopies(m_session.quit(shownPrefs(), m_jotter->fileText(), clock().now()));
}

void MainWindow::quitNow()
{
    m_quitting = true;
    m_clockTimer->stop();
    m_scrollTimer->stop();
    hide();
    if (m_services.endProcess)
        m_services.endProcess();
}

void MainWindow::onQuit()
{
    saveForQuit();
    tellOfWaitingPrintout();
    quitNow();
}

void MainWindow::endOfSession()
{
    const QStringList failures = m_session.endOfSession(shownPrefs(), m_jotter->fileText(), clock().now());
    if (!failures.isEmpty())
        throw QuilldayError(failures.join(QStringLiteral(".\n")));
    quitNow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_quitting) {
        event->accept();
        return;
    }
    if (guard([this] { saveForQuit(); })) {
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
void MainWindow::showEvent(QShowEvent *event)
{
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        const int before = height();
        guard([this] { onClockTick(); });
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

void MainWindow::connectHandlers()
{
    auto wire = [this](QPushButton *button, void (MainWindow::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    auto wireAction = [this](QAction *action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };

    connect(m_clockTimer, &QTimer::timeout, this, [this] { guard([this] { onClockTick(); }); });
    connect(m_scrollTimer, &QTimer::timeout, this, [this] { guard([this] { onScrollTick(); }); });
    connect(m_calendar, &MonthCal::changed, this, [this] { guard([this] { onCalendarChanged(); }); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { guard([this] { spreadAppearance(); }); });

    wire(m_todayButton, &MainWindow::onTodayClicked);
    wire(m_calendarButton, &MainWindow::onCalendarButtonClicked);
    wire(m_printButton, &MainWindow::onPrintClicked);
    wire(m_addButton, &MainWindow::onAddClicked);
    wire(m_removeButton, &MainWindow::onRemoveClicked);
    wire(m_changeButton, &MainWindow::onChangeClicked);
    wire(m_keyButton, &MainWindow::onKeyClicked);
    wire(m_fontButton, &MainWindow::onFontClicked);
    wire(m_fontColourButton, &MainWindow::onFontColourClicked);
    wire(m_pageColourButton, &MainWindow::onPageColourClicked);
    wire(m_formColourButton, &MainWindow::onFormColourClicked);
    wire(m_jotterColourButton, &MainWindow::onJotterColourClicked);
    wire(m_resetButton, &MainWindow::onResetClicked);
    wire(m_addSchemeButton, &MainWindow::onAddSchemeClicked);
    wire(m_removeSchemeButton, &MainWindow::onRemoveSchemeClicked);
    wire(m_applySchemeButton, &MainWindow::onApplySchemeClicked);
    wire(m_scrollButton, &MainWindow::onScrollClicked);

    wireAction(m_addFromMenu, &MainWindow::onAddClicked);
    wireAction(m_changeFromMenu, &MainWindow::onChangeClicked);
    wireAction(m_removeFromMenu, &MainWindow::onRemoveClicked);
    wireAction(m_keyFromMenu, &MainWindow::onKeyClicked);
    wireAction(m_quitFromListMenu, &MainWindow::onQuit);
    wireAction(m_quitFromPagesMenu, &MainWindow::onQuit);
    connect(m_jotterOn, &QAction::triggered, m_jotterSwitch, [this] { m_jotterSwitch->setChecked(true); });
    connect(m_jotterOff, &QAction::triggered, m_jotterSwitch, [this] { m_jotterSwitch->setChecked(false); });
    connect(m_clockOn, &QAction::triggered, m_clockSwitch, [this] { m_clockSwitch->setChecked(true); });
    connect(m_clockOff, &QAction::triggered, m_clockSwitch, [this] { m_clockSwitch->setChecked(false); });

    connect(m_messageList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_listMenu->popup(m_messageList->viewport()->mapToGlobal(pos)); });
    connect(m_pages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pagesMenu->popup(m_pages->mapToGlobal(pos)); });
    connect(m_messageList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guard([this] { onListSelectionChanged(); }); });
}
