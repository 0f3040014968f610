// The terminal window's typed-line history, copy and find.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QPlainTextEdit>

namespace {
const char* const HistoryFile = "KelpoHistory.txt";
}

void TfrmTerm::LoadHistory() {
    WholeFileRead r = ReadWholeFile(bench_.SettingsPath(HistoryFile));
    if (r.Ok()) history.Load(r.data);
}

void TfrmTerm::SaveHistory() const {
    if (history.Size() == 0) return;
    if (std::optional<std::string> problem =
            WriteWholeFile(bench_.SettingsPath(HistoryFile), history.Serialise()))
        services_.dialogs.ShowMessage(*problem);
}

void TfrmTerm::TypeToBoard(const std::string& bytes) {
    if (bytes.empty()) return;
    FlushTerm();
    port_->Link().WriteText(bytes); // no wait, as for typed characters
    sessionLog_->Sent(bytes);
    if (actEcho->isChecked()) showText(bytes);
    echoUntil_ = services_.clock.NowMs() + 100;
    echoChar_ = bytes.back();
}

// The line goes to the board's prompt as if typed, in place of what was typed there: the
// board's own line editor holds it, to edit and send with Enter.
bool TfrmTerm::HistoryKey(bool older) {
    if (!port_->IsOpen() || LineEditMode) return false;
    std::optional<std::string> line = older ? history.Older() : history.Newer();
    if (!line) return false;
    RunCommand(services_.dialogs, [&] {
        TypeToBoard(std::string(history.AtPrompt().size(), '\b') + *line);
        history.SetAtPrompt(*line);
    });
    return true;
}

void TfrmTerm::Copy1Click() {
    mmoTerm->copy(); // through the pane's own copy, which gives the board's text
}

void TfrmTerm::Find1Click() {
    findBar->Open();
}
