#include "app/Program.h"
#include "editor/ui/ErrorLinks.h"
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/MessageLog.h"
#include "platform/SettingsFolder.h"
#include "platform/WholeFile.h"
#include "platform/qt/AccessibleNames.h"
#include "platform/qt/FileDrop.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"
#include "transfer/TextFileSend.h"

#include <QPlainTextEdit>
#include <QTextCursor>

Program::Program(Workbench& bench, Services& services) {
    // A program killed while saving its settings left a temporary file beside them.
    for (const char* name : {SettingsFiles::Main, SettingsFiles::Transfer, SettingsFiles::WordTypes})
        RemoveLeftoverTemporaries(bench.SettingsPath(name));
    frmTerm = std::make_unique<TfrmTerm>(
        TermShared{{bench.library, bench.forth, bench.wordTypes, bench.flags, bench.send},
                   bench.settingsFolder,
                   bench.FirstActivation},
        services);
    frmTransfer =
        std::make_unique<TfrmTransfer>(bench.SettingsPath(SettingsFiles::Transfer), services.dialogs);
    AboutBox = std::make_unique<TAboutBox>();
    frmLibMan = std::make_unique<TfrmLibMan>(bench.library, bench.send, bench.wordTypes, services.dialogs);
    frmLibList = std::make_unique<TfrmLibList>(bench.library, bench.send, services.dialogs);
    frmEdit = std::make_unique<TfrmEdit>(bench.wordTypes, bench.forth.DefinerWords,
                                         bench.forth.DefinerTerminators, services.dialogs);
    frmWordTypes = std::make_unique<TfrmWordTypes>(
        bench.wordTypes,
        FindWordTypesFiles(bench.SettingsPath(SettingsFiles::WordTypes), bench.programFolder),
        services.dialogs);
    TfrmTerm* term = frmTerm.get();
    frmEdit->links.currentFileName = [term] { return term->CurrentFileName(); };
    frmEdit->links.setCurrentFileName = [term](const std::string& path) { term->SetCurrentFileName(path); };
    Dialogs& dialogs = services.dialogs;
    frmEdit->links.sendLines = [term, &dialogs](const std::vector<std::string>& lines,
                                                const std::string& file, int firstLine) {
        RunCommand(dialogs, [&] {
            term->Sends().Start(
                [term, lines, file, firstLine](SendContext& ctx, SessionCore& io) {
                    return SendWordLines(ctx, io, lines, LineOrigin{file, firstLine},
                                         [term](const std::string& status) { term->ShowSendStatus(status); });
                },
                [term](const std::optional<SendResult>& result) {
                    if (result) term->ShowSendStatus(OutcomeStatus(result->outcome));
                });
        });
    };
    frmEdit->links.sendFile = [term](const std::string& path) { term->SendFile(path); };
    const auto sendDropped = [term](const std::string& path) { term->SendFile(path); };
    FileDrop::Install(frmTerm.get(), sendDropped);
    FileDrop::Install(frmTerm->mmoTerm->viewport(), sendDropped);
    FileDrop::Install(frmTerm->rtMessages->viewport(), sendDropped);
    TfrmEdit* edit = frmEdit.get();
    edit->KeepRecentIn(bench.SettingsPath(SettingsFiles::Main));
    // Word-type edits are asked about at the program's end too, not only when their window closes.
    TfrmWordTypes* wordTypes = frmWordTypes.get();
    frmTerm->mayClose = [edit, wordTypes] {
        return edit->MayDiscardChanges() && wordTypes->MayDiscardChanges();
    };
    // A "path:line:" line in the message pane opens that line in the editor.
    new ErrorLinks(*frmTerm->rtMessages, [edit](const std::string& path, int line) {
        ShowAndRaise(edit);
        edit->OpenAt(path, line);
    });
    TfrmLibMan* libMan = frmLibMan.get();
    TfrmLibList* libList = frmLibList.get();
    frmEdit->isLibraryWord = [libMan](const std::string& word) {
        std::int32_t type = 0;
        return libMan->Manager().IsLibraryWord(word, type);
    };
    LibraryPeers libraryPeers;
    libraryPeers.currentFileName = frmEdit->links.currentFileName;
    libraryPeers.setCurrentFileName = frmEdit->links.setCurrentFileName;
    libraryPeers.showWordTypes = [wordTypes] { ShowAndRaise(wordTypes); };
    libraryPeers.refreshManager = [libMan] { libMan->RefreshLibraryManager(); };
    libraryPeers.libraryCleared = [libMan] { libMan->Manager().LibraryCleared(); };
    libraryPeers.withContext = [term](const std::function<void(SendContext&)>& work) {
        // A folder of thousands of files logs five messages a file; laid out and scrolled to
        // once at the end instead of after each, they cost milliseconds instead of seconds.
        QTextCursor batch(term->rtMessages->document());
        batch.beginEditBlock();
        QtRichPane& messages = term->MessagePane();
        messages.BeginBatch();
        struct EndBatch {
            QTextCursor& c;
            QtRichPane& messages;
            ~EndBatch() {
                c.endEditBlock();
                messages.EndBatch();
            }
        } end{batch, messages};
        SendContext ctx = term->Sends().Context();
        work(ctx);
    };
    libraryPeers.runSend = [term](SendSession::Job send) { term->Sends().Start(std::move(send)); };
    libraryPeers.runLoad = [term](SendSession::Job load, std::function<void()> done) {
        return term->Sends().StartLoadBetweenLines(
            std::move(load), [done = std::move(done)](const std::optional<SendResult>&) {
                if (done) done();
            });
    };
    libraryPeers.loadRunning = [term] { return term->Sends().Loading(); };
    frmLibMan->SetPeers(libraryPeers);
    frmLibList->SetPeers(libraryPeers);
    // Loads and clears from anywhere, directives during a send included, reach the list's pane;
    // an emptied library empties the manager too. New words wait for the manager's refresh.
    const Library& library = bench.library;
    frmTerm->Sends().onLibrariesChanged = [libList, libMan, &library] {
        libList->LibrariesChanged();
        if (library.IndexCount() == 0 && library.LoadedLibraries.empty()) libMan->Manager().LibraryCleared();
    };
    // The library the user loaded comes back at the next start.
    frmTerm->Settings().onSettingsRead = [libList, libMan,
                                          folder = bench.settingsFolder](const IniFile& ini) {
        libMan->ReadSettings(ini);
        libList->ReadSettings(ini);
        std::vector<std::string> passedOver;
        const std::vector<RememberedLoad> loads = ReadRememberedLoads(ini, &passedOver);
        libList->Restore(loads, folder, passedOver);
    };
    frmTerm->Settings().onSettingsWrite = [libList, libMan](IniFile& ini) {
        libMan->WriteSettings(ini);
        libList->WriteSettings(ini);
        WriteRememberedLoads(ini, libList->Remembered);
    };
    // Saved word types take effect at once: the library is read again with them, and the
    // manager's words and the editor's colours follow.
    Library& libraryText = bench.library;
    const WordTypeTable& table = bench.wordTypes;
    SendControl& flags = bench.flags;
    frmWordTypes->onTableChanged = [term, libMan, edit, &libraryText, &table, &dialogs, &flags] {
        ReindexLibrary(libraryText, table, flags.CancelRequested, dialogs);
        term->SetLibraryGauge(libraryText.IndexCount());
        libMan->RefreshLibraryManager();
        edit->ColourAll();
    };
    for (QWidget* w :
         std::initializer_list<QWidget*>{frmTerm.get(), frmTransfer.get(), AboutBox.get(), frmLibMan.get(),
                                         frmLibList.get(), frmEdit.get(), frmWordTypes.get()})
        NameBuiltInControls(w);
    frmTerm->SetPeers({frmTransfer.get(), AboutBox.get(), frmLibMan.get(), frmLibList.get(), frmEdit.get()});
}

void Program::Start() {
    frmTerm->show();
    // Without a window manager nothing else gives the window the keyboard.
    frmTerm->activateWindow();
    frmTerm->Settings().ApplyOnce();
}

// The terminal window goes last: its destruction closes the port and ends the shared state.
Program::~Program() {
    frmWordTypes.reset();
    frmEdit.reset();
    frmLibList.reset();
    frmLibMan.reset();
    AboutBox.reset();
    frmTransfer.reset();
    frmTerm.reset();
}
