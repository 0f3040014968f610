/*
 * Shows the transfer settings in a dialog and is at the same time their live source for the
 * senders. Build makes the widgets and their connections, then FormCreate fills them from the ini
 * file. Checked and Text answer from a small cache that the widgets' change signals clear, so an
 * edit counts at the sender's next question, before Ok is pressed. Ok only writes the values to
 * the file and hides the dialog.
 */
#include "transfer/ui/TransferWindow.h"

#include "platform/IniFile.h"
#include "platform/WholeFile.h"
#include "platform/qt/Latin1.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

TfrmTransfer::TfrmTransfer(std::string iniPath, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), dialogs_(dialogs) {
    setObjectName("frmTransfer");
    setWindowTitle("Text Transfer Settings");
    // CustomizeWindowHint turns off the default title bar buttons, so only the hints named here
    // apply: a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Not modal, so the rest of the program stays usable while the dialog is open.
    setModal(false);
    setFont(QFont("MS Sans Serif", 8));
    // Must come before FormCreate, which sets values on the widgets made here and relies on their
    // signals being connected.
    Build();
    setFixedSize(299, 380);
    FormCreate();
}

void TfrmTransfer::Build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    auto shortField = [](QWidget* parent, const char* name, int width) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setFixedWidth(width);
        return e;
    };
    auto box = [](QWidget* parent, const char* name, const char* caption) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(name);
        return c;
    };

    grpEndOfLine = new QGroupBox("End of line action", this);
    grpEndOfLine->setObjectName("grpEndOfLine");
    auto* lines = new QGridLayout(grpEndOfLine);
    chkEolChar = box(grpEndOfLine, "chkEolChar", "End of line wait for Character");
    txtEolChar = shortField(grpEndOfLine, "txtEolChar", 60);
    chkOnError = box(grpEndOfLine, "chkOnError", "On error Character");
    txtOnErrCH = shortField(grpEndOfLine, "txtOnErrCH", 60);
    chkEOPstr = box(grpEndOfLine, "chkEOPstr", "Loading end string");
    txtEOPstr = shortField(grpEndOfLine, "txtEOPstr", 60);
    chkEolDel = box(grpEndOfLine, "chkEolDel", "End of line wait delay ms");
    txtEolDel = shortField(grpEndOfLine, "txtEolDel", 60);
    // Each box is paired with its field, so the loop below can lay them out side by side.
    const std::pair<QCheckBox*, QLineEdit*> rows[] = {
        {chkEolChar, txtEolChar}, {chkOnError, txtOnErrCH}, {chkEOPstr, txtEOPstr}, {chkEolDel, txtEolDel}};
    // Named after their row: Qt would otherwise name every field after the group box.
    txtEolChar->setAccessibleName("End of line character");
    txtOnErrCH->setAccessibleName("On error character");
    txtEOPstr->setAccessibleName("Loading end string text");
    txtEolDel->setAccessibleName("End of line delay ms");
    // Counts the grid rows: the four pairs take 0 to 3, which leaves r at 4 for the time-out row.
    int r = 0;
    for (auto [check, field] : rows) {
        lines->addWidget(check, r, 0);
        lines->addWidget(field, r, 1, Qt::AlignRight);
        ++r;
    }
    auto* timeoutLabel = new QLabel("Reply time-out (ms)", grpEndOfLine);
    txtReplyTimeout = shortField(grpEndOfLine, "txtReplyTimeout", 60);
    txtReplyTimeout->setAccessibleName("Reply time-out (ms)");
    // The range is built from the same constants that ReplyTimeoutMs clamps to, so the hint and
    // the effect stay in step. The field itself accepts other text.
    txtReplyTimeout->setToolTip(QString("How long the board may take to answer a line: %1 to %2 ms")
                                    .arg(ReplyTimeoutMin)
                                    .arg(ReplyTimeoutMax));
    timeoutLabel->setBuddy(txtReplyTimeout);
    lines->addWidget(timeoutLabel, r, 0);
    lines->addWidget(txtReplyTimeout, r, 1, Qt::AlignRight);
    column->addWidget(grpEndOfLine);

    grpAutomation = new QGroupBox("Text transfer automation", this);
    grpAutomation->setObjectName("grpAutomation");
    auto* table = new QGridLayout(grpAutomation);
    chkXferOpt = box(grpAutomation, "chkXferOpt", "Activate transfer options");
    table->addWidget(chkXferOpt, 0, 0, 1, 3);
    table->addWidget(new QLabel("For this file", grpAutomation), 1, 0);
    table->addWidget(new QLabel("Send", grpAutomation), 1, 1);
    table->addWidget(new QLabel("Then wait for ms", grpAutomation), 1, 2);
    // Addresses of the members, so the loop can create each field and store it under its own name:
    // cells[1][2] fills txtWait2, which gets the object name "txtWait2" and the accessible name
    // "Row 2: then wait for ms".
    QLineEdit** const cells[AutomationRowCount][3] = {{&txtFile1, &txtSend1, &txtWait1},
                                                      {&txtFile2, &txtSend2, &txtWait2},
                                                      {&txtFile3, &txtSend3, &txtWait3},
                                                      {&txtFile4, &txtSend4, &txtWait4}};
    const char* const stems[3] = {"txtFile", "txtSend", "txtWait"};
    const char* const columnNames[3] = {"for this file", "send", "then wait for ms"};
    for (int i = 0; i < AutomationRowCount; ++i)
        for (int c = 0; c < 3; ++c) {
            *cells[i][c] = shortField(grpAutomation, (stems[c] + std::to_string(i + 1)).c_str(), 70);
            (*cells[i][c])->setAccessibleName(QString("Row %1: %2").arg(i + 1).arg(columnNames[c]));
            // Grid rows 0 and 1 hold the check box and the headings, so the first automation row
            // goes to grid row 2.
            table->addWidget(*cells[i][c], i + 2, c, Qt::AlignLeft);
        }
    column->addWidget(grpAutomation);
    // Takes up the spare height, so the groups stay at the top and the button at the bottom of the
    // fixed-size window.
    column->addStretch(1);

    btnOk = new QPushButton("Ok", this);
    btnOk->setObjectName("btnOk");
    // Enter in a field must not store and close the dialog behind the user's back.
    btnOk->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    column->addWidget(btnOk, 0, Qt::AlignHCenter);

    // Also when the settings set the box, but only when its state changes.
    connect(chkXferOpt, &QCheckBox::toggled, this, [this] { chkXferOptClick(); });
    // A change only empties the cache entry; the next Checked reads the box again. Without this, a
    // sender would go on seeing the old state.
    for (Box b : {Box::EolChar, Box::OnError, Box::EOPstr, Box::EolDel, Box::XferOpt})
        connect(BoxOf(b), &QCheckBox::toggled, this,
                [this, b] { checked_[static_cast<std::size_t>(b)].reset(); });
    // The same for the texts. The automation fields are not in the list because Row reads them
    // directly each time.
    for (Field f : {Field::EolChar, Field::OnErrCH, Field::EOPstr, Field::EolDel, Field::ReplyTimeout})
        connect(FieldOf(f), &QLineEdit::textChanged, this,
                [this, f] { texts_[static_cast<std::size_t>(f)].reset(); });
}

