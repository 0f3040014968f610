#pragma once
#include <QByteArray>
#include <QString>

class QComboBox;
class QKeyEvent;

// The bytes a text gives in the pane's 8-bit encoding; what it cannot hold is no key of the board.
QByteArray TypedBytes(const QString& text);
// Alt and Ctrl+Alt chords are commands, not characters (AltGr's characters on Windows are).
bool IsAltChord(const QKeyEvent* key);
// What a key pressed in the terminal pane sends the board: its text, a Ctrl chord as its control
// character (Ctrl+C interrupts the board), and the control characters of Enter, Escape,
// Backspace and Tab, which Qt may give no text for.
QByteArray KeyBytes(const QKeyEvent* key);

// Keeps `keyed` on the list while the user works it with the keyboard, and off it after a click
// of the mouse.
void WatchKeyboard(QComboBox* list, QComboBox*& keyed);
