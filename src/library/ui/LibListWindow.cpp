#include "library/ui/LibListWindow.h"
#include "platform/qt/ToolButton.h"

#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"
#include "link/ComPort.h"
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "platform/qt/FastTextPane.h"
#include "platform/qt/FileNames.h"
#include "terminal/MainSettings.h"
#include "transfer/Directives.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <unordered_set>

namespace {

// "All Files|*.*|Forth Files|*.fth" as Qt writes a filter.
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + " (" + parts[i + 1] + ")";
    return entries.join(";;");
}

// What ends a load in steps before its next file: a Cancel (unless the full index raised the
// flag: the load then lists the remaining files as the load at once always has), or the end of
// the window.
std::function<bool()> LoadStopped(SendContext& ctx, SessionCore& io) {
    return [&ctx, &io] {
        return io.Abandoned() || (ctx.flags.CancelRequested && ctx.library.IndexCount() < IndexCapacity);
    };
}

void TellCancelled(SendContext& ctx, SessionCore& io, SendResult& result) {
    result.outcome = SendOutcome::Cancelled;
    if (!io.Abandoned()) MessageLog(LoadCancelledMessage, Styles::Bold, Colours::Red, ctx.host.Messages());
}

// The load of a button (a file, or a folder in steps). An error (a file that cannot be read)
// ends it and is kept in error for the box.
Task<std::optional<SendResult>> ButtonLoad(SendContext& ctx, SessionCore& io, bool folder, std::string text,
                                           std::shared_ptr<std::string> error) {
    SendResult result;
    try {
        if (!folder) {
            // A file of megabytes is indexed in steps too; once begun, it is loaded whole.
            IndexFullOnce boxes(ctx.com.Boxes());
            const LibraryLoad load = WithBoxes(ctx, boxes);
            LoadPace pace(ctx.clock);
            std::vector<std::string> one{ResolveLibraryPath(load, text)};
            co_await LoadFilesInSteps(load, io, std::move(one), SidOption(text), {}, pace);
            SettleLibrary(load);
        } else if (!co_await LoadLibraryDirInSteps(ctx, io, std::move(text), LoadStopped(ctx, io))) {
            TellCancelled(ctx, io, result);
        }
    } catch (const std::exception& e) {
        result.outcome = SendOutcome::Cancelled;
        *error = e.what();
    }
    co_return result;
}

// The remembered library, loaded again at start in steps. Nobody asked for it then: a file that
// cannot be read is named in the message pane, not in a box, and the rest still loads; a file
// of its own is forgotten (added to `forgotten`), one of a folder passed over.
Task<std::optional<SendResult>> RestoreInSteps(SendContext& ctx, SessionCore& io,
                                               std::vector<RememberedLoad> loads, std::string settingsFolder,
                                               std::shared_ptr<std::vector<RememberedLoad>> forgotten) {
    SendResult result;
    IndexFullOnce boxes(ctx.com.Boxes(), &ctx.host.Messages());
    LibraryLoad at = WithBoxes(ctx, boxes);
    at.settleEach = false;
    // No send runs to be ended, and no port is open yet for its end string: a file the
    // library's text cannot take is told of, and the load goes on with what still fits.
    at.endLoad = [&ctx](const std::string& reason, const std::string& failure) {
        MessageLog("\r" + reason, Styles::Bold, Colours::Red, ctx.host.Messages());
        MessageLog("\r" + failure, Styles::None, Colours::WindowText, ctx.host.Messages());
    };
    LoadPace pace(ctx.clock);
    // A file that a remembered folder holds too is loaded once, without a word.
    std::unordered_set<std::string> named;
    std::unordered_set<std::string>* overlap = loads.size() > 1 ? &named : nullptr;
    for (const RememberedLoad& load : loads) {
        const bool file = load.kind == RememberedLoad::Kind::File;
        at.readFailed = [&ctx, &load, file, forgotten](const std::string& path, const std::string& reason) {
            if (file) forgotten->push_back(load);
            MessageLog(file ? RememberedUnreadableMessage : UnreadableSkippedMessage, Styles::Bold,
                       Colours::Red, ctx.host.Messages());
            MessageLog(FileNameText(path) + ": " + reason, Styles::None, Colours::WindowText,
                       ctx.host.Messages());
        };
        if (!co_await LoadFilesInSteps(at, io, RememberedFiles(at, load, settingsFolder, overlap), 0,
                                       LoadStopped(ctx, io), pace)) {
            TellCancelled(ctx, io, result);
            break;
        }
    }
    SettleLibrary(at);
    co_return result;
}

} // namespace

