#pragma once
#include <cstdint>
#include <string>

struct SendContext;

// text: directive form, the quoted path and optionally "sid=N". Loads and indexes the file
// unless it is loaded already and unchanged; logs why not otherwise.
void LoadLibraryFile(SendContext& ctx, const std::string& text);
// text: directive form, a quoted path pattern or none, optionally "sid=N".
void LoadLibraryDir(SendContext& ctx, const std::string& text);
// Empties the library: lines, files, index, the stack of the send state, the gauge.
void ClearLibrary(SendContext& ctx);
