#pragma once
#include "transfer/SendResult.h"
#include "transfer/SendState.h"
#include "transfer/SessionTask.h"

#include <cstdint>
#include <functional>
#include <string>

struct SendContext;
class SessionCore;

// Sends SendLines from SendPos on, fetching unknown words from the library, until nothing is
// left; every run ends with EndLoad. A line refused again for a word fetched for it, without
// having been taken in between, ends the run: the definition did not help, and fetching it once
// more would loop for ever (FetchGuard).
Task<SendResult> RunSendEngine(SendContext& ctx, SessionCore& io);

// One step: true when a line was written, false when nothing is left.
Task<bool> SendNextLine(SendContext& ctx, SessionCore& io);

// Suspends the current list and loads the word's definition from the library.
SendOutcome ResolveUnknownWord(SendContext& ctx, const std::string& word);

// Announces SendSid to the target when it differs from the one announced last.
Task<void> SendSidPrefix(SendContext& ctx, SessionCore& io);
