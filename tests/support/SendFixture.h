#pragma once
#include "library/LibraryIndex.h"
#include "link/ComPort.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeRichPane.h"
#include "support/FakeSerialLink.h"
#include "support/FakeTransferSettings.h"
#include "support/ScriptedDriver.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"

#include <memory>
#include <string>
#include <vector>

// Records what the engine asks of the program.
class FakeSendHost : public SendHost {
public:
    RichPane& Messages() override { return pane; }
    std::string CurrentFileName() const override { return currentFile; }
    bool DebugOn() const override { return debug; }
    void SetLibraryGauge(std::int32_t count) override { gauge.push_back(count); }
    void FocusTerminal() override { ++terminalFocus; }
    void LibrariesChanged() override { ++librariesChanged; }

    FakeRichPane pane;
    std::string currentFile;
    bool debug = false;
    std::vector<std::int32_t> gauge; // every position the gauge was given
    int terminalFocus = 0;
    int librariesChanged = 0;
};

// A whole SendContext over the fakes: an open port whose writes land in link.written, simulated
// time, the transfer settings of a first start, the default definer words and a small word-type
// table (":" ... ";", "variable", "constant" and "create" one line, comments "(" ... ")" and
// "\" to the end of the line). Meant as a member or a base beside ::testing::Test.
struct SendFixture {
    SendFixture();
    SendFixture(const SendFixture&) = delete;
    SendFixture& operator=(const SendFixture&) = delete;

    FakeClock clock;
    FakeEventPump pump{clock};
    FakeDialogs dialogs;
    FakeSerialLink link{pump};
    std::unique_ptr<TickTimer> writeTimer = clock.CreateTimer(1000);
    ComPort com{link, dialogs, *writeTimer};
    FakeTransferSettings transfer;
    ForthValues forth;
    WordTypeTable wordTypes;
    SendControl flags;
    SendState send;
    Library library;
    FakeSendHost host;
    SendContext ctx{send, library, com, transfer, forth, wordTypes, flags, clock, host};
    // Runs the steps the tests call on the fake clock; it keeps what the board has said.
    ScriptedDriver driver{ctx, pump};

    // The message pane's text with its CR LF breaks written back as "\r", as the messages are.
    std::string Messages() const;
    // True when text occurs in the pane and its last occurrence has this style and colour
    // throughout.
    bool Styled(const std::string& text, StyleSet style, ColourValue colour) const;
    // Fills SendLines as a sender would: SendPos 0, SendEnd the count.
    void SetLines(std::vector<std::string> lines, std::int32_t sid = 0);
};

// The word-type table SendFixture uses.
void UseTestWordTypes(WordTypeTable& table);
