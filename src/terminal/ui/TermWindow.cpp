#include "terminal/ui/TermWindow.h"
#include "link/LineSettings.h"
#include "transfer/TextFileSend.h"

#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/SerialLink.h"
#include "platform/qt/AccessibleNames.h"
#include "platform/qt/AppendLayout.h"
#include "platform/qt/FastTextPane.h"
#include "platform/qt/FileNames.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/LayoutFence.h"
#include "platform/qt/SteadyCaret.h"
#include "platform/qt/SteadyScrollBar.h"
#include "terminal/ui/AboutBox.h"
#include "terminal/ui/TermEdit.h"
#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermKeys.h"
#include "terminal/ui/TermTyping.h"
#include "transfer/SendEngine.h"
#include "transfer/ui/TransferWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

const char* const MakerAddress = "www.kelpo-forth.example";
const char* const MakerSecondAddress = "forum.kelpo-forth.example";

TfrmTerm::TfrmTerm(TermShared shared, Services& services) : bench_(std::move(shared)), services_(services) {
    setObjectName("frmTerm");
    setWindowTitle(QString("Kelpo Terminal-3 for KP Forth -- ") + MakerAddress);
    QFont dialogFont("MS Sans Serif", 8);
    setFont(dialogFont);
    resize(406, 474);

    BuildMenus();
    BuildExtraActions();
    BuildToolBars();
    BuildPanes();
    BuildBottom();
    sessionLog_ = std::make_unique<SessionLogSwitch>(*messages_, options, [this] { return timeOfDay(); });
    sessionLog_->stopped = [this] {
        QSignalBlocker quiet(actLogSession);
        actLogSession->setChecked(false);
    };

    port_ = std::make_unique<PortControl>(services_.serial, services_.dialogs, services_.clock, *messages_);
    SendDisplay display;
    display.currentFile = [this] { return CurrentFileName(); };
    display.debugOn = [this] { return actDebug->isChecked(); };
    display.libraryGauge = [this](std::int32_t count) { SetLibraryGauge(count); };
    display.focusTerminal = [this] { mmoTerm->setFocus(Qt::OtherFocusReason); };
    display.showProgress = [this](const SendProgress& progress) { ShowSendProgress(progress); };
    display.showStatus = [this](const std::string& text) { ShowSendStatus(text); };
    display.showAllWaiting = [this] { ShowAllWaiting(); };
    // After the send's last step has returned to the event loop.
    display.closeNow = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    sends_ = std::make_unique<SendRunner>(bench_.sends, services_.clock, services_.dialogs, port_->Com(),
                                          *messages_, std::move(display));
    settings_ = std::make_unique<MainSettingsFile>(bench_.settingsFolder, bench_.FirstActivation,
                                                   bench_.sends.forth, services_.dialogs, *port_, *this);
    settings_->show = [this](const MainSettingsValues& v, const TermOptions& o, int portEntry) {
        ShowSettings(v, o, portEntry);
    };
    settings_->collect = [this](MainSettingsValues& v, TermOptions& o) { CollectSettings(v, o); };
    settings_->applied = [this] { reSetAll(); };
    port_->Com().show = [this](const std::string& text) {
        sessionLog_->Received(text);
        showText(text);
        if (typing_->EchoArrived(text)) FlushTerm();
    };
    port_->Com().sent = [this](const std::string& text) { sessionLog_->Sent(text); };
    WatchPort();
    screen_ = std::make_unique<TermScreen>(*mmoTerm);
    caret_ = new SteadyCaret(*mmoTerm, [this] { return services_.clock.NowMs(); });
    TermTyping::Display keys;
    keys.flush = [this] { FlushTerm(); };
    keys.echo = [this](const std::string& text) { showText(text); };
    keys.echoOn = [this] { return actEcho->isChecked(); };
    keys.showMode = [this](const std::string& mode) { lblMode->setText(ToQt(mode)); };
    keys.applyingText = [this] { return applyingText_; };
    typing_ = std::make_unique<TermTyping>(*mmoTerm, *screen_, *port_, *sessionLog_, services_.clock,
                                           services_.dialogs, *messages_, std::move(keys));
    SetScrollbackLines(options.ScrollbackLines);
    screen_->logOn = [this] { return sessionLog_->IsOpen(); };
    findBar->viewMoved = [this] { screen_->ViewMoved(); };
    TermFlushTimer = services_.clock.CreateTimer(TermFlushMs);
    SendFlushTimer = services_.clock.CreateTimer(SendFlushMs);
    for (TickTimer* timer : {TermFlushTimer.get(), SendFlushTimer.get()})
        timer->OnTick([this, timer] {
            // Stops after one quiet interval, so an idle pane has no timer running.
            if (!termBatch_.Pending())
                timer->SetEnabled(false);
            else if (services_.clock.NowMs() - lastTermFlush_ >= FlushSpellMs())
                ShowAllWaiting();
        });
    pickFont = DefaultPickFont;
    pickColour = DefaultPickColour;
    pickSendFile = [this](const std::string& filter, int& index, const std::string& folder) {
        return DefaultPickSendFile(this, filter, index, folder);
    };
    pickFontColour = DefaultPickFontColour;

    FormCreate();
}