TfrmLibList::TfrmLibList(const Library& library, const SendState& send, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), library_(library), send_(send), dialogs_(dialogs) {
    setObjectName("frmLibList");
    setWindowTitle("Current Library List");
    setFont(QFont("MS Sans Serif", 8));
    resize(329, 205);

    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFixedHeight(29);
    ToolBar1->setIconSize(QSize(16, 16));
    auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        return AddToolButton(ToolBar1, name, icon, hint);
    };
    btnExit = button("btnExit", QStyle::SP_DialogCloseButton, "Close");
    btnFile = button("btnFile", QStyle::SP_FileIcon, "Add single file");
    btnDir = button("btnDir", QStyle::SP_DirOpenIcon, "Add directory using mask");
    ToolBar1->addSeparator();
    ToolButton2 = button("ToolButton2", QStyle::SP_TrashIcon, "Remove Files");
    lblMask = new QLabel(" Mask ", ToolBar1);
    lblMask->setObjectName("lblMask");
    ToolBar1->addWidget(lblMask);
    txtMask = new QLineEdit("*.fth", ToolBar1);
    txtMask->setObjectName("txtMask");
    txtMask->setAccessibleName("Mask");
    txtMask->setFixedWidth(58);
    lblMask->setBuddy(txtMask);
    ToolBar1->addWidget(txtMask);
    // The bar's own overflow button shows when the window is narrow.
    if (auto* more = ToolBar1->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName("More tools");
    connect(btnExit, &QToolButton::clicked, this, [this] { btnExitClick(); });
    connect(btnFile, &QToolButton::clicked, this, [this] { btnFileClick(); });
    connect(btnDir, &QToolButton::clicked, this, [this] { btnDirClick(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });

    // Its lines name the loaded files, which the already-loaded test and every found
    // definition rely on: the user reads them but does not edit them.
    // Plain text, laid out only where it is seen: a folder of ten thousand files is listed
    // without laying out ten thousand lines.
    rtLibNames = new QPlainTextEdit(this);
    rtLibNames->setObjectName("rtLibNames");
    rtLibNames->setAccessibleName("Loaded library files");
    rtLibNames->setReadOnly(true);
    rtLibNames->setUndoRedoEnabled(false);
    rtLibNames->setTabChangesFocus(true);
    rtLibNames->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rtLibNames->setLineWrapMode(QPlainTextEdit::NoWrap);
    rtLibNames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rtLibNames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SkipCosmeticShaping(*rtLibNames);
    setCentralWidget(rtLibNames);

    dlgOpen = [this](const std::string& filter) -> std::optional<std::string> {
        QString chosen = QFileDialog::getOpenFileName(this, "Add single file", QString(), QtFilter(filter));
        if (chosen.isEmpty()) return std::nullopt;
        return PathFromQt(QDir::toNativeSeparators(chosen));
    };
    chooseFolder = [this](const std::string& start) -> std::optional<std::string> {
        QString chosen = QFileDialog::getExistingDirectory(this, "Add directory using mask", PathToQt(start));
        if (chosen.isEmpty()) return std::nullopt;
        return PathFromQt(QDir::toNativeSeparators(chosen));
    };
}

void TfrmLibList::ShowLibraries() {
    const std::vector<std::string>& files = library_.LoadedLibraries.Lines();
    // Files are only ever added at the end or all removed, and a folder of thousands of files
    // tells of every one: add what is new rather than rewrite the pane each time.
    const bool grown = shownCount_ > 0 && shownCount_ <= files.size() && files[shownCount_ - 1] == shownLast_;
    shownAt_.start();
    QTextCursor c(rtLibNames->document());
    if (!grown) {
        rtLibNames->clear();
        shownCount_ = 0;
    }
    if (shownCount_ == files.size()) return;
    QStringList lines;
    for (std::size_t i = shownCount_; i < files.size(); ++i)
        lines << PathToQt(files[i]);
    c.movePosition(QTextCursor::End);
    c.insertText((shownCount_ > 0 ? "\n" : "") + lines.join('\n'));
    shownCount_ = files.size();
    shownLast_ = files.back();
}

void TfrmLibList::LibrariesChanged() {
    // A hidden list is brought up to date when it is shown: a folder load does not lay out
    // thousands of lines nobody sees.
    if (!isVisible()) {
        showWhenShown_ = true;
        return;
    }
    if (showPending_) return;
    showPending_ = true;
    // A folder load during a send tells of every file: the pane follows a few times a second.
    const qint64 since = shownAt_.isValid() ? shownAt_.elapsed() : ShowEveryMs;
    QTimer::singleShot(static_cast<int>(std::max<qint64>(0, ShowEveryMs - since)), this, [this] {
        showPending_ = false;
        ShowLibraries();
    });
}

void TfrmLibList::Load(const std::function<void(SendContext&)>& load) {
    if (!peers_.withContext) return;
    struct Refresh {
        TfrmLibList& w;
        ~Refresh() {
            w.ShowLibraries();
            if (w.peers_.refreshManager) w.peers_.refreshManager();
        }
    } refresh{*this};
    peers_.withContext(load);
}

void TfrmLibList::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!showWhenShown_) return;
    showWhenShown_ = false;
    ShowLibraries();
}

