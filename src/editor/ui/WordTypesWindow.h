#pragma once
#include "forth/WordTypes.h"
#include "platform/Colour.h"
#include "platform/Dialogs.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTableWidget;
class QTextEdit;
class QToolBar;
class QToolButton;
class QtRichPane;

// frmWordTypes: the word-types file in an editable grid. Creating the window loads the file
// into the grid and into the program's table; saving rewrites the file and puts what it saved
// into the table, which the index, the library manager and the colouring then follow.
class TfrmWordTypes : public QMainWindow {
    Q_OBJECT
public:
    TfrmWordTypes(WordTypeTable& table, WordTypesFiles files, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmWordTypes() override;

    // Handlers; public so that window tests can drive them as the toolkit would.
    void ToolButton1Click(); // Close
    void ToolButton2Click(); // Save
    void stgWordTypesClick();
    void stgWordTypesSetEditText();

    // Edits not saved: asks "Data Changed - Save?" and saves on Yes. False when that save
    // failed, so that the edits are not closed away.
    bool MayDiscardChanges();

    // The grid's texts, row 0 being the heading.
    WordTypeGrid Grid() const;

    bool WordTypesChanged = false;

    // After a save has changed the table.
    std::function<void()> onTableChanged;

    // dlgCol2: opens on the colour given, answers the chosen colour or nothing on Cancel.
    // Tests put a scripted answer in its place.
    std::function<std::optional<ColourValue>(ColourValue)> dlgCol2;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QTableWidget* stgWordTypes = nullptr;
    QWidget* pnlHelp = nullptr;
    QTextEdit* rtIp = nullptr;
    QLabel* pnlFooter = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowGrid(const WordTypeGrid& grid);
    bool Save(); // false when the file was not written; the error has been shown
    void TipDefaultedRows(const QString& tip); // on every cell of the rows taken as defaults
    std::string ReplaceQuestion() const;
    void FitColumns();

    WordTypeTable& table_;
    WordTypesFiles files_;
    WordTypesLoad load_;
    std::vector<int> defaulted_; // rows shown from the shipped file, not yet in the user's
    bool columnsFitted_ = false;
    Dialogs& dialogs_;
    std::unique_ptr<QtRichPane> help_;
    ColourValue lastColour_ = Colours::Black; // the colour dialog opens where it was left
};
