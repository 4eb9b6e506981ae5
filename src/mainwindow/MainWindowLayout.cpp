// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, at the places and sizes of the layout.
#include "MainWindow.h"

#include "CalendarPanel.h"
#include "JotterEdit.h"
#include "MessageListModel.h"
#include "MessageListView.h"
#include "PlainWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <limits>

using namespace qd;

namespace {

// Tab leaves every memo: each one is a single stop of the keyboard order.
// A read-only one shows a text cursor while it has the focus, so the user
// sees where the focus is, and its text can be selected with the keys.
QPlainTextEdit *makeMemo(QWidget *parent, const char *name, QRect geometry, bool readOnly)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setGeometry(geometry);
    memo->setReadOnly(readOnly);
    memo->setTabChangesFocus(true);
    if (readOnly)
        memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return memo;
}

// The example box does not select its text when Tab enters it: it is there
// to be looked at, and a selection would hide the page colour it shows.
// Its height is fixed, so a font taller than the box (from about 22 points
// on) would show its letters cut in half: the sample is then drawn at the
// largest size that shows them whole, in the chosen face, style and colours.
// The box's font stays the one chosen, which UDAll hands on.
class ExampleBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QFocusEvent entered(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&entered);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        // Where the line edit draws its text, as it finds it.
        const QRect inside =
            style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
        if (fontMetrics().height() <= inside.height()) {
            QLineEdit::paintEvent(event);
            return;
        }
        // A pixel to spare above and below, where a letter's edge may reach
        // past the face's own line.
        const int room = inside.height() - 2;
        QFont shown = font();
        int pixels = qMax(1, QFontInfo(shown).pixelSize() * room / fontMetrics().height());
        shown.setPixelSize(pixels);
        while (pixels > 1 && QFontMetrics(shown).height() > room)
            shown.setPixelSize(--pixels);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        painter.setClipRect(inside);
        painter.setFont(shown);
        painter.setPen(palette().color(QPalette::Text));
        // The start of the sample, two pixels in, as the line edit shows it.
        painter.drawText(inside.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// The key's first column holds one text per line; the lines with two tabs
// have a text short enough to take one stop more. The first stop lies
// between the longest of those and the shortest of the others, the second
// one just after the longest first-column text, so both kinds of line meet
// in one second column, whatever the face's widths. The stops are set before
// the text, so that the box never lays it out wider than it is.
void setKeyText(QPlainTextEdit *memo, const QStringList &lines)
{
    const QFontMetricsF metrics(memo->font());
    qreal twoTabs = 0, oneTab = std::numeric_limits<qreal>::max(), widest = 0;
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const qreal width = metrics.horizontalAdvance(line.left(tab));
        widest = qMax(widest, width);
        if (line.mid(tab, 2) == QLatin1String("\t\t"))
            twoTabs = qMax(twoTabs, width);
        else
            oneTab = qMin(oneTab, width);
    }
    // Where no stop can part them, the face's default stops stay.
    if (twoTabs < oneTab) {
        const qreal gap = metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
        QTextOption option = memo->document()->defaultTextOption();
        option.setTabs({QTextOption::Tab((twoTabs + oneTab) / 2, QTextOption::LeftTab),
                        QTextOption::Tab(qMax(widest + gap, oneTab + 1), QTextOption::LeftTab)});
        memo->document()->setDefaultTextOption(option);
    }
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

QWidget *makePage(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    // Pages show the window's (form) colour; the style would paint its own.
    page->setAutoFillBackground(true);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

void MainWindow::buildLayout()
{
    setObjectName(QStringLiteral("MF"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral(" "));
    setFont(windowFont());
    setFixedSize(592, 430);
    setAutoFillBackground(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Page"));
    m_pages->setGeometry(8, 8, 577, 305);
    // The tab row is no stop of the keyboard order: Ctrl+Tab turns the pages.
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_todayPage = makePage(m_pages, "Today", QStringLiteral("Today"));
    m_addRemovePage = makePage(m_pages, "AddRemTab", QStringLiteral("Add/Remove"));
    m_prefsPage = makePage(m_pages, "PrefsTab", QStringLiteral("Preferences"));
    m_infoPage = makePage(m_pages, "InfoTab", QStringLiteral("Information"));

    m_jotter = new JotterEdit(this);
    m_jotter->setObjectName(QStringLiteral("Jot"));
    m_jotter->setGeometry(8, 320, 577, 105);
    m_jotter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    buildTodayPage();
    buildAddRemPage();
    buildPrefsPage();
    buildInfoPage();
    buildMenus();

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("Timer3"));
    m_clockTimer->setInterval(1000);
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setObjectName(QStringLiteral("ScrollTimer"));
    m_scrollTimer->setInterval(200);

    setTabCycle();
}

// Tab visits the keyboard order of the page shown, then the jotter, and goes
// round again; Shift+Tab the other way. Controls on the pages not shown, and
// hidden ones (the calendar panel, the key, Print, the jotter with the
// window at 318), drop out by themselves, as do disabled ones.
void MainWindow::setTabCycle()
{
    const auto steps = m_calendarPanel->steps();
    QWidget *order[] = {m_dayMessages, m_calendar, steps[0], steps[1], steps[2], steps[3],
                        m_todayButton, m_calendarButton, m_printButton,
                        m_messageList, m_addButton, m_removeButton, m_changeButton, m_keyText, m_keyButton,
                        m_example, m_formColourButton, m_fontColourButton, m_jotterColourButton, m_pageColourButton,
                        m_fontButton, m_resetButton, m_jotterSwitch, m_clockSwitch, m_schemeList,
                        m_addSchemeButton, m_removeSchemeButton, m_applySchemeButton,
                        m_scrollButton, m_optionsText,
                        m_jotter};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::buildTodayPage()
{
    m_dayMessages = makeMemo(m_todayPage, "TMMem", QRect(8, 8, 433, 225), true);
    m_dayMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_dayMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_dayMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_infoPanel = makePanel(m_todayPage, "InfoPan", QRect(448, 8, 113, 225));
    makeLabel(m_infoPanel, "DateShowing", QRect(16, 8, 81, 16), QStringLiteral("Date showing"));
    m_shownDate = makeLabel(m_infoPanel, "CalDateDisp", QRect(8, 32, 97, 16), QString(), true);
    makeBevelLine(m_infoPanel, "Bevel3", QRect(8, 56, 97, 9));
    m_messageCount = makeLabel(m_infoPanel, "TotMessDisp", QRect(8, 64, 81, 16), QString());
    m_dueCount = makeLabel(m_infoPanel, "TodMessTotDisp", QRect(8, 80, 106, 16), QString());
    makeBevelLine(m_infoPanel, "Bevel1", QRect(8, 104, 97, 9));
    makeBevelBox(m_infoPanel, "Bevel2", QRect(8, 152, 97, 65));
    m_clockTime = makeLabel(m_infoPanel, "TimeDisp", QRect(8, 160, 97, 16), QString(), true);
    m_clockDay = makeLabel(m_infoPanel, "DayDisp", QRect(8, 176, 97, 16), QString(), true);
    m_clockDate = makeLabel(m_infoPanel, "DateDisp", QRect(8, 192, 97, 16), QString(), true);

    m_calendarPanel =
        new CalendarPanel(clock().now().date(), CalendarPanel::Names::Inside, "CurDateDisp", prompter(), m_todayPage);
    m_calendarPanel->move(280, 8);
    m_calendar = m_calendarPanel->calendar();
    m_calendarPanel->hide();

    m_todayButton = makeButton(m_todayPage, "TodayBut", QRect(8, 240, 75, 25), QStringLiteral("&Today"));
    m_printButton = makeButton(m_todayPage, "PrintBut", QRect(400, 240, 75, 25), QStringLiteral("Print"));
    m_calendarButton = makeButton(m_todayPage, "ShowCal", QRect(488, 240, 75, 25), QStringLiteral("&Date>>"));
}

void MainWindow::buildAddRemPage()
{
    m_messageList = new MessageListView(m_addRemovePage);
    m_messageList->setObjectName(QStringLiteral("AMList"));
    m_messageList->setGeometry(8, 8, 553, 225);
    m_messageList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_messageListModel = new MessageListModel(m_messageList);
    m_messageList->setModel(m_messageListModel);

    m_addButton = makeButton(m_addRemovePage, "AddM", QRect(8, 240, 75, 25), QStringLiteral("&Add"));
    m_removeButton = makeButton(m_addRemovePage, "RemoveM", QRect(88, 240, 75, 25), QStringLiteral("&Remove"));
    m_changeButton = makeButton(m_addRemovePage, "ChangeM", QRect(168, 240, 75, 25), QStringLiteral("&Change"));
    m_keyButton = makeButton(m_addRemovePage, "ToggleKey", QRect(528, 240, 27, 25), QStringLiteral("&?"));

    m_keyPanel = makePanel(m_addRemovePage, "KeyPan", QRect(232, 80, 329, 153), Border::Double);
    m_keyPanel->setAutoFillBackground(true);
    m_keyPanel->setBackgroundRole(QPalette::Button);
    makeLabel(m_keyPanel, "KeyHead", QRect(8, 8, 313, 16), QStringLiteral("A key to the dates"), true);
    m_keyText = makeMemo(m_keyPanel, "KeyMem", QRect(8, 32, 313, 113), false);
    m_keyText->setLineWrapMode(QPlainTextEdit::NoWrap);
    setKeyText(m_keyText, {QStringLiteral("[N] <Date>\tOne date only"),
                           QStringLiteral("[D]\t\tEvery day"),
                           QStringLiteral("[W] (DOW)\tSpecified day of week"),
                           QStringLiteral("[M] (Mon)\t\tSpecified month"),
                           QStringLiteral("[Y] <Date>\t\tSpecified day and month"),
                           QStringLiteral("\t\t(ignore year; used internally)")});
    m_keyPanel->hide();
}

void MainWindow::buildPrefsPage()
{
    QFrame *panel1 = makePanel(m_prefsPage, "Panel1", QRect(8, 8, 305, 185));
    QFrame *panel6 = makePanel(panel1, "Panel6", QRect(8, 8, 177, 105));
    makeLabel(panel6, "ColLab", QRect(8, 8, 97, 25), QStringLiteral("Colours"));
    QFrame *panel2 = makePanel(panel6, "Panel2", QRect(8, 32, 161, 65), Border::Sunken);
    m_jotterColourButton = makeButton(panel2, "JotCol", QRect(8, 8, 73, 25), QStringLiteral("Jo&tter"));
    m_pageColourButton = makeButton(panel2, "ChPageCol", QRect(8, 32, 73, 25), QStringLiteral("Page"));
    m_formColourButton = makeButton(panel2, "FormCol", QRect(80, 8, 73, 25), QStringLiteral("&Form"));
    m_fontColourButton = makeButton(panel2, "FontCol", QRect(80, 32, 73, 25), QStringLiteral("F&ont"));
    QFrame *panel7 = makePanel(panel1, "Panel7", QRect(192, 8, 105, 57));
    QFrame *panel3 = makePanel(panel7, "Panel3", QRect(8, 8, 89, 41), Border::Sunken);
    m_fontButton = makeButton(panel3, "ChFont", QRect(6, 8, 75, 25), QStringLiteral("Fon&t"));
    m_resetButton = makeButton(panel1, "ResetCols", QRect(206, 80, 75, 25), QStringLiteral("&Reset"));
    QFrame *panel5 = makePanel(panel1, "Panel5", QRect(8, 120, 289, 57));
    m_example = new ExampleBox(QStringLiteral("Quillday - the Quillday team, 2026"), panel5);
    m_example->setObjectName(QStringLiteral("ExBox"));
    m_example->setGeometry(8, 8, 273, 41);
    m_example->setReadOnly(true);
    m_example->setFont(font());

    QFrame *panel9 = makePanel(m_prefsPage, "Panel9", QRect(8, 200, 305, 65));
    QFrame *panel10 = makePanel(panel9, "Panel10", QRect(8, 8, 289, 49), Border::Sunken);
    m_lastLoaded = makeLabel(panel10, "LastLoadDisp", QRect(8, 9, 273, 24), QStringLiteral("LastLoadDisp"));
    m_runCount = makeLabel(panel10, "RunDisp", QRect(8, 25, 265, 24), QStringLiteral("RunDisp"));

    QFrame *panel11 = makePanel(m_prefsPage, "Panel11", QRect(320, 8, 241, 57));
    QFrame *panel12 = makePanel(panel11, "Panel12", QRect(8, 8, 225, 41), Border::Sunken);
    m_jotterSwitch = new QCheckBox(QStringLiteral("&Jotter"), panel12);
    m_jotterSwitch->setObjectName(QStringLiteral("Jotter"));
    m_jotterSwitch->setGeometry(32, 8, 73, 25);
    m_clockSwitch = new QCheckBox(QStringLiteral("C&lock"), panel12);
    m_clockSwitch->setObjectName(QStringLiteral("Clock"));
    m_clockSwitch->setGeometry(128, 8, 65, 25);

    m_schemeList = new QListWidget(m_prefsPage);
    m_schemeList->setObjectName(QStringLiteral("SList"));
    m_schemeList->setGeometry(320, 72, 241, 121);
    m_schemeList->setSelectionMode(QAbstractItemView::SingleSelection);

    QFrame *panel13 = makePanel(m_prefsPage, "Panel13", QRect(320, 208, 241, 57));
    QFrame *panel14 = makePanel(panel13, "Panel14", QRect(8, 8, 225, 41), Border::Sunken);
    m_addSchemeButton = makeButton(panel14, "AddSch", QRect(8, 8, 65, 25), QStringLiteral("Add"));
    m_removeSchemeButton = makeButton(panel14, "RemSch", QRect(80, 8, 65, 25), QStringLiteral("Remove"));
    m_applySchemeButton = makeButton(panel14, "AppSch", QRect(152, 8, 65, 25), QStringLiteral("Apply"));
}

void MainWindow::buildInfoPage()
{
    m_infoPages = new QTabWidget(m_infoPage);
    m_infoPages->setObjectName(QStringLiteral("PageControl1"));
    m_infoPages->setGeometry(8, 8, 553, 257);
    // No stop of the keyboard order either: Ctrl+PageDown and Ctrl+PageUp
    // turn these pages (MainWindowKeys.cpp).
    m_infoPages->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_aboutPage = makePage(m_infoPages, "AboutQD", QStringLiteral("About Quillday"));
    m_moreInfoPage = makePage(m_infoPages, "MoreInfo", QStringLiteral("More Information"));

    auto *scrollBox = new QGroupBox(QStringLiteral("A vanity scroll text"), m_aboutPage);
    scrollBox->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox->setGeometry(8, 8, 329, 129);
    m_scrollPanel = makePanel(scrollBox, "ScrPan", QRect(8, 24, 313, 65), Border::Double);
    const char *names[] = {"Line1", "Line2", "Line3", "Line4", "Line5"};
    for (size_t i = 0; i < m_scrollLines.size(); ++i)
        m_scrollLines[i] = makeLabel(m_scrollPanel, names[i], QRect(8, 16 * int(i), 297, 16), names[i]);
    m_scrollButton = makeButton(scrollBox, "StartScroll", QRect(248, 96, 73, 25), QStringLiteral("&Start"));
    m_scrollLineNumber = new QLineEdit(QStringLiteral("0"), scrollBox);
    m_scrollLineNumber->setObjectName(QStringLiteral("CurLine"));
    m_scrollLineNumber->setGeometry(168, 96, 73, 24);
    m_scrollLineNumber->setFocusPolicy(Qt::ClickFocus);
    m_scrollLineNumber->hide();

    m_optionsText = makeMemo(m_aboutPage, "InfMem", QRect(8, 144, 329, 73), true);
    m_optionsText->setPlainText(QStringLiteral("Accepted parameters:\n"
                                               "/P\tIf already run today, quit\n"
                                               "/QNM\tIf no messages for today,\n"
                                               "\tquit"));
    m_thanksText = makeMemo(m_moreInfoPage, "BetaMem", QRect(8, 8, 529, 209), true);
    // Tab never visits it, but the page gives it the focus when it is turned
    // to (Ctrl+PageDown, or a click on its tab), so that the keys scroll it
    // and lead on from there.
    m_thanksText->setFocusPolicy(Qt::ClickFocus);
    m_moreInfoPage->setFocusProxy(m_thanksText);
}

namespace {

QAction *makeAction(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

void MainWindow::buildMenus()
{
    m_pagesMenu = new QMenu(this);
    m_pagesMenu->setObjectName(QStringLiteral("QPrefsMen"));
    QMenu *jotMen = m_pagesMenu->addMenu(QStringLiteral("Jotter"));
    jotMen->setObjectName(QStringLiteral("JotMen"));
    m_jotterOn = makeAction(jotMen, "JotOn", QStringLiteral("On"));
    m_jotterOff = makeAction(jotMen, "JotOff", QStringLiteral("Off"));
    QMenu *clockMen = m_pagesMenu->addMenu(QStringLiteral("Clock"));
    clockMen->setObjectName(QStringLiteral("ClockMen"));
    m_clockOn = makeAction(clockMen, "ClockOn", QStringLiteral("On"));
    m_clockOff = makeAction(clockMen, "ClockOff", QStringLiteral("Off"));
    m_startAtLogin = makeAction(m_pagesMenu, "StartAtLogin", QStringLiteral("Start at login"));
    m_startAtLogin->setCheckable(true);
    buildReminderMenus();
    m_pagesMenu->addSeparator();
    m_quitFromPagesMenu = makeAction(m_pagesMenu, "QuitMen", QStringLiteral("Quit"));

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("AddRemMen"));
    QMenu *messMenu = m_listMenu->addMenu(QStringLiteral("Message"));
    messMenu->setObjectName(QStringLiteral("MessMenu"));
    m_removeFromMenu = makeAction(messMenu, "MRemMess", QStringLiteral("Remove"));
    m_changeFromMenu = makeAction(messMenu, "MChMess", QStringLiteral("Change"));
    m_addFromMenu = makeAction(messMenu, "MAddMenu", QStringLiteral("Add"));
    m_listMenu->addSeparator();
    m_keyFromMenu = makeAction(m_listMenu, "KeyMenu", QStringLiteral("Help"));
    m_listMenu->addSeparator();
    m_quitFromListMenu = makeAction(m_listMenu, "Quit", QStringLiteral("Quit"));

    m_pages->setContextMenuPolicy(Qt::CustomContextMenu);
}