TfrmTerm::~TfrmTerm() {
    // FormDestroy: the port must not outlive its window, nor its events reach a dead one.
    port_->Shut();
}

void TfrmTerm::BuildMenus() {
    auto add = [this](QMenu* menu, const char* caption, void (TfrmTerm::*handler)(), bool checkable = false) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    mnuFile = menuBar()->addMenu("&File");
    actSendTextFile = add(mnuFile, "&Send Text File...", &TfrmTerm::SendTextFile1Click);
    actReSendTextFile = add(mnuFile, "&Re-Send Text File", &TfrmTerm::ReSendTextFile1Click);
    actCancelSend = add(mnuFile, "&Cancel Send", &TfrmTerm::CancelSend1Click);
    actClearScreen = add(mnuFile, "C&lear Screen", &TfrmTerm::ClearScrean1Click);
    mnuEdit = menuBar()->addMenu("&Edit"); // filled by BuildExtraActions

    mnuSettings = menuBar()->addMenu("&Settings");
    actTextTransfer = add(mnuSettings, "&Text transfer...", &TfrmTerm::Settings1Click);
    actFont = add(mnuSettings, "&Font...", &TfrmTerm::Font1Click);
    actBackground = add(mnuSettings, "&Background...", &TfrmTerm::BackgroundColourClick);
    actFontColour = add(mnuSettings, "Text &colour...", &TfrmTerm::FontColourClick);
    actEcho = add(mnuSettings, "&Echo", &TfrmTerm::Echo1Click, true);
    actRefreshPorts = add(mnuSettings, "&Refresh Ports", &TfrmTerm::RefreshPors1Click);

    mnuSerial = menuBar()->addMenu("Serial");
    actReset = add(mnuSerial, "&Reset", &TfrmTerm::Reset1Click);
    actDTRLow = add(mnuSerial, "&DTR Low", &TfrmTerm::DTRLow1Click, true);
    // Two ticks the senders read when they start; nothing happens on the click itself.
    auto tick = [this](const char* caption) {
        QAction* a = mnuSerial->addAction(caption);
        a->setCheckable(true);
        return a;
    };
    actDebug = tick("&Debug");
    actSimpleMode = tick("&Simple mode");

    mnuView = menuBar()->addMenu("&View");
    actEditor = add(mnuView, "&Editor", &TfrmTerm::Editor1Click);
    actLibraryList = add(mnuView, "&Library List", &TfrmTerm::LibraryList1Click);
    actLibraryManager = add(mnuView, "Library &Manager", &TfrmTerm::LibraryManager1Click);

    // "&About" is an item of the menu bar itself, not a menu.
    actAbout = menuBar()->addAction("&About");
    connect(actAbout, &QAction::triggered, this, [this] { About1Click(); });

    // The tick marks flip as Qt triggers the action; the handlers see the new state.
    for (QAction* a : {actEcho, actDTRLow, actDebug, actSimpleMode})
        a->setChecked(false);
}

