// The terminal window's file-sending commands: Send Text File, Re-Send and their progress.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/qt/Latin1.h"
#include "terminal/MainSettings.h"
#include "terminal/ui/TermWindow.h"
#include "transfer/TextFileSend.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

void TfrmTerm::SendTextFile1Click() {
    RunCommand(services_.dialogs, [this] {
        std::optional<std::string> picked =
            pickSendFile(SendFileFilter, dlgOpenFilterIndex, dlgOpenInitialDir);
        if (!picked) return;
        SetCurrentFileName(*picked);
        dlgOpenInitialDir = FolderPart(*picked);
        SendTextFile();
    });
}

void TfrmTerm::ReSendTextFile1Click() {
    RunCommand(services_.dialogs, [this] {
        if (CurrentFileName().empty()) {
            services_.dialogs.ShowMessage("No file to send");
            return;
        }
        SendTextFile();
    });
}

void TfrmTerm::SendFile(const std::string& path) {
    // While a send runs the current file stays the one being sent; Send Text File refuses.
    if (!sends_->Running()) SetCurrentFileName(path);
    SendTextFile();
}

void TfrmTerm::SendTextFile() {
    RunCommand(services_.dialogs, [this] { sends_->SendTextFile(actSimpleMode->isChecked()); });
}

void TfrmTerm::ShowSendProgress(const SendProgress& progress) {
    const bool running = progress.Running();
    ProgressBar1->setRange(0, std::max(1, progress.Total()));
    ProgressBar1->setValue(progress.Sent());
    ProgressBar1->setVisible(running);
    btnCancel->setVisible(running);
    ShowSendStatus(progress.StatusText());
}
