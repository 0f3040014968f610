/*
 * Builds the window that browses the indexed words and sends a definition, and passes its events
 * on to a LibraryManager. The constructor makes the widgets first, wraps the three text panes in
 * QtRichPane objects and hands those to the manager. A choice among the initials goes to the
 * manager, after which the word pane is widened if need be and its first word marked; a choice in
 * the word pane goes to the manager in turn. The word pane's width is kept in one member, which
 * dragging, fitting and the settings all update.
 */
#include "library/ui/LibManWindow.h"
#include "platform/IniFile.h"
#include "platform/qt/ToolButton.h"

#include "library/ui/ChoicePane.h"
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/qt/FileNames.h"
#include "platform/qt/QtRichPane.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendEngine.h"
#include "transfer/SendSession.h"
#include "transfer/SendState.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmLibMan::TfrmLibMan(const Library& library, SendState& send, const WordTypeTable& wordTypes,
                       Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
    setObjectName("frmLibMan");
    setWindowTitle("Library Manager");
    setFont(QFont("MS Sans Serif", 8));
    resize(367, 302);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlLabel = new QWidget(central);
    pnlLabel->setObjectName("pnlLabel");
    pnlLabel->setFixedHeight(17);
    auto* labelRow = new QHBoxLayout(pnlLabel);
    labelRow->setContentsMargins(2, 0, 2, 0);
    lbl1 = new QLabel(NoLibraryCaption, pnlLabel);
    lbl1->setObjectName("lbl1");
    lbl1->setAccessibleDescription("Library of the definition"); // the name is what it shows
    lbl1->setAccessibleName(lbl1->text());
    labelRow->addWidget(lbl1);
    column->addWidget(pnlLabel);

    ToolBar1 = new QToolBar("ToolBar1", central);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(25);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setStyleSheet("QToolBar { border: 0px; }");
    auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        return AddToolButton(ToolBar1, name, icon, hint);
    };
    ToolButton2 = button("ToolButton2", QStyle::SP_FileDialogContentsView, "Syntax Colouring");
    ToolButton3 = button("ToolButton3", QStyle::SP_BrowserReload, "Refresh");
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    // The bar's own overflow button shows when the window is narrow.
    if (auto* more = ToolBar1->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName("More tools");
    column->addWidget(ToolBar1);

    rtTop = new ChoicePane(ChoicePane::Steps::Words, central);
    rtTop->setObjectName("rtTop");
    rtTop->setAccessibleName("Index of Words");
    rtTop->setFixedHeight(52);
    rtTop->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rtTop->viewport()->setCursor(Qt::PointingHandCursor);
    // The initials take the palette's link colour, so that they look like something to click on.
    QPalette topColours = rtTop->palette();
    topColours.setColor(QPalette::Text, topColours.color(QPalette::Link));
    // The chosen initial stays marked while the user reads the words.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        topColours.setColor(QPalette::Inactive, role, topColours.color(QPalette::Active, role));
    rtTop->setPalette(topColours);
    rtTop->setPlainText("Index of Words");
    column->addWidget(rtTop);

    pnlSend = new QWidget(central);
    pnlSend->setObjectName("pnlSend");
    pnlSend->setFixedHeight(15);
    auto* sendRow = new QHBoxLayout(pnlSend);
    sendRow->setContentsMargins(0, 0, 0, 0);
    sendRow->addStretch(1);
    btnSend = new QPushButton("Send", pnlSend);
    btnSend->setObjectName("btnSend");
    btnSend->setAccessibleName("Send");
    btnSend->setFixedHeight(15);
    btnSend->setStyleSheet("QPushButton { padding: 0px 10px; }");
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    sendRow->addWidget(btnSend);
    column->addWidget(pnlSend);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    rtLeft = new ChoicePane(ChoicePane::Steps::Lines, Splitter1);
    rtLeft->setObjectName("rtLeft");
    rtLeft->setAccessibleName("Words");
    rtLeft->setMinimumWidth(50);
    rtLeft->setLineWrapMode(QTextEdit::NoWrap);
    rtLeft->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rtLeft->viewport()->setCursor(Qt::PointingHandCursor);
    rtRight = new QTextEdit(Splitter1);
    rtRight->setObjectName("rtRight");
    rtRight->setAccessibleName("Definition");
    rtRight->setReadOnly(true);
    rtRight->setUndoRedoEnabled(false);
    // Without this the pane would take Tab for itself, and the keyboard could not go on from here
    // to Send.
    rtRight->setTabChangesFocus(true);
    rtRight->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rtRight->setMinimumWidth(50);
    rtRight->setLineWrapMode(QTextEdit::NoWrap);
    rtRight->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Splitter1->addWidget(rtLeft);
    Splitter1->addWidget(rtRight);
    // When the window grows, the extra width goes to the definition; the word pane keeps its own.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // 100 for the words and 267 for the definition add up to the 367 pixels given to the window
    // above.
    Splitter1->setSizes({DefaultWordPaneWidth, 267});
    // Qt emits splitterMoved when the handle is dragged, not for setSizes, so this records the
    // user's width; SetWordPaneWidth records its own.
    connect(Splitter1, &QSplitter::splitterMoved, this,
            [this] { wordPaneWidth_ = Splitter1->sizes().value(0); });
    column->addWidget(Splitter1, 1);
    setCentralWidget(central);

    // Send comes last in the Tab order although it sits above the words: the keyboard goes from
    // initial to word to definition, then to sending it.
    setTabOrder(rtTop, rtLeft);
    setTabOrder(rtLeft, rtRight);
    setTabOrder(rtRight, btnSend);

    connect(rtTop, &ChoicePane::chosen, this, [this](int p, bool byMouse) {
        rtTopChosen(p);
        // After a click the arrow keys go on in the words; Enter on an initial leaves the focus
        // there, and Tab goes on to the words.
        if (byMouse && !rtLeft->document()->isEmpty()) rtLeft->setFocus(Qt::MouseFocusReason);
    });
    connect(rtLeft, &ChoicePane::chosen, this, [this](int p, bool) { rtLeftChosen(p); });

    // The wrappers refer to the widgets and the manager is given the wrappers, so this order of
    // creation matters. The header declares the manager last, so it is destroyed before the
    // wrappers.
    top_ = std::make_unique<QtRichPane>(*rtTop);
    left_ = std::make_unique<QtRichPane>(*rtLeft);
    right_ = std::make_unique<QtRichPane>(*rtRight);
    manager_ = std::make_unique<LibraryManager>(library, wordTypes, dialogs, *top_, *left_, *right_);
    // Holds a reference to the caller's send state, which therefore has to outlive this window.
    // The flag is read at each call, so the manager sees its present value.
    manager_->sendRunning = [&send] { return send.Running; };
    manager_->onLibraryShown = [this](const std::string& line) {
        lbl1->setText(PathToQt(line));
        // An accessible name set by hand does not follow the label's text, so it is set again with
        // each new caption.
        lbl1->setAccessibleName(lbl1->text());
    };
}

