#pragma once
#include <optional>
#include <string>

class QColor;
class QFont;
class QWidget;

// Shows a window the way the View commands do: visible, non-modal, in front.
void ShowAndRaise(QWidget* window);

// The open dialog of Send Text File: the filter ("Name|pattern|..."), the 1-based entry picked
// (updated) and the starting folder; the picked file's full path, or nothing.
std::optional<std::string> DefaultPickSendFile(QWidget* parent, const std::string& filter, int& filterIndex,
                                               const std::string& folder);
extern const char* const SendFileFilter;
// The session log's file chooser, preset with a name; the file picked, or nothing.
std::optional<std::string> DefaultPickLogFile(QWidget* parent, const std::string& suggested);
std::optional<int> DefaultPickScrollback(QWidget* parent, int current);
bool DefaultPickFont(QFont& font, QColor& colour);
bool DefaultPickColour(QColor& colour);
bool DefaultPickFontColour(QColor& colour);
