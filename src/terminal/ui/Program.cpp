#include "terminal/ui/Program.h"
#include "platform/SettingsFolder.h"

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
    TfrmEdit* edit = frmEdit.get();
    frmTerm->mayClose = [edit] { return edit->MayDiscardChanges(); };
    frmTerm->SetPeers({frmTransfer.get(), AboutBox.get(), frmLibMan.get(), frmLibList.get(), frmEdit.get()});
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
