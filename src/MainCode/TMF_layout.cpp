// The main window's controls, at the places and sizes of the layout.
#include "TMF.h"

#include "MessageListModel.h"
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

void TMF::buildLayout()
{
    setObjectName(QStringLiteral("MF"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral(" "));
    setFont(windowFont());
    setFixedSize(592, 430);
    setAutoFillBackground(true);

    Page = new QTabWidget(this);
    Page->setObjectName(QStringLiteral("Page"));
    Page->setGeometry(8, 8, 577, 305);
    // The tab row is no stop of the keyboard order: Ctrl+Tab turns the pages.
    Page->tabBar()->setFocusPolicy(Qt::NoFocus);
    Today = makePage(Page, "Today", QStringLiteral("Today"));
    AddRemTab = makePage(Page, "AddRemTab", QStringLiteral("Add/Remove"));
    PrefsTab = makePage(Page, "PrefsTab", QStringLiteral("Preferences"));
    InfoTab = makePage(Page, "InfoTab", QStringLiteral("Information"));

    Jot = new JotterEdit(this);
    Jot->setObjectName(QStringLiteral("Jot"));
    Jot->setGeometry(8, 320, 577, 105);
    Jot->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    buildTodayPage();
    buildAddRemPage();
    buildPrefsPage();
    buildInfoPage();
    buildMenus();

    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(1000);
    ScrollTimer = new QTimer(this);
    ScrollTimer->setObjectName(QStringLiteral("ScrollTimer"));
    ScrollTimer->setInterval(200);

    setTabCycle();
}

// Tab visits the keyboard order of the page shown, then the jotter, and goes
// round again; Shift+Tab the other way. Controls on the pages not shown, and
// hidden ones (the calendar panel, the key, Print, the jotter with the
// window at 318), drop out by themselves, as do disabled ones.
void TMF::setTabCycle()
{
    QWidget *order[] = {TMMem, Cal, CalVis->DecMonth, CalVis->IncMonth, CalVis->DecYear, CalVis->IncYear,
                        TodayBut, ShowCal, PrintBut,
                        AMList, AddM, RemoveM, ChangeM, KeyMem, ToggleKey,
                        ExBox, FormCol, FontCol, JotCol, ChPageCol, ChFont, ResetCols, Jotter, Clock, SList,
                        AddSch, RemSch, AppSch,
                        StartScroll, InfMem,
                        Jot};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TMF::buildTodayPage()
{
    TMMem = makeMemo(Today, "TMMem", QRect(8, 8, 433, 225), true);
    TMMem->setLineWrapMode(QPlainTextEdit::NoWrap);
    TMMem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TMMem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    InfoPan = makePanel(Today, "InfoPan", QRect(448, 8, 113, 225));
    DateShowing = makeLabel(InfoPan, "DateShowing", QRect(16, 8, 81, 16), QStringLiteral("Date showing"));
    CalDateDisp = makeLabel(InfoPan, "CalDateDisp", QRect(8, 32, 97, 16), QString(), true);
    makeBevelLine(InfoPan, "Bevel3", QRect(8, 56, 97, 9));
    TotMessDisp = makeLabel(InfoPan, "TotMessDisp", QRect(8, 64, 81, 16), QString());
    TodMessTotDisp = makeLabel(InfoPan, "TodMessTotDisp", QRect(8, 80, 106, 16), QString());
    makeBevelLine(InfoPan, "Bevel1", QRect(8, 104, 97, 9));
    makeBevelBox(InfoPan, "Bevel2", QRect(8, 152, 97, 65));
    TimeDisp = makeLabel(InfoPan, "TimeDisp", QRect(8, 160, 97, 16), QString(), true);
    DayDisp = makeLabel(InfoPan, "DayDisp", QRect(8, 176, 97, 16), QString(), true);
    DateDisp = makeLabel(InfoPan, "DateDisp", QRect(8, 192, 97, 16), QString(), true);

    CalVis = new CalendarPanel(clock().now().date(), CalendarPanel::Names::Inside, "CurDateDisp", prompter(), Today);
    CalVis->move(280, 8);
    Cal = CalVis->Cal;
    CalVis->hide();

    TodayBut = makeButton(Today, "TodayBut", QRect(8, 240, 75, 25), QStringLiteral("&Today"));
    PrintBut = makeButton(Today, "PrintBut", QRect(400, 240, 75, 25), QStringLiteral("Print"));
    ShowCal = makeButton(Today, "ShowCal", QRect(488, 240, 75, 25), QStringLiteral("&Date>>"));
}

void TMF::buildAddRemPage()
{
    AMList = new MessageListView(AddRemTab);
    AMList->setObjectName(QStringLiteral("AMList"));
    AMList->setGeometry(8, 8, 553, 225);
    AMList->setContextMenuPolicy(Qt::CustomContextMenu);
    AMListModel = new MessageListModel(AMList);
    AMList->setModel(AMListModel);

    AddM = makeButton(AddRemTab, "AddM", QRect(8, 240, 75, 25), QStringLiteral("&Add"));
    RemoveM = makeButton(AddRemTab, "RemoveM", QRect(88, 240, 75, 25), QStringLiteral("&Remove"));
    ChangeM = makeButton(AddRemTab, "ChangeM", QRect(168, 240, 75, 25), QStringLiteral("&Change"));
    ToggleKey = makeButton(AddRemTab, "ToggleKey", QRect(528, 240, 27, 25), QStringLiteral("&?"));

    KeyPan = makePanel(AddRemTab, "KeyPan", QRect(232, 80, 329, 153), Border::Double);
    KeyPan->setAutoFillBackground(true);
    KeyPan->setBackgroundRole(QPalette::Button);
    KeyHead = makeLabel(KeyPan, "KeyHead", QRect(8, 8, 313, 16), QStringLiteral("A key to the dates"), true);
    KeyMem = makeMemo(KeyPan, "KeyMem", QRect(8, 32, 313, 113), false);
    KeyMem->setLineWrapMode(QPlainTextEdit::NoWrap);
    setKeyText(KeyMem, {QStringLiteral("[N] <Date>\tOne date only"),
                        QStringLiteral("[D]\t\tEvery day"),
                        QStringLiteral("[W] (DOW)\tSpecified day of week"),
                        QStringLiteral("[M] (Mon)\t\tSpecified month"),
                        QStringLiteral("[Y] <Date>\t\tSpecified day and month"),
                        QStringLiteral("\t\t(ignore year; used internally)")});
    KeyPan->hide();
}

void TMF::buildPrefsPage()
{
    QFrame *panel1 = makePanel(PrefsTab, "Panel1", QRect(8, 8, 305, 185));
    QFrame *panel6 = makePanel(panel1, "Panel6", QRect(8, 8, 177, 105));
    makeLabel(panel6, "ColLab", QRect(8, 8, 97, 25), QStringLiteral("Colours"));
    QFrame *panel2 = makePanel(panel6, "Panel2", QRect(8, 32, 161, 65), Border::Sunken);
    JotCol = makeButton(panel2, "JotCol", QRect(8, 8, 73, 25), QStringLiteral("Jo&tter"));
    ChPageCol = makeButton(panel2, "ChPageCol", QRect(8, 32, 73, 25), QStringLiteral("Page"));
    FormCol = makeButton(panel2, "FormCol", QRect(80, 8, 73, 25), QStringLiteral("&Form"));
    FontCol = makeButton(panel2, "FontCol", QRect(80, 32, 73, 25), QStringLiteral("F&ont"));
    QFrame *panel7 = makePanel(panel1, "Panel7", QRect(192, 8, 105, 57));
    QFrame *panel3 = makePanel(panel7, "Panel3", QRect(8, 8, 89, 41), Border::Sunken);
    ChFont = makeButton(panel3, "ChFont", QRect(6, 8, 75, 25), QStringLiteral("Fon&t"));
    ResetCols = makeButton(panel1, "ResetCols", QRect(206, 80, 75, 25), QStringLiteral("&Reset"));
    QFrame *panel5 = makePanel(panel1, "Panel5", QRect(8, 120, 289, 57));
    ExBox = new ExampleBox(QStringLiteral("Quillday - the Quillday team, 2026"), panel5);
    ExBox->setObjectName(QStringLiteral("ExBox"));
    ExBox->setGeometry(8, 8, 273, 41);
    ExBox->setReadOnly(true);
    ExBox->setFont(font());

    QFrame *panel9 = makePanel(PrefsTab, "Panel9", QRect(8, 200, 305, 65));
    QFrame *panel10 = makePanel(panel9, "Panel10", QRect(8, 8, 289, 49), Border::Sunken);
    LastLoadDisp = makeLabel(panel10, "LastLoadDisp", QRect(8, 9, 273, 24), QStringLiteral("LastLoadDisp"));
    RunDisp = makeLabel(panel10, "RunDisp", QRect(8, 25, 265, 24), QStringLiteral("RunDisp"));

    QFrame *panel11 = makePanel(PrefsTab, "Panel11", QRect(320, 8, 241, 57));
    QFrame *panel12 = makePanel(panel11, "Panel12", QRect(8, 8, 225, 41), Border::Sunken);
    Jotter = new QCheckBox(QStringLiteral("&Jotter"), panel12);
    Jotter->setObjectName(QStringLiteral("Jotter"));
    Jotter->setGeometry(32, 8, 73, 25);
    Clock = new QCheckBox(QStringLiteral("C&lock"), panel12);
    Clock->setObjectName(QStringLiteral("Clock"));
    Clock->setGeometry(128, 8, 65, 25);

    SList = new QListWidget(PrefsTab);
    SList->setObjectName(QStringLiteral("SList"));
    SList->setGeometry(320, 72, 241, 121);
    SList->setSelectionMode(QAbstractItemView::SingleSelection);

    QFrame *panel13 = makePanel(PrefsTab, "Panel13", QRect(320, 208, 241, 57));
    QFrame *panel14 = makePanel(panel13, "Panel14", QRect(8, 8, 225, 41), Border::Sunken);
    AddSch = makeButton(panel14, "AddSch", QRect(8, 8, 65, 25), QStringLiteral("Add"));
    RemSch = makeButton(panel14, "RemSch", QRect(80, 8, 65, 25), QStringLiteral("Remove"));
    AppSch = makeButton(panel14, "AppSch", QRect(152, 8, 65, 25), QStringLiteral("Apply"));

}

void TMF::buildInfoPage()
{
    PageControl1 = new QTabWidget(InfoTab);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 553, 257);
    // No stop of the keyboard order either: Ctrl+PageDown and Ctrl+PageUp
    // turn these pages (TMF_keys.cpp).
    PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    AboutQD = makePage(PageControl1, "AboutQD", QStringLiteral("About Quillday"));
    MoreInfo = makePage(PageControl1, "MoreInfo", QStringLiteral("More Information"));

    ScrollBox = new QGroupBox(QStringLiteral("A vanity scroll text"), AboutQD);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setGeometry(8, 8, 329, 129);
    ScrPan = makePanel(ScrollBox, "ScrPan", QRect(8, 24, 313, 65), Border::Double);
    QLabel **lines[] = {&Line1, &Line2, &Line3, &Line4, &Line5};
    const char *names[] = {"Line1", "Line2", "Line3", "Line4", "Line5"};
    for (int i = 0; i < 5; ++i)
        *lines[i] = makeLabel(ScrPan, names[i], QRect(8, 16 * i, 297, 16), names[i]);
    StartScroll = makeButton(ScrollBox, "StartScroll", QRect(248, 96, 73, 25), QStringLiteral("&Start"));
    CurLine = new QLineEdit(QStringLiteral("0"), ScrollBox);
    CurLine->setObjectName(QStringLiteral("CurLine"));
    CurLine->setGeometry(168, 96, 73, 24);
    CurLine->setFocusPolicy(Qt::ClickFocus);
    CurLine->hide();

    InfMem = makeMemo(AboutQD, "InfMem", QRect(8, 144, 329, 73), true);
    InfMem->setPlainText(QStringLiteral("Accepted parameters:\n"
                                        "/P\tIf already run today, quit\n"
                                        "/QNM\tIf no messages for today,\n"
                                        "\tquit"));
    BetaMem = makeMemo(MoreInfo, "BetaMem", QRect(8, 8, 529, 209), true);
    // Tab never visits it, but the page gives it the focus when it is turned
    // to (Ctrl+PageDown, or a click on its tab), so that the keys scroll it
    // and lead on from there.
    BetaMem->setFocusPolicy(Qt::ClickFocus);
    MoreInfo->setFocusProxy(BetaMem);
}

void TMF::buildMenus()
{
    QPrefsMen = new QMenu(this);
    QPrefsMen->setObjectName(QStringLiteral("QPrefsMen"));
    QMenu *jotMen = QPrefsMen->addMenu(QStringLiteral("Jotter"));
    jotMen->setObjectName(QStringLiteral("JotMen"));
    JotOn = jotMen->addAction(QStringLiteral("On"));
    JotOff = jotMen->addAction(QStringLiteral("Off"));
    QMenu *clockMen = QPrefsMen->addMenu(QStringLiteral("Clock"));
    clockMen->setObjectName(QStringLiteral("ClockMen"));
    ClockOn = clockMen->addAction(QStringLiteral("On"));
    ClockOff = clockMen->addAction(QStringLiteral("Off"));
    StartAtLogin = QPrefsMen->addAction(QStringLiteral("Start at login"));
    StartAtLogin->setObjectName(QStringLiteral("StartAtLogin"));
    StartAtLogin->setCheckable(true);
    QPrefsMen->addSeparator();
    QuitMen = QPrefsMen->addAction(QStringLiteral("Quit"));

    AddRemMen = new QMenu(this);
    AddRemMen->setObjectName(QStringLiteral("AddRemMen"));
    QMenu *messMenu = AddRemMen->addMenu(QStringLiteral("Message"));
    messMenu->setObjectName(QStringLiteral("MessMenu"));
    MRemMess = messMenu->addAction(QStringLiteral("Remove"));
    MChMess = messMenu->addAction(QStringLiteral("Change"));
    MAddMenu = messMenu->addAction(QStringLiteral("Add"));
    AddRemMen->addSeparator();
    KeyMenu = AddRemMen->addAction(QStringLiteral("Help"));
    AddRemMen->addSeparator();
    Quit = AddRemMen->addAction(QStringLiteral("Quit"));

    Page->setContextMenuPolicy(Qt::CustomContextMenu);
}
