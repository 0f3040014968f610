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
    if (r.Ok()) history = TypedHistory::Parse(r.data);
}

void TfrmTerm::SaveHistory() const {
    if (history.Size() == 0) return;
    if (std::optional<std::string> problem =
            WriteWholeFile(bench_.SettingsPath(HistoryFile), history.Serialise()))
        services_.dialogs.ShowMessage(*problem);
}

// What the board's line editor holds: printable characters typed since the last Enter, less
// those rubbed out. A control character other than a backspace or a tab ends the line unsent
// (Ctrl+C, Escape).
void TfrmTerm::TrackTyped(const std::string& bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == '\n') {
            history.Add(typedLine_);
            typedLine_.clear();
        } else if (c == '\b' || c == 127) {
            if (!typedLine_.empty()) typedLine_.pop_back();
        } else if (c >= 32 || c == '\t') {
            typedLine_ += ch;
        } else {
            typedLine_.clear();
            history.EndWalk();
        }
    }
}

void TfrmTerm::TypeToBoard(const std::string& bytes) {
    if (bytes.empty()) return;
    FlushTerm();
    port_->Link().WriteText(bytes); // no wait, as for typed characters
    LogSent(bytes);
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
        TypeToBoard(std::string(typedLine_.size(), '\b') + *line);
        typedLine_ = *line;
    });
    return true;
}

void TfrmTerm::Copy1Click() {
    mmoTerm->copy(); // through the pane's own copy, which gives the board's text
}

void TfrmTerm::Find1Click() {
    findBar->Open();
}