void TfrmLibList::btnExitClick() {
    hide();
}

bool TfrmLibList::RefusedWhileLoading() {
    if (!peers_.loadRunning || !peers_.loadRunning()) return false;
    dialogs_.ShowMessage(LoadRunningMessage);
    return true;
}

void TfrmLibList::LoadInSteps(bool folder, const std::string& text, std::function<void()> then) {
    auto error = std::make_shared<std::string>();
    peers_.runLoad(
        [folder, text, error](SendContext& ctx, SessionCore& io) {
            return ButtonLoad(ctx, io, folder, text, error);
        },
        [this, error, then = std::move(then)] {
            if (then) then();
            ShowLibraries();
            if (peers_.refreshManager) peers_.refreshManager();
            if (!error->empty()) dialogs_.ShowMessage(*error);
        });
}

void TfrmLibList::btnFileClick() {
    RunCommand(dialogs_, [this] {
        if (RefusedWhileLoading()) return;
        std::optional<std::string> path = dlgOpen("All Files|*.*|Forth Files|*.fth");
        if (!path) return;
        if (peers_.setCurrentFileName) peers_.setCurrentFileName(*path);
        const std::string text = "\"" + *path + "\"";
        auto remember = [this, name = LibraryFileName(*path)] {
            const std::vector<std::string>& paths = library_.LibraryPaths;
            if (std::find(paths.begin(), paths.end(), name) != paths.end())
                RememberLoad({RememberedLoad::Kind::File, name});
        };
        // As a folder does: during a send it goes between two of its lines, the send waiting.
        if (peers_.runLoad) {
            LoadInSteps(false, text, remember);
            return;
        }
        Load([&](SendContext& ctx) { LoadLibraryFile(ctx, text); });
        remember();
    });
}

