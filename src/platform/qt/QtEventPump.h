#pragma once
#include "platform/EventPump.h"

// Blocks in the Qt event loop until at least one event has been handled, so a wait costs no CPU
// between the serial and timer events that end it.
class QtEventPump : public EventPump {
public:
    void ProcessOnce() override;
};