void TfrmTerm::BuildExtraActions() {
    timeOfDay = [] { return static_cast<std::int64_t>(QTime::currentTime().msecsSinceStartOfDay()); };
    pickLogFile = [this](const std::string& suggested) { return DefaultPickLogFile(this, suggested); };
    pickScrollback = [this](int current) { return DefaultPickScrollback(this, current); };
    auto add = [this](QMenu* menu, const char* caption, void (TfrmTerm::*handler)(), bool checkable = false) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    // Ctrl+C belongs to the board (it interrupts a running word); copying takes Shift as well,
    // as in other terminals.
    actCopy = add(mnuEdit, "&Copy", &TfrmTerm::Copy1Click);
    actCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    actFind = add(mnuEdit, "&Find...", &TfrmTerm::Find1Click);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    for (QAction* a : {actCopy, actFind})
        a->setShortcutVisibleInContextMenu(true);

    mnuSettings->addSeparator();
    actLogSession = add(mnuSettings, "Log session to &file...", &TfrmTerm::LogSession1Click, true);
    actTimestamps = add(mnuSettings, "Ti&mestamps", &TfrmTerm::Timestamps1Click, true);
    actScrollback = add(mnuSettings, "Scrollback &lines...", &TfrmTerm::Scrollback1Click);

    actSendBreak = new QAction("Send &Break", this);
    connect(actSendBreak, &QAction::triggered, this, [this] { SendBreak1Click(); });
    QList<QAction*> serial = mnuSerial->actions();
    mnuSerial->insertAction(serial.size() > 1 ? serial[1] : nullptr, actSendBreak);

    // Tab stays in the terminal pane (the board may want it), so the keyboard reaches the connect
    // button through this entry; it goes the button's own way and shows the port's real state.
    actConnect = new QAction("&Connect", this);
    actConnect->setCheckable(true);
    actConnect->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(actConnect, &QAction::triggered, this, [this] { spdConnect->click(); });
    connect(mnuSerial, &QMenu::aboutToShow, this, [this] {
        QSignalBlocker quiet(actConnect);
        actConnect->setChecked(spdConnect->isChecked());
    });
    mnuSerial->insertAction(mnuSerial->actions().value(0), actConnect);
    mnuSerial->insertSeparator(mnuSerial->actions().value(1));
}

void TfrmTerm::BuildToolBars() {
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setAccessibleName("File and board tools");
    ToolBar1->setMovable(false);
    ToolBar1->setFixedHeight(24);
    ToolBar1->setIconSize(QSize(16, 16));
    QStyle* st = style();
    auto button = [this, st](QStyle::StandardPixmap icon, const char* hint, QAction* menuTwin) {
        QAction* a = ToolBar1->addAction(st->standardIcon(icon), hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, menuTwin, &QAction::trigger);
        return a;
    };
    button(QStyle::SP_DialogOpenButton, "Open file to send", actSendTextFile);
    button(QStyle::SP_BrowserReload, "Re-Send text file", actReSendTextFile);
    ToolBar1->addSeparator();
    button(QStyle::SP_FileDialogDetailedView, "Settings", actTextTransfer);
    ToolBar1->addSeparator();
    button(QStyle::SP_MediaSkipBackward, "Reset", actReset);
    ToolBar1->addSeparator();

    addToolBarBreak();
    ToolBar2 = addToolBar("ToolBar2");
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setAccessibleName("Connection");
    ToolBar2->setMovable(false);
    ToolBar2->setFixedHeight(27);

    spdConnect = new QToolButton(ToolBar2);
    spdConnect->setObjectName("spdConnect");
    spdConnect->setCheckable(true);
    spdConnect->setToolTip("Connect");
    spdConnect->setAccessibleName("Connect");
    connectIcon_.addPixmap(st->standardPixmap(QStyle::SP_MediaPlay), QIcon::Normal, QIcon::Off);
    connectIcon_.addPixmap(st->standardPixmap(QStyle::SP_MediaPlay), QIcon::Disabled, QIcon::Off);
    connectIcon_.addPixmap(st->standardPixmap(QStyle::SP_MediaStop), QIcon::Normal, QIcon::On);
    connectIcon_.addPixmap(st->standardPixmap(QStyle::SP_MediaStop), QIcon::Active, QIcon::On);
    spdConnect->setIcon(connectIcon_);
    // The toggle flips its state first, then the handler runs; a press through the
    // accessibility bus toggles it the same way.
    connect(spdConnect, &QToolButton::toggled, this, [this] { spdConnectClick(); });
    ToolBar2->addWidget(spdConnect);
    ToolBar2->addSeparator();

    auto list = [this](const char* name, bool editable) {
        auto* c = new QComboBox(ToolBar2);
        c->setObjectName(name);
        c->setEditable(editable);
        c->setFixedWidth(74);
        ToolBar2->addWidget(c);
        return c;
    };
    cboPort = list("cboPort", false);
    cboPort->setMaxVisibleItems(4);
    cboPort->setToolTip("Set Com Port - only ports listed are available");
    SetListName(cboPort, "Port");
    ToolBar2->addSeparator();
    cboBaudRate = list("cboBaudRate", true);
    cboBaudRate->setAccessibleDescription("Baud Rate"); // a hint that is never displayed
    SetListName(cboBaudRate, "Baud rate");
    ToolBar2->addSeparator();
    cboStopBits = list("cboStopBits", true);
    cboStopBits->setToolTip("Number of Stop bits - usually 2");
    SetListName(cboStopBits, "Stop bits");
    ToolBar2->addSeparator();
    cboDataBits = list("cboDataBits", true);
    cboDataBits->setToolTip("Number of data bits - usually 8");
    SetListName(cboDataBits, "Data bits");
    for (QComboBox* c : {cboBaudRate, cboStopBits, cboDataBits})
        c->setInsertPolicy(QComboBox::NoInsert);
    // A wheel notch in passing must not close the port or open another device.
    for (QComboBox* c : {cboPort, cboBaudRate, cboStopBits, cboDataBits}) {
        c->setFocusPolicy(Qt::StrongFocus);
        c->installEventFilter(this);
        WatchKeyboard(c, keyedList_);
    }
    for (QComboBox* c : {cboBaudRate, cboStopBits, cboDataBits})
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] { ListEdited(c); });
    // Only the user's picks run the handlers, not the program's own selections.
    connect(cboPort, &QComboBox::activated, this, [this] { cboPortChange(); });
    connect(cboBaudRate, &QComboBox::activated, this, [this] { cboBaudRateChange(); });
    connect(cboStopBits, &QComboBox::activated, this, [this] { cboStopBitsChange(); });
    connect(cboDataBits, &QComboBox::activated, this, [this] { cboDataBitsChange(); });
}

