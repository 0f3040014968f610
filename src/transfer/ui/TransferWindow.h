#pragma once
#include "platform/Dialogs.h"
#include "transfer/TransferSettings.h"

#include <QDialog>
#include <array>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "Text Transfer Settings": how lines are sent to the target. The senders get what the controls
// show whenever they need a value, so an edit counts at once; Ok only makes it last.
class TfrmTransfer : public QDialog, public TransferSettings {
    Q_OBJECT
public:
    // iniPath: "KelpoTerm.ini", read here once and written by Ok.
    TfrmTransfer(std::string iniPath, Dialogs& dialogs, QWidget* parent = nullptr);

    bool Checked(Box box) const override;
    std::string Text(Field field) const override;
    AutomationRow Row(int n) const override; // std::out_of_range outside 1 .. 4

    // Handlers; public so that window tests can drive them as the toolkit would.
    void getSettings();
    void WriteSettings(); // throws IniWriteError
    void btnOkClick();
    void chkXferOptClick();

    QGroupBox* grpEndOfLine = nullptr;
    QCheckBox* chkEolChar = nullptr;
    QLineEdit* txtEolChar = nullptr;
    QCheckBox* chkOnError = nullptr;
    QLineEdit* txtOnErrCH = nullptr;
    QCheckBox* chkEOPstr = nullptr;
    QLineEdit* txtEOPstr = nullptr;
    QCheckBox* chkEolDel = nullptr;
    QLineEdit* txtEolDel = nullptr;
    QLineEdit* txtReplyTimeout = nullptr;

    QGroupBox* grpAutomation = nullptr;
    QCheckBox* chkXferOpt = nullptr;
    QLineEdit* txtFile1 = nullptr;
    QLineEdit* txtFile2 = nullptr;
    QLineEdit* txtFile3 = nullptr;
    QLineEdit* txtFile4 = nullptr;
    QLineEdit* txtSend1 = nullptr;
    QLineEdit* txtSend2 = nullptr;
    QLineEdit* txtSend3 = nullptr;
    QLineEdit* txtSend4 = nullptr;
    QLineEdit* txtWait1 = nullptr;
    QLineEdit* txtWait2 = nullptr;
    QLineEdit* txtWait3 = nullptr;
    QLineEdit* txtWait4 = nullptr;

    QPushButton* btnOk = nullptr;

private:
    void FormCreate();
    void Build();
    TransferValues Values() const;
    void ShowValues(const TransferValues& values);

    using Column = std::array<QLineEdit*, AutomationRowCount>;
    Column Files() const { return {txtFile1, txtFile2, txtFile3, txtFile4}; }
    Column Sends() const { return {txtSend1, txtSend2, txtSend3, txtSend4}; }
    Column Waits() const { return {txtWait1, txtWait2, txtWait3, txtWait4}; }

    QCheckBox* BoxOf(Box box) const;
    QLineEdit* FieldOf(Field field) const;

    std::string iniPath_;
    Dialogs& dialogs_;
    // What the controls last showed, taken again after each change of them: a send asks for
    // these for every line.
    mutable std::array<std::optional<bool>, 5> checked_;
    mutable std::array<std::optional<std::string>, 5> texts_;
};