// Defined here because the header only forward-declares QtRichPane, and unique_ptr needs the
// complete type to delete it.
TfrmLibMan::~TfrmLibMan() = default;

void TfrmLibMan::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation as well as when it gains it; the
    // second test lets just the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Does nothing unless the manager has flagged a refresh, so switching back to the window normally
// leaves the panes and the user's place in them alone. RefreshLibraryManager is the unconditional
// counterpart.
void TfrmLibMan::FormActivate() {
    if (!manager_->RefreshNeeded) return;
    RunCommand(dialogs_, [this] {
        manager_->Activated();
        rtTop->SelectItemAt(0);
    });
}

void TfrmLibMan::RefreshLibraryManager() {
    RunCommand(dialogs_, [this] {
        manager_->Refresh();
        rtTop->SelectItemAt(0);
    });
}

void TfrmLibMan::rtTopChosen(int qtPosition) {
    RunCommand(dialogs_, [this, qtPosition] {
        // The widget counts positions in Qt's way and the manager in the pane's own, so the
        // wrapper converts before the manager sees the number. The steps below depend on this call
        // having filled the word pane: they measure its lines and mark the first.
        manager_->IndexPaneChosen(top_->FromQtPosition(qtPosition));
        FitWordPane();
        // Ready for the keyboard: the first word is marked, Tab and Enter show it.
        rtLeft->SelectItemAt(0);
        rtLeft->ensureCursorVisible();
    });
}

