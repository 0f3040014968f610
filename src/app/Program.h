#pragma once
#include "app/Workbench.h"
#include "editor/ui/EditWindow.h"
#include "editor/ui/WordTypesWindow.h"
#include "library/ui/LibListWindow.h"
#include "library/ui/LibManWindow.h"
#include "terminal/ui/AboutBox.h"
#include "terminal/ui/TermWindow.h"
#include "transfer/ui/TransferWindow.h"

#include <memory>

// The seven windows, created in the program's fixed order. Only the terminal window is shown
// by the event loop; the rest start hidden.
struct Program {
    Program(Workbench& bench, Services& services);
    ~Program();

    // Shows the terminal window and applies the main settings to all windows, whether or not
    // the terminal window is ever activated.
    void Start();

    std::unique_ptr<TfrmTerm> frmTerm;
    std::unique_ptr<TfrmTransfer> frmTransfer;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TfrmLibMan> frmLibMan;
    std::unique_ptr<TfrmLibList> frmLibList;
    std::unique_ptr<TfrmEdit> frmEdit;
    std::unique_ptr<TfrmWordTypes> frmWordTypes;
};