void TfrmTerm::BuildPanes() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);

    auto* term = new TermEdit(Splitter1);
    term->paste = [this](const QString& text) { return typing_->Paste(text); };
    term->menu = [this](const QPoint& at) { return TermContextMenu(at); };
    mmoTerm = term;
    UseAppendLayout(*mmoTerm);
    mmoTerm->setObjectName("mmoTerm");
    mmoTerm->setAccessibleName("Terminal");
    mmoTerm->setUndoRedoEnabled(false);
    mmoTerm->setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
    mmoTerm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoTerm->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Columns of `dump` and `.s` line up only in a fixed-width font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    mmoTerm->setFont(fixed);
    SkipCosmeticShaping(*mmoTerm);

    rtMessages = new QPlainTextEdit(Splitter1);
    UseAppendLayout(*rtMessages);
    rtMessages->setObjectName("rtMessages");
    rtMessages->setAccessibleName("Messages");
    rtMessages->setReadOnly(true);
    // A caret of its own, so that a failure line can be reached and opened (Enter) by keyboard.
    rtMessages->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rtMessages->setUndoRedoEnabled(false);
    rtMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    rtMessages->setMinimumHeight(50);
    // Each message puts the caret at the end of a line and the view back at the line starts.
    rtMessages->setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal));
    rtMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rtMessages->setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
    rtMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SkipCosmeticShaping(*rtMessages);
    messages_ = std::make_unique<QtRichPane>(*rtMessages);
    rtMessages->setPlainText(QString("Terminal 3 v0.17- For use with KP Forth ") + MakerAddress +
                             "\nMessage area\n" + MakerSecondAddress);
    // The banner's first line just fits the window's first width as kerned; unkerned, its last
    // letter goes under the scroll bar. The last character is left as it is: appended messages
    // take its format, and they keep the rule.
    QTextCursor banner(rtMessages->document());
    banner.movePosition(QTextCursor::End);
    banner.movePosition(QTextCursor::PreviousCharacter);
    banner.setPosition(0, QTextCursor::KeepAnchor);
    banner.mergeCharFormat(ShapedAnyway(*rtMessages));

    // The find bar sits over the pane, in one box with it.
    auto* termBox = new QWidget(Splitter1);
    termBox->setObjectName("pnlTerm");
    auto* termColumn = new QVBoxLayout(termBox);
    termColumn->setContentsMargins(0, 0, 0, 0);
    termColumn->setSpacing(0);
    findBar = new TermFindBar(*mmoTerm, termBox);
    termColumn->addWidget(findBar);
    termColumn->addWidget(mmoTerm, 1);
    Splitter1->addWidget(termBox);
    Splitter1->addWidget(rtMessages);
    // A larger window is for more of the board's output, not for more messages.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({230, 200});
    column->addWidget(Splitter1, 1);

    pnlBot = new QWidget(central);
    pnlBot->setObjectName("pnlBot");
    pnlBot->setFixedHeight(19);
    column->addWidget(pnlBot);
    setCentralWidget(central);
}

