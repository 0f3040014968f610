#pragma once
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"

class SerialLink;

// The program's ways out to the world, each a seam with a Qt implementation and a test fake.
struct Services {
    Clock& clock;
    EventPump& pump;
    Dialogs& dialogs;
    SerialLink& serial;
};
