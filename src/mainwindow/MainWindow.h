// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window (MF): a view of the session. What the program does lives
// in the session (src/core, Qt Core only); a handler gathers input from the
// controls, calls the session and shows what it reports (SessionListener). A
// move of the calendar, for instance, gives the session the new date, and
// the session tells the window the day's messages and counts. Each control
// keeps its layout name as its objectName (DEVELOPERS.md has the table). One
// class spread over several files by concern:
//   MainWindowLayout.cpp      controls, pages and menus at the layout's places
//   MainWindowStartup.cpp     the start-up, the quit's saves and the three ways
//                             to quit; the controls wired to their handlers
//   MainWindowKeys.cpp        Escape, Ctrl+Tab and the other keys of the window
//   MainWindowClock.cpp       the once-a-second clock tick
//   MainWindowCalendar.cpp    the calendar panel, the day's counts
//   MainWindowMessages.cpp    the message lists shown
//   MainWindowCommands.cpp    Add, Change, Remove and the key to the dates
//   MainWindowAppearance.cpp  font, colours and their spread over the controls
//   MainWindowPrefs.cpp       preferences, jotter and schemes as shown, the
//                             scheme commands
//   MainWindowPrint.cpp       the printout
//   MainWindowAutostart.cpp   the "Start at login" item
//   MainWindowReminders.cpp   what the login start shows, and the daily
//                             reminder's item
//   MainWindowInfo.cpp        the Information page and its scroller
//   MainWindowFollow.cpp      the files followed as other programs change
//                             them, conflict copies, the copies kept at the quit
//   MainWindowDataFolder.cpp  the "Data folder..." item
#include "Appearance.h"
#include "PrefsFile.h"
#include "PrintSeam.h"
#include "Seams.h"
#include "Session.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class JotterEdit;
class MessageDialog;
class MessageListModel;
class MessageListView;
class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace qd {
class CalendarPanel;
class FileFollower;
class MonthCal;
} // namespace qd

// What the main window takes from outside.
struct MainWindowServices {
    qd::Clock *clock = nullptr;
    qd::Prompter *prompter = nullptr;
    qd::PrintSeam *printer = nullptr;  // the default printer; none means none usable
    qd::StartOptions startOptions;     // /P and /QNM of the command line
    std::function<void()> endProcess;  // ends the process at once with exit code 0
    QString programPath;               // the installed program, which the login entry starts
    // Ends this run (its saves done) and starts the program anew on the
    // data folder given.
    std::function<void(const QString &dataDir)> restartOn;
    // The sync file kept as the calendar image of the message file
    // (SyncMirror.h); empty for none.
    QString syncFile;
};