void TfrmLibList::btnDirClick() {
    RunCommand(dialogs_, [this] {
        if (RefusedWhileLoading()) return;
        std::string start = LastFolder;
        if (LastLibDir.empty() && peers_.currentFileName) start = FolderPart(peers_.currentFileName());
        std::optional<std::string> folder = chooseFolder(start);
        if (!folder) return;
        LastFolder = *folder;
        std::string d = *folder;
        if (!d.empty() && d.back() != '/' && d.back() != '\\')
            d += static_cast<char>(QDir::separator().toLatin1());
        // An empty mask is no extension, which matches every entry, as "*" does.
        const std::string mask = PathFromQt(txtMask->text());
        const std::string pattern = d + (mask.empty() ? std::string("*") : mask);
        LastLibDir = "\"" + pattern + "\"";
        RememberLoad({RememberedLoad::Kind::Folder, pattern});
        // A folder of thousands of files goes in steps, the windows usable in between. During a
        // send it goes between two of its lines, the send waiting, so that its next line finds
        // the words.
        if (peers_.runLoad)
            LoadInSteps(true, LastLibDir, {});
        else
            Load([&](SendContext& ctx) { LoadLibraryDir(ctx, LastLibDir); });
    });
}

void TfrmLibList::RememberLoad(RememberedLoad load) {
    if (Rememberable(load)) {
        Remember(Remembered, std::move(load), settingsFolder_);
        return;
    }
    if (peers_.withContext)
        peers_.withContext([&](SendContext& ctx) {
            MessageLog(NotRememberedMessage, Styles::Bold, Colours::Red, ctx.host.Messages());
            MessageLog(FileNameText(load.path), Styles::None, Colours::WindowText, ctx.host.Messages());
        });
}

void TfrmLibList::ToolButton2Click() {
    RunCommand(dialogs_, [this] {
        // Emptying the library under a running send would pull its stack away from it.
        if (RefusedWhileLoading()) return;
        if (send_.Running) {
            dialogs_.ShowMessage(SendRunningMessage);
            return;
        }
        rtLibNames->clear();
        Remembered.clear();
        if (peers_.withContext) peers_.withContext([](SendContext& ctx) { ClearLibrary(ctx); });
        if (peers_.libraryCleared) peers_.libraryCleared();
        ShowLibraries();
    });
}

void TfrmLibList::ReadSettings(const IniFile& ini) {
    // A mask the field cannot hold (a hand-edited line end) keeps the field as it is.
    const std::string mask = ini.ReadString("Library", "Mask", "");
    if (!mask.empty() && mask.find_first_of("\r\n") == std::string::npos) txtMask->setText(PathToQt(mask));
}

void TfrmLibList::WriteSettings(IniFile& ini) const {
    ini.WriteString("Library", "Mask", PathFromQt(txtMask->text()));
}

void TfrmLibList::Restore(const std::vector<RememberedLoad>& loads, const std::string& settingsFolder,
                          const std::vector<std::string>& passedOver) {
    Remembered.clear();
    settingsFolder_ = settingsFolder;
    if (!peers_.withContext || !peers_.runLoad) return;
    auto log = [this](const char* what, const std::string& text) {
        peers_.withContext([&](SendContext& ctx) {
            MessageLog(what, Styles::Bold, Colours::Red, ctx.host.Messages());
            MessageLog(text, Styles::None, Colours::WindowText, ctx.host.Messages());
        });
    };
    for (const std::string& entry : passedOver)
        log(RememberedNotUnderstoodMessage, entry);
    // A file written twice (by hand, relative and absolute) is one file: its first entry stays.
    const RememberedPresence parted = PresentLoads(loads, settingsFolder);
    for (const RememberedLoad& load : parted.gone)
        log(RememberedGoneMessage, FileNameText(RememberedPlace(load, settingsFolder)));
    const std::vector<RememberedLoad>& present = parted.present;
    Remembered = present;
    if (present.empty()) return;
    // In steps, as the folder button loads: the window shows and answers while the library
    // fills, and a send started before the end is refused with LoadRunningMessage.
    auto forgotten = std::make_shared<std::vector<RememberedLoad>>();
    peers_.runLoad(
        [present, settingsFolder, forgotten](SendContext& ctx, SessionCore& io) {
            return RestoreInSteps(ctx, io, present, settingsFolder, forgotten);
        },
        [this, forgotten] {
            for (const RememberedLoad& load : *forgotten)
                std::erase(Remembered, load);
            ShowLibraries();
            if (peers_.refreshManager) peers_.refreshManager();
        });
}
