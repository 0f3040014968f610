#pragma once

// The waits of the program ("process pending events once, then test again") call this. The Qt
// implementation blocks in the event loop until the next event instead of spinning; the test
// fake advances a simulated clock.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void ProcessOnce() = 0;
};
