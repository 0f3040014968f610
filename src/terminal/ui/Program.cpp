/*
 * Builds the program's windows, joins them to one another and takes them down again. The
 * constructor makes the terminal window first, then links the editor and the terminal through
 * callbacks that hold plain pointers, so a callback may run only while the window it points to
 * lives. Start shows the terminal window and applies the settings, and the destructor resets the
 * windows in the reverse of the order they were made in.
 */
#include "terminal/ui/Program.h"
#include "editor/ui/ErrorLinks.h"
#include "platform/SettingsFolder.h"
#include "platform/qt/AccessibleNames.h"
#include "terminal/MessageLog.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"
#include "transfer/TextFileSend.h"

#include <QTextEdit>

Program::Program(Workbench& bench, Services& services) {
    frmTerm = std::make_unique<TfrmTerm>(bench, services);
    frmTransfer =
        std::make_unique<TfrmTransfer>(bench.SettingsPath(SettingsFiles::Transfer), services.dialogs);
    AboutBox = std::make_unique<TAboutBox>();
    frmLibMan = std::make_unique<TfrmLibMan>();
    frmLibList = std::make_unique<TfrmLibList>();
    frmEdit = std::make_unique<TfrmEdit>(bench.wordTypes, bench.colouring, bench.forth.DefinerWords,
                                         bench.forth.DefinerTerminators, services.dialogs);
    frmWordTypes = std::make_unique<TfrmWordTypes>(
        bench.wordTypes,
        FindWordTypesFiles(bench.SettingsPath(SettingsFiles::WordTypes), bench.programFolder),
        services.dialogs);
    TfrmTerm* term = frmTerm.get();
    frmEdit->links.currentFileName = [term] { return term->CurrentFileName(); };
    frmEdit->links.setCurrentFileName = [term](const std::string& path) { term->SetCurrentFileName(path); };
    frmEdit->links.sendLines = [term](const std::vector<std::string>& lines, const std::string& file,
                                      int firstLine) {
        term->RunSend([&](SendContext& ctx) {
            // When RunAutomation returns false the send ends here, before the shared lines and
            // positions are replaced.
            if (!RunAutomation(ctx)) return;
            SendState& send = ctx.send;
            send.SendLines = lines;
            send.SendOrigin = LineOrigin{file, firstLine};
            send.StackDepth = 0;
            send.SendPos = 0;
            send.SendEnd = static_cast<std::int32_t>(lines.size());
            const SendResult result = RunSendEngine(ctx);
            if (auto where = WhereItFailed(result))
                MessageLog("\r" + *where, Styles::None, Colours::Red, ctx.host.Messages());
        });
    };
    TfrmEdit* edit = frmEdit.get();
    frmTerm->mayClose = [edit] { return edit->MayDiscardChanges(); };
    // A "path:line:" line in the message pane opens that line in the editor.
    new ErrorLinks(*frmTerm->rtMessages, [edit](const std::string& path, int line) {
        ShowAndRaise(edit);
        edit->OpenAt(path, line);
    });
    for (QWidget* w :
         std::initializer_list<QWidget*>{frmTerm.get(), frmTransfer.get(), AboutBox.get(), frmLibMan.get(),
                                         frmLibList.get(), frmEdit.get(), frmWordTypes.get()})
        NameBuiltInControls(w);
    // The word types window is not among these peers.
    frmTerm->SetPeers({frmTransfer.get(), AboutBox.get(), frmLibMan.get(), frmLibList.get(), frmEdit.get()});
}

void Program::Start() {
    frmTerm->show();
    frmTerm->ApplySettingsOnce();
}

// The terminal window goes last: its destruction closes the port and ends the shared state.
Program::~Program() {
    // Explicit resets keep this order independent of the order in which the class declares its
    // members.
    frmWordTypes.reset();
    frmEdit.reset();
    frmLibList.reset();
    frmLibMan.reset();
    AboutBox.reset();
    frmTransfer.reset();
    frmTerm.reset();
}