class MainWindow : public QWidget, private qd::SessionListener {
    Q_OBJECT
public:
    // Builds the window and binds it to the session, which it shows from now on.
    MainWindow(qd::Session &session, const MainWindowServices &services, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the session's start-up sequence (FormCreate); an error is shown
    // in the error box and the window opens with what was read. True when a
    // command-line option ended the program.
    bool startUp();
    // The message dialog of this window; it becomes this window's own, so
    // the window manager keeps it with this window.
    void attachDialog(MessageDialog *dialog);
    // The end of the session (SIGTERM, SIGHUP, Ctrl-C): every file that can
    // be saved is, and then the program ends; all that failed are reported
    // in one box, and the program stays open for another try.
    void endOfSession();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- building (MainWindowLayout.cpp) -----------------------------------
    void buildLayout();
    void buildTodayPage();
    void buildAddRemPage();
    void buildPrefsPage();
    void buildInfoPage();
    void buildMenus();
    void setTabCycle();
    void connectHandlers();
    // Extra set-up of each concern, in its own file.
    void setupAppearance();
    void setupPrefs();
    void setupInfo();
    void setupAutostart();
    void setupKeys();
    void setupDataFolder();
    // "At login show" and "Remind me each day at…" (MainWindowReminders.cpp).
    void buildReminderMenus();
    void setupReminders();

    // ---- what the session tells --------------------------------------------
    void dateChanged(QDate date) override;
    void messagesRead(const qd::DayMessages &day) override;
    void dayCounted(const qd::DayMessages &day) override;
    void prefsRead(const qd::PrefsState &state) override;
    void appearanceChanged(const qd::Appearance &appearance) override;
    void jotterRead(const QString &text) override;
    void schemesRead(const QStringList &names) override;
    void appearanceToSpread() override { spreadAppearance(); }
    void messageStored(int rawLine) override;
    void syncTold(const QString &text) override;

    // ---- handlers ----------------------------------------------------------
    void onClockTick(); // Timer3
    void onCalendarChanged();
    void onTodayClicked();
    void onCalendarButtonClicked(); // Date>>
    void onListSelectionChanged();
    void onAddClicked();
    void onChangeClicked();
    void onRemoveClicked();
    void onKeyClicked(); // "?" and Help: the key to the dates
    void onQuit();       // Escape and the two Quit items
    void onFontClicked();
    void onFontColourClicked();
    void onPageColourClicked();
    void onFormColourClicked();
    void onJotterColourClicked();
    void onResetClicked();
    void onAddSchemeClicked();
    void onRemoveSchemeClicked();
    void onApplySchemeClicked();
    void onPrintClicked();
    void onScrollTick(); // ScrollTimer
    void onScrollClicked();
    void onScrollPanelDoubleClicked();
    void onStartAtLoginToggled();
    void onDataFolderClicked();
    void onDailyReminderClicked();

    // ---- shared steps ------------------------------------------------------
    // UDAll: the appearance spread over the controls that show it.
    void spreadAppearance();
    // PrepExit: the session's saves of the quit, with the settings and the
    // jotter as shown.
    void saveForQuit();
    void quitNow();
    // Before a quit that the user asked for, once its saves are done.
    void tellOfWaitingPrintout();

    // ---- files another program changes (MainWindowFollow.cpp) --------------
    void startFollowing();
    void followFiles();
    // Offers to merge each conflict copy not offered yet; while the message
    // dialog is open they wait until it closes.
    void offerConflictCopies();
    // The one box of the quit that names the other versions kept.
    void tellOfKeptCopies(const QStringList &kept);

    // ---- the sync file (MainWindowSync.cpp) --------------------------------
    // Binds the session's sync to the sync file of the services.
    void keepSyncFile();
    // What the syncs told, shown once the handler that called them is done
    // (a sync after OK tells after the dialog has closed).
    void showSyncNews();
    void openDialog(const QString &caption, const qd::DialogFill &fill, bool focusText);
    // The dialog has closed: the window shows again.
    void comeBack();
    // The raw line of the selected display line, or -1.
    int selectedRawLine() const;
    // The row of the selected scheme; with none selected the user is told so
    // and it is -1.
    int selectedScheme();
    // The settings as the controls show them, and back onto the controls.
    qd::PrefsState shownPrefs() const;
    void showPrefs(const qd::PrefsState &state);
    // The item ticked in "At login show", and the tick set from a choice.
    qd::LoginShows shownLoginShows() const;
    void showLoginShows(qd::LoginShows shows);
    // Shows the six appearance values on their holders at once (the example
    // box: font, font and page colour; the window: the form colour; the
    // jotter its own); the other controls follow at the next
    // spreadAppearance.
    void showAppearance(const qd::Appearance &appearance);
    // A colour value as the running style shows it.
    QColor shownColour(qint32 value) const;
    std::optional<qint32> pickColour();
    void chooseColourFor(qint32 qd::Appearance::*value);

    const qd::DateForms &forms() const { return m_session.forms(); }
    qd::Clock &clock() const { return *m_services.clock; }
    qd::Prompter &prompter() const { return *m_services.prompter; }
    // Runs an event handler inside the error guard.
    template <class F>
    bool guard(F &&handler);

    qd::Session &m_session;
    MainWindowServices m_services;
    bool m_quitting = false;
    bool m_shown = false;
    // The choosers open at what was last chosen in them in this run.
    QColor m_chooserColour = QColor(0, 0, 0);
    QFont m_chooserFont = QFont(qd::WindowFontName, 8);
    // The lines of the scroll text (ScrMem).
    QStringList m_scrollText;

    // ---- controls, by their layout names -----------------------------------
    QTabWidget *m_pages = nullptr;           // Page
    QWidget *m_todayPage = nullptr;          // Today
    QWidget *m_addRemovePage = nullptr;      // AddRemTab
    QWidget *m_prefsPage = nullptr;          // PrefsTab
    QWidget *m_infoPage = nullptr;           // InfoTab
    JotterEdit *m_jotter = nullptr;          // Jot

    // Today
    QPlainTextEdit *m_dayMessages = nullptr; // TMMem
    QFrame *m_infoPanel = nullptr;           // InfoPan
    QLabel *m_shownDate = nullptr;           // CalDateDisp
    QLabel *m_messageCount = nullptr;        // TotMessDisp
    QLabel *m_dueCount = nullptr;            // TodMessTotDisp
    QLabel *m_clockTime = nullptr;           // TimeDisp
    QLabel *m_clockDay = nullptr;            // DayDisp
    QLabel *m_clockDate = nullptr;           // DateDisp
    qd::CalendarPanel *m_calendarPanel = nullptr; // CalVis
    qd::MonthCal *m_calendar = nullptr;      // Cal
    QPushButton *m_todayButton = nullptr;    // TodayBut
    QPushButton *m_printButton = nullptr;    // PrintBut
    QPushButton *m_calendarButton = nullptr; // ShowCal

    // Add/Remove
    MessageListView *m_messageList = nullptr;       // AMList
    MessageListModel *m_messageListModel = nullptr; // its lines
    QPushButton *m_addButton = nullptr;      // AddM
    QPushButton *m_removeButton = nullptr;   // RemoveM
    QPushButton *m_changeButton = nullptr;   // ChangeM
    QPushButton *m_keyButton = nullptr;      // ToggleKey
    QFrame *m_keyPanel = nullptr;            // KeyPan
    QPlainTextEdit *m_keyText = nullptr;     // KeyMem

    // Preferences
    QPushButton *m_jotterColourButton = nullptr; // JotCol
    QPushButton *m_pageColourButton = nullptr;   // ChPageCol
    QPushButton *m_formColourButton = nullptr;   // FormCol
    QPushButton *m_fontColourButton = nullptr;   // FontCol
    QPushButton *m_fontButton = nullptr;         // ChFont
    QPushButton *m_resetButton = nullptr;        // ResetCols
    QLineEdit *m_example = nullptr;              // ExBox
    QLabel *m_lastLoaded = nullptr;              // LastLoadDisp
    QLabel *m_runCount = nullptr;                // RunDisp
    QCheckBox *m_jotterSwitch = nullptr;         // Jotter
    QCheckBox *m_clockSwitch = nullptr;          // Clock
    QListWidget *m_schemeList = nullptr;         // SList
    QPushButton *m_addSchemeButton = nullptr;    // AddSch
    QPushButton *m_removeSchemeButton = nullptr; // RemSch
    QPushButton *m_applySchemeButton = nullptr;  // AppSch

    // Information
    QTabWidget *m_infoPages = nullptr;       // PageControl1
    QWidget *m_aboutPage = nullptr;          // AboutQD
    QWidget *m_moreInfoPage = nullptr;       // MoreInfo
    QFrame *m_scrollPanel = nullptr;         // ScrPan
    std::array<QLabel *, 5> m_scrollLines{}; // Line1 to Line5
    QPushButton *m_scrollButton = nullptr;   // StartScroll
    QLineEdit *m_scrollLineNumber = nullptr; // CurLine
    QPlainTextEdit *m_optionsText = nullptr; // InfMem
    QPlainTextEdit *m_thanksText = nullptr;  // BetaMem

    QTimer *m_clockTimer = nullptr;          // Timer3
    QTimer *m_scrollTimer = nullptr;         // ScrollTimer

    // The page control's menu and the list's menu, and their items.
    QMenu *m_pagesMenu = nullptr;            // QPrefsMen
    QAction *m_jotterOn = nullptr;           // JotOn
    QAction *m_jotterOff = nullptr;          // JotOff
    QAction *m_clockOn = nullptr;            // ClockOn
    QAction *m_clockOff = nullptr;           // ClockOff
    QAction *m_startAtLogin = nullptr;       // StartAtLogin
    QAction *m_dataFolder = nullptr;         // DataFolder
    QMenu *m_loginShowsMenu = nullptr;       // LoginShowsMen: one of the three below is ticked
    QActionGroup *m_loginShows = nullptr;
    QAction *m_loginShowsWindow = nullptr;       // LoginShowsWindow
    QAction *m_loginShowsNotification = nullptr; // LoginShowsNotification
    QAction *m_loginShowsBoth = nullptr;         // LoginShowsBoth
    QAction *m_dailyReminder = nullptr;      // DailyReminder
    QAction *m_quitFromPagesMenu = nullptr;  // QuitMen
    QMenu *m_listMenu = nullptr;             // AddRemMen
    QAction *m_removeFromMenu = nullptr;     // MRemMess
    QAction *m_changeFromMenu = nullptr;     // MChMess
    QAction *m_addFromMenu = nullptr;        // MAddMenu
    QAction *m_keyFromMenu = nullptr;        // KeyMenu
    QAction *m_quitFromListMenu = nullptr;   // Quit

    MessageDialog *m_dialog = nullptr;       // AF
    qd::FileFollower *m_follower = nullptr;  // from the end of the start-up on
    QStringList m_syncNews;                  // told by the syncs, not shown yet
};

#include "Guard.h"

template <class F>
bool MainWindow::guard(F &&handler)
{
    return qd::guarded(prompter(), std::forward<F>(handler));
}