void TfrmLibMan::rtLeftChosen(int qtPosition) {
    RunCommand(dialogs_, [this, qtPosition] { manager_->WordPaneChosen(left_->FromQtPosition(qtPosition)); });
}

// Passes a job to the runSend peer; without that peer a click does nothing. The job awaits
// RunAutomation and then asks the manager for the definition, and if either gives nothing it ends
// with nullopt before the engine starts. The definition is fetched after the wait, so it is the
// one the manager has at that moment.
void TfrmLibMan::btnSendClick() {
    RunCommand(dialogs_, [this] {
        if (!peers_.runSend) return;
        peers_.runSend([this](SendContext& ctx, SessionCore& io) -> Task<std::optional<SendResult>> {
            const bool go = co_await RunAutomation(ctx, io);
            if (!go) co_return std::nullopt;
            std::optional<DefinitionText> definition = manager_->LoadForSend();
            if (!definition) co_return std::nullopt;
            // Cleared before the text is loaded and the engine runs on the same state, so that no
            // depth left by an earlier send carries over.
            ctx.send.StackDepth = 0;
            LoadDefinitionText(ctx.send, std::move(*definition));
            MessageLog("\rProcessing Word", Styles::None, Colours::Green, ctx.host.Messages());
            co_return co_await RunSendEngine(ctx, io);
        });
    });
}

void TfrmLibMan::ToolButton2Click() {
    if (peers_.showWordTypes) peers_.showWordTypes();
}

void TfrmLibMan::ToolButton3Click() {
    RefreshLibraryManager();
}

void TfrmLibMan::SetWordPaneWidth(int pixels) {
    const QList<int> sizes = Splitter1->sizes();
    // The panes' sizes may not yet add up to the window's width, for instance before the first
    // layout, so the larger of the two sums is shared out. With a total of 362, asking for 120
    // gives 120 and 242; asking for 20 gives the minimum of 50, and 312.
    const int total = std::max(sizes.value(0) + sizes.value(1), width() - Splitter1->handleWidth());
    wordPaneWidth_ = std::max(pixels, rtLeft->minimumWidth());
    Splitter1->setSizes({wordPaneWidth_, std::max(total - wordPaneWidth_, rtRight->minimumWidth())});
}

void TfrmLibMan::FitWordPane() {
    // Words in bold are the widest the pane shows them.
    QFont bold = rtLeft->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int longest = 0;
    // Each text block is one line of the pane. An empty pane leaves longest at 0, so just the
    // borders count.
    for (QTextBlock b = rtLeft->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, metrics.horizontalAdvance(b.text()));
    // What the pane needs besides the text: frame and document margin on both sides, the scroll
    // bar that is always on, and one average character to spare.
    const int chrome = 2 * rtLeft->frameWidth() + 2 * static_cast<int>(rtLeft->document()->documentMargin()) +
                       rtLeft->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
    // In a window 367 wide the limit is 122: a need of 150 is cut to 122, which widens a pane of
    // 100 but leaves one the user dragged to 130 as it is.
    const int wanted = std::min(longest + chrome, width() / 3);
    if (Splitter1->sizes().value(0) < wanted) SetWordPaneWidth(wanted);
}

void TfrmLibMan::ReadSettings(const IniFile& ini) {
    const int stored = ini.ReadInteger("Form", "wordsLM", DefaultWordPaneWidth);
    // Zero, negative and absurdly large values are passed over, and the present width stays. A
    // small one such as 20 is accepted here and raised to the pane's minimum by SetWordPaneWidth.
    if (stored > 0 && stored < 100000) SetWordPaneWidth(stored);
}

void TfrmLibMan::WriteSettings(IniFile& ini) const {
    ini.WriteInteger("Form", "wordsLM", wordPaneWidth_);
}
