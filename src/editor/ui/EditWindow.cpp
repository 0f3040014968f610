/*
 * Runs the editor's main window: one text pane with its menus, find bar and status bar, and the
 * file behind it. Opening and saving pass through OpenFile and WriteTo, which keep the text, the
 * path, the disk stamp and the recent list in step. The stamp, taken after each read or write, is
 * what later shows that another program changed the file. Commands that would replace the text ask
 * MayDiscardChanges first, because OpenFile itself does not. Questions to the user go through
 * callable members set in the constructor, and links carries paths and definitions to the rest of
 * the program.
 */
#include "editor/ui/EditWindow.h"
#include "editor/ui/ColourLayer.h"
#include "editor/ui/SourcePane.h"
#include "editor/ui/SourceText.h"
#include "forth/LineWords.h"
#include "forth/SendWord.h"
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/WholeFile.h"
#include "platform/qt/FileDrop.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <filesystem>

namespace {

const char* const OpenFilter =
    "All Files (*.*);;Marrow BASIC (*.mwb);;Hex Files (*.hex);;Forth Files (*.fth)";

// Paths are kept as bytes in the file system's own encoding, so they are decoded with decodeName
// before they are shown; the file pickers use encodeName for the way back.
QString NameOf(const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

QString Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

// The order matters: text_ must exist before the hooks, the colouring and the caret signal that
// use it, and lblCaret before the first UpdateCaret. The table must outlive the window's pane, as
// the colour layer keeps a reference to it.
TfrmEdit::TfrmEdit(const WordTypeTable& table, const std::array<std::string, DefinerCount>& definerWords,
                   const std::array<std::uint8_t, DefinerCount>& terminators, Dialogs& dialogs,
                   QWidget* parent)
    : QMainWindow(parent), table_(table), definerWords_(definerWords), terminators_(terminators),
      dialogs_(dialogs) {
    setObjectName("frmEdit");
    resize(406, 474);

    auto* pane = new SourcePane(this);
    rtEdit = pane;
    rtEdit->setObjectName("rtEdit");
    rtEdit->setAccessibleName("Source text");
    rtEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rtEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A scroll bar that came and went would change the width, and every paragraph's layout
    // with it: a second for a large file.
    rtEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Verdana");
    font.setPixelSize(13);
    rtEdit->setFont(font);
    // A greeting, never part of a document: shown only while the pane is empty.
    rtEdit->setPlaceholderText("\nUse this editor at your own risk.");
    rtEdit->installEventFilter(this);
    // OpenFile replaces the text without asking, so a dropped file has to pass the question about
    // unsaved changes first.
    FileDrop::Install(rtEdit->viewport(), [this](const std::string& path) {
        if (MayDiscardChanges()) OpenFile(path);
    });
    rtEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(rtEdit);
    rtEdit->setFocus(); // keys typed in a window just shown go to the text
    text_ = std::make_unique<SourceText>(*rtEdit);
    // The pane hands its text traffic to text_, because a line of the file may take more than one
    // paragraph and the raw document text is then not what the file holds.
    pane->textBetween = [this](int from, int to) { return text_->TextBetween(from, to); };
    pane->textToInsert = [this](const QString& text) { return text_->PiecesToInsert(text); };
    pane->inserted = [this] { TellLongLine(); };
    // Owned by the pane as its QObject parent, so nothing here deletes it. It refers to
    // isLibraryWord rather than copying it: a test assigned later is used for paragraphs coloured
    // from then on, but those already coloured need ColourAll.
    colours_ = new ColourLayer(*rtEdit, table_, isLibraryWord);
    colours_->shownPlain = [this](const QTextBlock& b) { return text_->ShownPlain(b); };

    findBar = new QToolBar("Find", this);
    findBar->setObjectName("findBar");
    findBar->setAccessibleName("Find");
    txtFind = new QLineEdit(findBar);
    txtFind->setAccessibleName("Find text");
    txtFind->setPlaceholderText("Find");
    findBar->addWidget(txtFind);
    auto* next = findBar->addAction("Next", this, [this] { FindNext(false); });
    auto* prev = findBar->addAction("Previous", this, [this] { FindNext(true); });
    auto* closeFind = findBar->addAction("Close", this, [this] {
        findBar->hide();
        rtEdit->setFocus();
    });
    for (QAction* a : {next, prev, closeFind})
        if (QWidget* w = findBar->widgetForAction(a)) w->setAccessibleName(a->text());
    connect(txtFind, &QLineEdit::returnPressed, this, [this] { FindNext(false); });
    // The filter adds Escape and Shift+Enter to the find box; plain Enter arrives through
    // returnPressed above.
    txtFind->installEventFilter(this);
    addToolBar(Qt::BottomToolBarArea, findBar);
    findBar->hide();

    staBar = new QStatusBar(this);
    staBar->setObjectName("staBar");
    staBar->setAccessibleName("Status");
    lblCaret = new QLabel(staBar);
    lblCaret->setAccessibleDescription("Caret position"); // the name is what it shows
    staBar->addPermanentWidget(lblCaret);
    setStatusBar(staBar);

    BuildMenus();
    connect(rtEdit, &QPlainTextEdit::cursorPositionChanged, this, &TfrmEdit::UpdateCaret);
    connect(rtEdit->document(), &QTextDocument::modificationChanged, this, &TfrmEdit::UpdateTitle);
    connect(rtEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup->exec(rtEdit->viewport()->mapToGlobal(at)); });

    // Both pickers return an empty string when the user cancels, and their callers stop on it.
    // Another function put in their place must do the same.
    pickOpenFile = [this](const std::string& start) {
        QString f = QFileDialog::getOpenFileName(this, "Open", Shown(start), OpenFilter);
        return f.isEmpty() ? std::string() : QFile::encodeName(f).toStdString();
    };
    pickSaveFile = [this](const std::string& start) {
        QString f = QFileDialog::getSaveFileName(this, "Save As", Shown(start), OpenFilter);
        return f.isEmpty() ? std::string() : QFile::encodeName(f).toStdString();
    };
    askSaveChanges = [this](const std::string& name) {
        QMessageBox box(QMessageBox::Question, "ZUR Editor",
                        QString("Save changes to %1?").arg(ToQtName(name)),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        // Enter saves, the choice that loses nothing. Closing the box or pressing Escape falls to
        // the default case below and counts as Cancel.
        box.setDefaultButton(QMessageBox::Save);
        box.button(QMessageBox::Discard)->setText("&Discard");
        switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::Save;
        case QMessageBox::Discard:
            return SaveAnswer::Discard;
        default:
            return SaveAnswer::Cancel;
        }
    };
    // The font passed in is changed only when the dialog is accepted, so the caller can hand over
    // its current one.
    pickFont = [this](QFont& f) {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, f, this);
        if (ok) f = chosen;
        return ok;
    };
    askLine = [this](int current, int count) {
        bool ok = false;
        int line = QInputDialog::getInt(this, "Go to line", QString("Line (1 to %1):").arg(count), current, 1,
                                        count, 1, &ok);
        // Lines are counted from 1 here, which leaves 0 free to mean cancelled.
        return ok ? line : 0;
    };
    askReload = [this](const std::string& name) {
        QMessageBox box(QMessageBox::Question, "ZUR Editor", ToQtName(name) + " changed on disk. Reload?",
                        QMessageBox::NoButton, this);
        QPushButton* reload = box.addButton("&Reload", QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton("&Keep mine", QMessageBox::RejectRole);
        // A stray Enter keeps the text in the editor; only a click on Reload or its key lets the
        // disk version replace it.
        box.setDefaultButton(keep);
        box.exec();
        return box.clickedButton() == reload;
    };
    // Save1Click asks this when the stamp no longer matches. The deleted flag changes the wording
    // and the button, not the meaning of the answer: true means go ahead and write.
    askOverwrite = [this](const std::string& name, bool deleted) {
        const QString text = deleted ? ToQtName(name) + " was deleted on disk. Save it again?"
                                     : ToQtName(name) + " changed on disk. Overwrite it?";
        QMessageBox box(QMessageBox::Warning, "ZUR Editor", text, QMessageBox::Cancel, this);
        QPushButton* go = box.addButton(deleted ? "&Save" : "&Overwrite", QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == go;
    };
    // Neither signal has fired yet, so the title and caret label get their first text here.
    UpdateTitle();
    UpdateCaret();
}

// Called when the window becomes active. It compares the file's present stamp with the one taken
// at the last open or save, and does nothing for an untitled text.
void TfrmEdit::CheckFileOnDisk() {
    if (filePath_.empty() || askingReload_) return;
    const DiskStamp now = DiskStamp::Of(filePath_);
    // A deleted file has nothing to reload; Save asks about it.
    if (now == stamp_ || !now.exists) return;
    // The question box runs its own event loop, in which another activation could call this again;
    // the flag prevents a second box.
    askingReload_ = true;
    const bool reload = askReload(filePath_);
    askingReload_ = false;
    // A successful OpenFile has set the stamp itself. Otherwise the new stamp is taken over, and
    // Save1Click then compares with it too, so it asks again only after a further change.
    if (!reload || !OpenFile(filePath_)) stamp_ = now; // kept: asked once for this change
}

// The receiver gets a path, not text, so what is on disk must first match the pane. If the save is
// cancelled or fails, nothing is sent.
void TfrmEdit::SendFile1Click() {
    if ((IsUntitled() || IsModified()) && !Save1Click()) return;
    if (links.sendFile) links.sendFile(filePath_);
}

// Until this is called recentPath_ is empty, and StoreRecent updates the menu without writing
// anything.
void TfrmEdit::KeepRecentIn(const std::string& settingsPath) {
    recentPath_ = settingsPath;
    recent_.Read(IniFile::Load(settingsPath));
    ShowRecent();
}

void TfrmEdit::Remember(const std::string& path) {
    recent_.Add(path);
    StoreRecent();
}

// The menu comes first, so it is right even if writing fails. The settings file is loaded anew
// before each write because the recent list is only one section of it. A failure is shown for five
// seconds and goes no further: the open or save that led here still counts as done.
void TfrmEdit::StoreRecent() {
    ShowRecent();
    if (recentPath_.empty()) return;
    try {
        IniFile ini = IniFile::LoadForUpdate(recentPath_);
        recent_.Write(ini);
        ini.Save(recentPath_);
    } catch (const std::exception& e) {
        staBar->showMessage(QString::fromLocal8Bit(e.what()), 5000);
    }
}

void TfrmEdit::ShowRecent() {
    // The entries are kept and relabelled: one of them may be the action running this.
    const std::vector<std::string>& paths = recent_.Paths();
    // Runs only until the ten actions exist. Each one captures its index, not a path, and looks
    // the path up when chosen, so it follows the list as that is reordered.
    while (mnuRecent->actions().size() < static_cast<qsizetype>(RecentFiles::Capacity)) {
        const std::size_t index = static_cast<std::size_t>(mnuRecent->actions().size());
        mnuRecent->addAction(QString(), this, [this, index] {
            if (index >= recent_.Paths().size() || !MayDiscardChanges()) return;
            // A copy, because OpenFile puts the path first in the list, and a reference into the
            // list would not survive that.
            const std::string path = recent_.Paths()[index];
            if (OpenFile(path)) return;
            // Gone or unreadable: no use offering it again.
            recent_.Remove(path);
            StoreRecent();
        });
    }
    const auto actions = mnuRecent->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const bool used = static_cast<std::size_t>(i) < paths.size();
        QString label;
        if (used) {
            // Qt takes a single & as the mark of a shortcut key, so "a&b" has to be written "a&&b"
            // to show as it is.
            label = Shown(paths[static_cast<std::size_t>(i)]).replace('&', "&&");
            // Gives the entries the keys 1 to 9 and then 0: index 0 gets "&1 ", index 9 gets "1&0
            // ", which reads as 10.
            label = (i < 9 ? QString("&%1 ").arg(i + 1) : QString("1&0 ")) + label;
        }
        actions[i]->setText(label);
        actions[i]->setVisible(used);
    }
    mnuRecent->setEnabled(!paths.empty());
}

QString TfrmEdit::ToQtName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

void TfrmEdit::BuildMenus() {
    // Adds one entry to a menu and returns its action; an entry given no key gets no shortcut.
    auto add = [this](QMenu* menu, const QString& text, auto slot, QKeySequence key = {}) {
        QAction* a = menu->addAction(text, this, slot);
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    mnuFile = menuBar()->addMenu("&File");
    actOpen = add(
        mnuFile, "&Open", [this] { Open1Click(); }, QKeySequence::Open);
    actSave = add(
        mnuFile, "&Save", [this] { Save1Click(); }, QKeySequence::Save);
    actSaveAs = add(
        mnuFile, "Save &As...", [this] { SaveAs1Click(); }, QKeySequence::SaveAs);
    actNew = add(
        mnuFile, "&New", [this] { New1Click(); }, QKeySequence::New);
    mnuRecent = mnuFile->addMenu("Recent");
    mnuRecent->setEnabled(false);
    mnuFile->addSeparator();
    actSendFile = add(
        mnuFile, "Send file", [this] { SendFile1Click(); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

    mnuEdit = menuBar()->addMenu("&Edit");
    actUndo = add(
        mnuEdit, "&Undo", [this] { rtEdit->undo(); }, QKeySequence::Undo);
    actRedo = add(
        mnuEdit, "&Redo", [this] { rtEdit->redo(); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    mnuEdit->addSeparator();
    actCut = add(mnuEdit, "&Cut", [this] { rtEdit->cut(); });
    actCopy = add(mnuEdit, "C&opy", [this] { rtEdit->copy(); });
    actPaste = add(mnuEdit, "&Paste", [this] { rtEdit->paste(); });
    mnuEdit->addSeparator();
    actFind = add(
        mnuEdit, "&Find...",
        [this] {
            findBar->show();
            txtFind->setFocus();
            txtFind->selectAll();
        },
        QKeySequence::Find);
    actGoToLine = add(
        mnuEdit, "&Go to line...", [this] { GoToLine1Click(); }, QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuEdit->addSeparator();
    actFont = add(mnuEdit, "&Font...", [this] { Font1Click(); });

    mnuView = menuBar()->addMenu("View");
    actHighlight = add(mnuView, "&Highlight", [this] { Highlight1Click(); });
    actWordWrap = add(mnuView, "&WordWrap", [this] { WordWrap1Click(); });
    actWordWrap->setCheckable(true);
    // Must agree with the wrap mode the constructor sets, since WordWrap1Click derives the mode
    // from this tick.
    actWordWrap->setChecked(true);

    popup = new QMenu(this);
    popup->setAccessibleName("Editor commands");
    actSendWord = popup->addAction("Send word at cursor", this, [this] { Sendwordatcursor1Click(); });
    actSendWord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    actSendWord->setShortcutContext(Qt::WindowShortcut);
    addAction(actSendWord); // the shortcut works without the menu open
    popup->addSeparator();
    QAction* cut = popup->addAction("Cut", this, [this] { rtEdit->cut(); });
    QAction* copy = popup->addAction("Copy", this, [this] { rtEdit->copy(); });
    QAction* paste = popup->addAction("Paste", this, [this] { rtEdit->paste(); });
    // The pane's own Ctrl+X/C/V do these; the menu only shows the keys.
    cut->setShortcut(QKeySequence::Cut);
    copy->setShortcut(QKeySequence::Copy);
    paste->setShortcut(QKeySequence::Paste);
    for (QAction* a : {cut, copy, paste})
        a->setShortcutContext(Qt::WidgetShortcut);
}

TfrmEdit::~TfrmEdit() = default;

std::vector<std::string> TfrmEdit::LinesAsBytes() const {
    return text_->Lines();
}

// The document's own flag is the only record of unsaved changes. WriteTo clears it, and its signal
// keeps the star in the title up to date.
bool TfrmEdit::IsModified() const {
    return rtEdit->document()->isModified();
}

// Where the file dialogs start: the folder of the open file or, for an untitled text, of the file
// the rest of the program names through links. With neither it is empty, and the dialog chooses.
std::string TfrmEdit::StartFolder() const {
    std::string base = filePath_.empty() && links.currentFileName ? links.currentFileName() : filePath_;
    if (base.empty()) return {};
    return std::filesystem::path(base).parent_path().string();
}

// The modified signal does not cover a change of path, so whatever sets filePath_ calls this as
// well.
void TfrmEdit::UpdateTitle() {
    QString title = "ZUR Editor - " + (filePath_.empty() ? QString("Untitled") : NameOf(filePath_));
    if (IsModified()) title += " *";
    setWindowTitle(title);
}

// Lines and columns count from 0 in text_ and from 1 on screen. The label's text is also its
// accessible name, so a screen reader gets the position itself.
void TfrmEdit::UpdateCaret() {
    QTextCursor c = rtEdit->textCursor();
    lblCaret->setText(
        QString("Line %1, Col %2").arg(text_->LineOf(c.block()) + 1).arg(text_->ColumnOf(c) + 1));
    lblCaret->setAccessibleName(lblCaret->text());
}

// Takes the start of the selection, not the moving end: with the fifth to eighth lines selected it
// returns 4, whichever way they were selected.
int TfrmEdit::CaretLine() const {
    QTextCursor c = rtEdit->textCursor();
    return text_->LineOf(rtEdit->document()->findBlock(c.selectionStart()));
}

// True means the caller may replace the text. Choosing Save is not enough for that: if the save
// then fails or is cancelled the answer is false, and the text stays.
bool TfrmEdit::MayDiscardChanges() {
    if (!IsModified()) return true;
    const std::string name = filePath_.empty() ? std::string("Untitled") : NameOf(filePath_).toStdString();
    switch (askSaveChanges(filePath_.empty() ? name : filePath_)) {
    case SaveAnswer::Save:
        return Save1Click();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

// Changes only the path and those who show or share it; the stamp and the recent list are left to
// the caller. An empty path is not passed on through links.
void TfrmEdit::SetFile(const std::string& path) {
    filePath_ = path;
    if (links.setCurrentFileName && !path.empty()) links.setCurrentFileName(path);
    UpdateTitle();
}

// Reads and tests the bytes before anything in the window changes, so a file that cannot be read
// or holds NUL bytes leaves the present text, path and stamp as they were. Unsaved changes are the
// caller's concern.
bool TfrmEdit::OpenFile(const std::string& path) {
    WholeFileRead read = ReadWholeFile(path);
    if (!read.Ok()) {
        dialogs_.ShowMessage(read.error);
        return false;
    }
    std::string bytes = std::move(read.data);
    if (auto why = BinaryReason(bytes)) {
        dialogs_.ShowMessage("Cannot open " + FileNameText(path) + ": " + *why);
        return false;
    }
    // The lines are views into bytes, which must therefore stay alive and unchanged to the end of
    // this method, where content is used once more.
    const TextFileLines content = ScanTextFile(bytes);
    text_->Show(content);
    SetFile(path);
    stamp_ = DiskStamp::Of(path);
    Remember(path);
    rtEdit->moveCursor(QTextCursor::Start);
    UpdateTitle();
    if (!TellLongLine()) {
        // An empty last line is not counted: "a\nb\n" has two breaks and "a\nb" one break and a
        // last line with text, so both show 2 lines. An empty file shows 0.
        staBar->showMessage(QString("%1 lines, %2")
                                .arg(content.breaks.size() + (content.lines.back().empty() ? 0 : 1))
                                .arg(text_->Format().utf8 ? "UTF-8" : "Latin-1"),
                            5000);
    }
    return true;
}

// Returns whether it showed the message, so that OpenFile does not cover it with the line count.
// The message has no time limit and stays until another replaces it. The pane calls this after an
// insertion too.
bool TfrmEdit::TellLongLine() {
    const int longLine = text_->FirstLongLine();
    if (longLine > 0)
        staBar->showMessage(QString("Line %1 is longer than %2 characters: shown without colouring")
                                .arg(longLine)
                                .arg(SourceText::LongLine));
    return longLine > 0;
}

void TfrmEdit::Open1Click() {
    if (!MayDiscardChanges()) return;
    const std::string path = pickOpenFile(StartFolder());
    if (path.empty()) return;
    OpenFile(path);
}

bool TfrmEdit::OpenAt(const std::string& path, int line) {
    if (path != filePath_ || IsModified()) {
        if (path != filePath_ && !MayDiscardChanges()) return false;
        if (path != filePath_ && !OpenFile(path)) return false;
    }
    QTextBlock b = text_->FirstBlockOf(std::max(0, line - 1));
    if (!b.isValid()) b = rtEdit->document()->lastBlock();
    const QTextBlock last = text_->LastBlockOf(b);
    QTextCursor c(b);
    // A block's length includes its separator, which the selection leaves out: a last paragraph at
    // position 10 with length 6 ends the selection at 15, after its five characters.
    c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    rtEdit->setTextCursor(c);
    rtEdit->ensureCursorVisible();
    return true;
}

// The state changes only once the write has succeeded; after a failure the text still counts as
// modified and keeps its old path. FileBytes gives the format the bytes were made with in f, and
// Saved receives it only then.
bool TfrmEdit::WriteTo(const std::string& path) {
    TextFileFormat f;
    const std::string bytes = text_->FileBytes(f);
    if (auto why = WriteWholeFile(path, bytes)) {
        dialogs_.ShowMessage(*why);
        return false;
    }
    text_->Saved(f);
    SetFile(path);
    // Taken after the write, or the editor's own save would look like a change by another program.
    stamp_ = DiskStamp::Of(path);
    Remember(path);
    rtEdit->document()->setModified(false);
    UpdateTitle();
    staBar->showMessage("Saved " + Shown(path), 5000);
    return true;
}

// Returns true only when the text has reached the disk; SendFile1Click and MayDiscardChanges rely
// on that. An untitled text goes to SaveAs1Click.
bool TfrmEdit::Save1Click() {
    if (filePath_.empty()) return SaveAs1Click();
    const DiskStamp now = DiskStamp::Of(filePath_);
    // A stamp that differs means the file was changed or deleted since it was last opened or saved
    // here, so overwriting needs a yes.
    if (now != stamp_ && !askOverwrite(filePath_, !now.exists)) return false;
    return WriteTo(filePath_);
}

// Does not compare stamps, as the file chosen need not be the one that was opened; the standard
// save dialog itself asks before an existing file is replaced.
bool TfrmEdit::SaveAs1Click() {
    const std::string path = pickSaveFile(StartFolder());
    if (path.empty()) return false;
    if (filePath_.empty()) text_->ForgetFormat(); // a new text ends its lines as the platform does
    return WriteTo(path);
}

void TfrmEdit::New1Click() {
    if (!MayDiscardChanges()) return;
    text_->Clear();
    filePath_.clear();
    // The old file's stamp must not outlast its path; an untitled text has no file to compare
    // with.
    stamp_ = {};
    UpdateTitle();
    rtEdit->setFocus();
}

void TfrmEdit::Font1Click() {
    QFont f = rtEdit->font();
    if (pickFont(f)) rtEdit->setFont(f);
}

void TfrmEdit::WordWrap1Click() {
    // The menu toggles the tick itself; a call from elsewhere toggles it here.
    if (sender() != actWordWrap) actWordWrap->setChecked(!actWordWrap->isChecked());
    rtEdit->setLineWrapMode(actWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// To be called when the word types or library words change. It only marks the colours as out of
// date and asks for a repaint, so its cost does not grow with the file.
void TfrmEdit::ColourAll() {
    colours_->Recolour();
}

void TfrmEdit::Highlight1Click() {
    ColourAll();
}

// Sees the keys of the pane and the find box before they do. Returning true keeps a key from the
// widget; the others go on to it as usual.
bool TfrmEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rtEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ShiftModifier)) {
            // A soft line break would be no line of the file.
            rtEdit->textCursor().insertBlock();
            return true;
        }
        // Done before the pane handles the key, which still reaches it afterwards.
        text_->StepOverMarker(key->key());
    }
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            findBar->hide();
            rtEdit->setFocus();
            return true;
        }
        // Taken here so that the find box does not also emit returnPressed, which would search
        // forwards again at once.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ShiftModifier)) {
            FindNext(true);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Searches from the caret or selection and, failing that, once more from the far end: the start
// going forwards, the end going backwards. The caret moves only on a match.
void TfrmEdit::FindNext(bool backwards) {
    const QString what = txtFind->text();
    if (what.isEmpty()) return;
    QTextCursor found = text_->Find(what, rtEdit->textCursor(), backwards);
    if (found.isNull()) {
        // Wrap around once.
        QTextCursor c = rtEdit->textCursor();
        c.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = text_->Find(what, c, backwards);
    }
    if (found.isNull()) {
        staBar->showMessage("\"" + what + "\" not found", 3000);
        return;
    }
    rtEdit->setTextCursor(found);
    rtEdit->ensureCursorVisible();
}

void TfrmEdit::GoToLine1Click() {
    // The empty paragraph after a final line end is no line of the file, as the status bar counts.
    const int count = text_->LineCount();
    // With "a\nb\n" the caret can stand in a third, empty paragraph while the file has 2 lines;
    // the smaller number keeps the suggested value within what the dialog accepts.
    const int line = askLine(std::min(text_->LineOf(rtEdit->textCursor().block()) + 1, count), count);
    if (line <= 0) return;
    QTextCursor c(text_->FirstBlockOf(std::min(line, count) - 1));
    rtEdit->setTextCursor(c);
    rtEdit->ensureCursorVisible();
}

// Finds which kind of definition the caret's line starts, gathers the lines that belong to it and
// passes them on with the path and the line's index, which counts from 0. An empty line sends
// nothing, and the path is empty for an untitled text.
void TfrmEdit::Sendwordatcursor1Click() {
    const std::vector<std::string> lines = text_->Lines();
    const int caretLine = CaretLine();
    if (caretLine < 0 || static_cast<std::size_t>(caretLine) >= lines.size()) return;
    const std::string& line = lines[static_cast<std::size_t>(caretLine)];
    if (line.empty()) return;
    const int kind = DefinerKind(line, table_, definerWords_);
    const auto definition =
        DefinitionFromLine(lines, static_cast<std::size_t>(caretLine), kind, terminators_);
    if (links.sendLines) links.sendLines(definition, filePath_, caretLine);
}

void TfrmEdit::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // After the activation has been handled: a question box would take it over.
        QTimer::singleShot(0, this, [this] {
            // Asked again because the window may have lost the activation before the timer ran.
            if (isActiveWindow()) CheckFileOnDisk();
        });
    }
}

void TfrmEdit::closeEvent(QCloseEvent* event) {
    // Closing the editor only hides it; its text stays for the next show.
    event->accept();
}
