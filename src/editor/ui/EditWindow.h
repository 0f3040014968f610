#pragma once
#include "editor/DiskStamp.h"
#include "editor/RecentFiles.h"
#include "forth/Colouring.h"
#include "forth/ForthValues.h"
#include "platform/Dialogs.h"

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ColourLayer;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTextDocument;
class QPlainTextEdit;
class SourceText;
class QToolBar;

// What the editor needs of the rest of the program; Program wires these to the terminal window.
struct EditorLinks {
    std::function<std::string()> currentFileName;
    std::function<void(const std::string&)> setCurrentFileName;
    // Sends the lines (taken from the editor's file from line firstLine on) through the engine.
    std::function<void(const std::vector<std::string>& lines, const std::string& file, int firstLine)>
        sendLines;
    // Sends the file as the terminal's Send Text File does.
    std::function<void(const std::string& path)> sendFile;
};

// ZUR Editor: opens, colours, saves and sends Forth source.
class TfrmEdit : public QMainWindow {
    Q_OBJECT
public:
    TfrmEdit(const WordTypeTable& table, const std::array<std::string, DefinerCount>& definerWords,
             const std::array<std::uint8_t, DefinerCount>& terminators, Dialogs& dialogs,
             QWidget* parent = nullptr);
    ~TfrmEdit() override;

    EditorLinks links;
    LibraryWordTest isLibraryWord;

    enum class SaveAnswer { Save, Discard, Cancel };
    // Dialogs; tests put scripted answers in their place.
    std::function<std::string(const std::string& startFolder)> pickOpenFile;
    std::function<std::string(const std::string& startFolder)> pickSaveFile;
    std::function<SaveAnswer(const std::string& name)> askSaveChanges;
    std::function<bool(QFont&)> pickFont;
    std::function<int(int current, int count)> askLine; // 1-based; 0 when cancelled
    // The file changed on disk since it was read or written: true reloads it.
    std::function<bool(const std::string& name)> askReload;
    // Save would replace a file changed on disk, or write one deleted there: true goes on.
    std::function<bool(const std::string& name, bool deleted)> askOverwrite;

    // Commands, public so that tests drive them as the menus do.
    void Open1Click();
    bool Save1Click();
    bool SaveAs1Click();
    void New1Click();
    void Font1Click();
    void Highlight1Click();
    void ColourAll(); // the whole pane anew, as Highlight does
    void WordWrap1Click();
    void Sendwordatcursor1Click();
    void GoToLine1Click();
    void FindNext(bool backwards = false);
    // Asks to reload when the file changed on disk since it was read or written; done when the
    // window is activated.
    void CheckFileOnDisk();
    // Saves when the text is new or changed (as Save does, questions included), then sends
    // the file.
    void SendFile1Click();
    // The main settings file that keeps the Recent list; read now, written at each change.
    void KeepRecentIn(const std::string& settingsPath);
    const RecentFiles& Recent() const { return recent_; }

    // Opens the file (asking about unsaved changes first) and selects its 1-based line.
    bool OpenAt(const std::string& path, int line);
    bool OpenFile(const std::string& path);
    // Asks about unsaved changes; false when the user cancelled.
    bool MayDiscardChanges();

    bool IsUntitled() const { return filePath_.empty(); }
    const std::string& FilePath() const { return filePath_; }
    bool IsModified() const;
    int CaretLine() const; // 0-based
    std::vector<std::string> LinesAsBytes() const;

    QPlainTextEdit* rtEdit = nullptr;
    QStatusBar* staBar = nullptr;
    QLabel* lblCaret = nullptr;
    QToolBar* findBar = nullptr;
    QLineEdit* txtFind = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuRecent = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* popup = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actNew = nullptr;
    QAction* actSendFile = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actCut = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QAction* actFind = nullptr;
    QAction* actGoToLine = nullptr;
    QAction* actFont = nullptr;
    QAction* actHighlight = nullptr;
    QAction* actWordWrap = nullptr;
    QAction* actSendWord = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    bool WriteTo(const std::string& path);
    void SetFile(const std::string& path);
    void UpdateTitle();
    void UpdateCaret();
    // Says so in the status bar when a line is shown without colouring; true when one is.
    bool TellLongLine();
    std::string StartFolder() const;
    static QString ToQtName(const std::string& name);

    const WordTypeTable& table_;
    const std::array<std::string, DefinerCount>& definerWords_;
    const std::array<std::uint8_t, DefinerCount>& terminators_;
    Dialogs& dialogs_;
    std::string filePath_; // the file the pane holds; empty while untitled
    std::unique_ptr<SourceText> text_;
    ColourLayer* colours_ = nullptr; // the pane's
    // What the file on disk was when last read or written (or kept on purpose).
    DiskStamp stamp_;
    void Remember(const std::string& path);
    void StoreRecent();
    void ShowRecent();
    RecentFiles recent_;
    std::string recentPath_;
    bool askingReload_ = false;
};