void TfrmTransfer::FormCreate() {
    getSettings();
}

void TfrmTransfer::chkXferOptClick() {
    const bool on = chkXferOpt->isChecked();
    for (const Column& c : {Files(), Sends(), Waits()})
        for (QLineEdit* e : c)
            e->setEnabled(on); // disabling keeps the text
}

void TfrmTransfer::getSettings() {
    // Needed when the stored setting is off: setting an unchecked box to unchecked emits no
    // toggled signal, and the fields would stay enabled.
    chkXferOptClick(); // the box is still off: the automation fields start disabled
    std::string problem;
    ShowValues(ReadTransferSettings(IniFile::Load(iniPath_, &problem)));
    // Told only after the fields are filled, so the dialog already holds its values when the
    // message appears.
    if (!problem.empty()) dialogs_.ShowMessage(problem);
}

void TfrmTransfer::ShowValues(const TransferValues& v) {
    chkEolChar->setChecked(v.chEolChar);
    chkOnError->setChecked(v.chOnError);
    txtOnErrCH->setText(ToQt(v.OnErrorCh));
    chkEOPstr->setChecked(v.EOPstrCH);
    txtEOPstr->setText(ToQt(v.EOPstr));
    chkEolDel->setChecked(v.chEolDel);
    // If this switches the box on, its toggled signal enables the automation fields at once; their
    // texts are set below either way.
    chkXferOpt->setChecked(v.ActiveXfer);
    txtEolChar->setText(ToQt(v.EolChar));
    txtEolDel->setText(ToQt(v.EolDel));
    txtReplyTimeout->setText(ToQt(v.ReplyTimeout));
    for (int i = 0; i < AutomationRowCount; ++i) {
        Files()[i]->setText(ToQt(v.File[i]));
        Sends()[i]->setText(ToQt(v.Send[i]));
        Waits()[i]->setText(ToQt(v.Wait[i]));
    }
}