void TfrmTerm::BuildBottom() {
    // Cancel and the progress bar come and go with every send: inside the fence that lays out
    // the bottom row alone.
    auto* fence = new LayoutFence(pnlBot);
    auto* row = new QHBoxLayout(fence);
    row->setContentsMargins(0, 0, 4, 0); // the gauge clear of the window's edge
    row->setSpacing(2);

    btnCancel = new QPushButton("Cancel", fence);
    btnCancel->setObjectName("btnCancel");
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelSend1Click(); });
    ProgressBar1 = new QProgressBar(fence);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setAccessibleName("Send progress");
    ProgressBar1->setTextVisible(false);
    // Gives way before the library gauge at the right edge is pushed out of a narrow window.
    ProgressBar1->setMinimumWidth(30);
    ProgressBar1->setMaximumWidth(150);
    ProgressBar1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ProgressBar1->hide();
    // Painted whole on its own background, it repaints with nothing under it painted first.
    ProgressBar1->setAutoFillBackground(true);
    lblMode = new QLabel(fence);
    lblMode->setObjectName("lblMode");
    QFont bold = lblMode->font();
    bold.setBold(true);
    lblMode->setFont(bold);
    lblMode->hide();

    auto* libraryLabel = new QLabel("Library", fence);
    auto* narrow = new QLabel(fence);
    narrow->setFixedWidth(4);
    ProgressBar2 = new QProgressBar(fence);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setFixedWidth(75);
    ProgressBar2->setToolTip("Library capacity");
    ProgressBar2->setAccessibleName("Library capacity");
    ProgressBar2->setTextVisible(false);

    row->addWidget(btnCancel);
    row->addWidget(ProgressBar1);
    row->addWidget(lblMode);
    row->addStretch(1);
    row->addWidget(libraryLabel);
    row->addWidget(narrow);
    row->addWidget(ProgressBar2);
    // The window keeps the room the idle row needs, as when the row was the panel's own layout.
    pnlBot->setMinimumWidth(row->minimumSize().width());

    staBar1 = new QStatusBar(this);
    staBar1->setObjectName("staBar1");
    staBar1->setSizeGripEnabled(true);
    // The panels are placed by hand, as fixed-width panels that may run past the window's edge;
    // in a layout they would force the window's minimum width up with every resize.
    const int widths[3] = {75, 200, 75};
    // A panel whose text or width changes asks nothing of the bar's layout from in here.
    staPanelsBox = new QWidget(staBar1);
    for (int i = 0; i < 3; ++i) {
        staPanels[i] = new QLabel(staPanelsBox);
        staPanels[i]->setFrameShape(QFrame::Panel);
        staPanels[i]->setFrameShadow(QFrame::Sunken);
        staPanels[i]->resize(widths[i], 17);
        staPanels[i]->setAutoFillBackground(true);
    }
    LayOutStatusPanels();
    setStatusBar(staBar1);
}

void TfrmTerm::FormCreate() {
    // Line-setting lists and the port list.
    for (int rate : BaudRates)
        cboBaudRate->addItem(QString::number(rate));
    cboBaudRate->setCurrentIndex(1);
    for (const char* bits : StopBitEntries)
        cboStopBits->addItem(bits);
    cboStopBits->setCurrentIndex(1);
    for (const char* bits : DataBitEntries)
        cboDataBits->addItem(bits);
    cboDataBits->setCurrentIndex(4);
    RefreshPors1Click();
    cboPort->setCurrentIndex(cboPort->count() > 1 ? 1 : -1);

    ProgressBar2->setRange(0, 50000);
    ProgressBar2->setValue(0);
    bench_.FirstActivation = true;
}

std::string TfrmTerm::CurrentFileName() const {
    return PathFromQt(staPanels[0]->text());
}

void TfrmTerm::SetCurrentFileName(const std::string& path) {
    staPanels[0]->setText(PathToQt(path));
    staPanels[0]->setToolTip(staPanels[0]->text()); // a long path is cut at the panel's edge
    LayOutStatusPanels();
}

void TfrmTerm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmTerm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    settings_->FrameMaybeKnown(this);
}

void TfrmTerm::FormActivate() {
    settings_->ApplyOnce();
    settings_->FrameMaybeKnown(this);
    RunCommand(services_.dialogs, [this] {
        mmoTerm->setFocus(Qt::ActiveWindowFocusReason);
        ShowUnstamped(" \b"); // its net effect is nothing: no time prefix for it either
        FlushTerm();
        for (QComboBox* c : {cboBaudRate, cboStopBits, cboDataBits})
            if (QLineEdit* e = c->lineEdit()) {
                e->setCursorPosition(0);
                e->deselect();
            }
    });
}

