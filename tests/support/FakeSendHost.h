#pragma once
#include "support/FakeClock.h"
#include "support/FakeRichPane.h"
#include "terminal/SharedValues.h"
#include "transfer/SendContext.h"

#include <memory>
#include <string>
#include <vector>

// The terminal window as the engine sees it: a message pane, the current file, the Debug tick,
// the gauge, and Timer1 on the fake clock counting ReplyTicks.
class FakeSendHost : public SendHost {
public:
    FakeSendHost(FakeClock& clock, TerminalFlags& flags) : timer1(clock.CreateTimer(10)) {
        timer1->OnTick([&flags] { ++flags.ReplyTicks; });
    }
    RichPane& Messages() override { return pane; }
    std::string CurrentFileName() const override { return fileName; }
    bool DebugOn() const override { return debug; }
    void SetLibraryGauge(std::int32_t count) override { gauge = count; }
    void FocusTerminal() override { ++terminalFocus; }
    void SetReplyTimer(bool on) override { timer1->SetEnabled(on); }
    void LibrariesChanged() override { ++librariesChanged; }

    FakeRichPane pane;
    std::string fileName;
    bool debug = false;
    std::int32_t gauge = -1;
    int terminalFocus = 0;
    int librariesChanged = 0;
    std::unique_ptr<TickTimer> timer1;
};
