// The main settings file as the terminal window applies and writes it.
#include "terminal/ui/TermWindow.h"

void TfrmTerm::getSettings() {}

void TfrmTerm::WriteSettings() {}