void TfrmTerm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
    settings_->FrameMaybeKnown(this);
}

// The send's status and the third panel are as wide as their text (at least their first
// widths); the file name takes what is left of the bar, at least its own first width.
void TfrmTerm::LayOutStatusPanels() {
    auto fit = [](const QLabel* panel, int least) {
        return std::max(least,
                        panel->fontMetrics().horizontalAdvance(panel->text()) + 2 * panel->frameWidth() + 6);
    };
    const int room = width() - (staBar1->isSizeGripEnabled() ? 18 : 0) - 4; // the bar spans the window
    const int third = fit(staPanels[2], 40);
    // A status longer than the window can show is cut; its tooltip has it whole.
    const int status = std::min(fit(staPanels[1], 120), std::max(120, room - third - 75));
    const int file = std::max(75, room - status - third);
    const int widths[3] = {file, status, third};
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        // A fixed size keeps a new text from asking the bar and the window to lay out again:
        // during a send the status changes a few times a second.
        staPanels[i]->setFixedSize(widths[i], std::max(1, staBar1->height() - 2));
        staPanels[i]->move(x, 1);
        x += widths[i] + 2;
    }
    staPanelsBox->setGeometry(0, 0, x, staBar1->height());
}

void TfrmTerm::FormResize() {
    LayOutStatusPanels();
    // The bottom panel's layout keeps Cancel, the progress bar and the mode label in a row,
    // each 2 pixels after the one before, from the panel's left edge.
}

void TfrmTerm::closeEvent(QCloseEvent* event) {
    if (sends_->CloseDuringSend()) {
        // The send ends now, without waiting for the board; the window closes once it is over.
        event->ignore();
        return;
    }
    if (mayClose && !mayClose()) {
        event->ignore();
        return;
    }
    RunCommand(services_.dialogs, [this] { port_->Close(); });
    RunCommand(services_.dialogs, [this] { settings_->WriteSettings(); });
    if (settings_->WasRead()) SaveHistory();
    sessionLog_->Close();
    event->accept();
    // Ends the program without running the other windows' close handlers.
    QCoreApplication::exit(0);
}

void TfrmTerm::SetPeers(const TermPeers& peers) {
    peers_ = peers;
    sends_->SetTransfer(peers.transfer);
    settings_->SetPeers(peers.editor, peers.libMan, peers.libList);
}

void TfrmTerm::SetLibraryGauge(std::int32_t count) {
    // A send tells the count after every line, mostly the same one.
    const int value = std::clamp(count, 0, ProgressBar2->maximum());
    if (value == ProgressBar2->value()) return;
    ProgressBar2->setValue(value);
    // The bar repaints by itself only for a step wider than a chunk since it was last painted;
    // a library grown by a few thousand words would go on showing the old size.
    ProgressBar2->update();
}

// The pane, the progress and the messages each wait for their own tick; whichever comes first
// takes the others along, so that the window lays out and repaints once for all of them.
void TfrmTerm::ShowAllWaiting() {
    FlushTerm(FlushChunk); // a flood's backlog a piece a tick; the pane's timer goes on meanwhile
    // The pane's next tick falls due an interval from now, not at a tick of its own in between.
    if (SendFlushTimer->Enabled()) SendFlushTimer->Restart(SendFlushMs);
    sends_->ShowWaiting();
}

void TfrmTerm::ShowSendStatus(const std::string& text) {
    staPanels[1]->setText(ToQt(text));
    staPanels[1]->setToolTip(staPanels[1]->text());
    LayOutStatusPanels();
}

void TfrmTerm::CancelSend1Click() {
    sends_->Cancel();
}

void TfrmTerm::Settings1Click() {
    QWidget* w = peers_.transfer;
    if (!w) return;
    QRect g = frameGeometry();
    w->move(g.left() + g.width() / 2, g.top() + g.height() / 4);
    ShowAndRaise(w);
}

void TfrmTerm::Editor1Click() {
    ShowAndRaise(peers_.editor);
}
void TfrmTerm::LibraryList1Click() {
    ShowAndRaise(peers_.libList);
}
void TfrmTerm::LibraryManager1Click() {
    ShowAndRaise(peers_.libMan);
}

void TfrmTerm::About1Click() {
    ShowAndRaise(peers_.about);
}
