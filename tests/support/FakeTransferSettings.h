#pragma once
#include "transfer/StoredTransferSettings.h"

// Transfer settings held in plain values; a test edits `values` between uses as a user would
// edit the dialog.
using FakeTransferSettings = StoredTransferSettings;
