#pragma once
class QComboBox;
class QString;
class QWidget;

// Names a drop-down list for screen readers, with its text field and its pop-up list, which Qt
// reports as controls of their own.
void SetListName(QComboBox* list, const QString& name);

// Names the controls Qt adds to a window by itself: the buttons that show a tool bar's hidden
// tools when the window is too narrow for them.
void NameBuiltInControls(QWidget* window);
