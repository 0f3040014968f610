#pragma once
#include "library/LibraryManager.h"
#include "library/ui/LibraryPeers.h"
#include "transfer/SendState.h"

#include <QMainWindow>
#include <memory>

class IniFile;
class QLabel;
class QPushButton;
class QSplitter;
class QTextEdit;
class QToolBar;
class QToolButton;
class QtRichPane;
class ChoicePane;

// frmLibMan, "Library Manager": the indexed words by initial, a word's definition with the
// comments above it, and Send. Closing hides it; the panes and the word list stay.
class TfrmLibMan : public QMainWindow {
    Q_OBJECT
public:
    TfrmLibMan(const Library& library, SendState& send, const WordTypeTable& wordTypes, Dialogs& dialogs,
               QWidget* parent = nullptr);
    ~TfrmLibMan() override;

    void SetPeers(LibraryPeers peers) { peers_ = std::move(peers); }
    LibraryManager& Manager() { return *manager_; }

    // Handlers; public so that window tests can drive them as the toolkit would.
    void FormActivate();
    void RefreshLibraryManager();
    void rtTopChosen(int qtPosition);
    void rtLeftChosen(int qtPosition);
    void btnSendClick();
    void ToolButton2Click(); // Syntax Colouring
    void ToolButton3Click(); // Refresh

    // The word pane's width as the user or the longest word last left it: read from and written
    // to the main settings, so that it is what was read until the pane is shown and changed.
    int WordPaneWidth() const { return wordPaneWidth_; }
    void SetWordPaneWidth(int pixels);
    void ReadSettings(const IniFile& ini);
    void WriteSettings(IniFile& ini) const;

    QWidget* pnlLabel = nullptr;
    QLabel* lbl1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    ChoicePane* rtTop = nullptr;
    QWidget* pnlSend = nullptr;
    QPushButton* btnSend = nullptr;
    QSplitter* Splitter1 = nullptr;
    ChoicePane* rtLeft = nullptr;
    QTextEdit* rtRight = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Widens the word pane to its longest word, up to a third of the window; never narrows it.
    void FitWordPane();

    int wordPaneWidth_ = DefaultWordPaneWidth;
    static constexpr int DefaultWordPaneWidth = 100;
    Dialogs& dialogs_;
    LibraryPeers peers_;
    std::unique_ptr<QtRichPane> top_, left_, right_;
    std::unique_ptr<LibraryManager> manager_;
};
