#pragma once
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeRichPane.h"
#include "support/FakeSerialLink.h"
#include "terminal/PortControl.h"

// The port control over a fake serial link, with the clock, event pump, dialogs and message pane
// it works with.
struct FakePortControl {
    FakeClock clock;
    FakeEventPump pump{clock};
    FakeDialogs dialogs;
    FakeSerialLink link{pump};
    FakeRichPane pane;
    PortControl port{link, dialogs, clock, pane};
};