TransferValues TfrmTransfer::Values() const {
    // Read from the widgets, not from the cache, with the texts as typed and not checked for being
    // numbers.
    TransferValues v;
    v.chEolChar = chkEolChar->isChecked();
    v.EolChar = FromQt(txtEolChar->text());
    v.chOnError = chkOnError->isChecked();
    v.OnErrorCh = FromQt(txtOnErrCH->text());
    v.EOPstrCH = chkEOPstr->isChecked();
    v.EOPstr = FromQt(txtEOPstr->text());
    v.chEolDel = chkEolDel->isChecked();
    v.EolDel = FromQt(txtEolDel->text());
    // The rows are taken even while automation is off and the fields are disabled, so they are
    // stored and come back when it is switched on again.
    for (int i = 0; i < AutomationRowCount; ++i) {
        v.File[i] = FromQt(Files()[i]->text());
        v.Send[i] = FromQt(Sends()[i]->text());
        v.Wait[i] = FromQt(Waits()[i]->text());
    }
    v.ActiveXfer = chkXferOpt->isChecked();
    v.ReplyTimeout = FromQt(txtReplyTimeout->text());
    return v;
}

void TfrmTransfer::WriteSettings() {
    // Whole file to a temporary one, renamed into place: a failure leaves the old file as it was.
    IniFile ini = IniFile::LoadForUpdate(iniPath_);
    WriteTransferSettings(ini, Values());
    ini.Save(iniPath_);
}

void TfrmTransfer::btnOkClick() {
    try {
        WriteSettings();
    } catch (const std::exception&) {
        dialogs_.ShowMessage("Unable to write to " + FileNameText(iniPath_));
        return; // the dialog stays open with what the user typed
    }
    // Hidden, not destroyed, because the widgets go on answering the senders' questions.
    hide();
}

// Maps a Box to its widget. Build calls it while connecting signals, so it can be used only once
// the check boxes have been created.
QCheckBox* TfrmTransfer::BoxOf(Box box) const {
    switch (box) {
    case Box::EolChar:
        return chkEolChar;
    case Box::OnError:
        return chkOnError;
    case Box::EOPstr:
        return chkEOPstr;
    case Box::EolDel:
        return chkEolDel;
    case Box::XferOpt:
        return chkXferOpt;
    }
    // Reached only by a value outside the enumeration; throwing spares the callers a null check.
    throw std::out_of_range("transfer box");
}

// Covers the five single fields that Text can ask for; automation cells are reached through Files,
// Sends and Waits.
QLineEdit* TfrmTransfer::FieldOf(Field field) const {
    switch (field) {
    case Field::EolChar:
        return txtEolChar;
    case Field::OnErrCH:
        return txtOnErrCH;
    case Field::EOPstr:
        return txtEOPstr;
    case Field::EolDel:
        return txtEolDel;
    case Field::ReplyTimeout:
        return txtReplyTimeout;
    }
    throw std::out_of_range("transfer field");
}

bool TfrmTransfer::Checked(Box box) const {
    // The enumerator's value is the index, so checked_ needs one entry for each Box, and the
    // handlers in Build must use the same index.
    std::optional<bool>& kept = checked_[static_cast<std::size_t>(box)];
    // Filled at the first question after a change; later calls return the kept value without
    // asking the widget.
    if (!kept) kept = BoxOf(box)->isChecked();
    return *kept;
}

std::string TfrmTransfer::Text(Field field) const {
    std::optional<std::string>& kept = texts_[static_cast<std::size_t>(field)];
    // Spares converting the Qt string at each question, which can come for every line sent. Typing
    // "250" over "100" empties the entry, and the next call reads "250".
    if (!kept) kept = FromQt(FieldOf(field)->text());
    return *kept;
}

AutomationRow TfrmTransfer::Row(int n) const {
    // Rows count from 1 to 4 as seen in the dialog: Row(4) reads index 3, while 0 and 5 throw
    // before any field is touched.
    if (n < 1 || n > AutomationRowCount) throw std::out_of_range("automation row " + std::to_string(n));
    // Gives the texts even while the automation box is off; whether they are to be used is for the
    // caller to ask through AutomationOn.
    return {FromQt(Files()[n - 1]->text()), FromQt(Sends()[n - 1]->text()), FromQt(Waits()[n - 1]->text())};
}
