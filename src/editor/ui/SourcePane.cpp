/*
 * Sets the pane's SourceLayout during construction, before any caller's Layout() dereferences the
 * pointer.
 */
#include "editor/ui/SourcePane.h"
#include "editor/ui/SourceLayout.h"
#include "platform/qt/PaneLayout.h"

#include <QTextDocument>

SourcePane::SourcePane(QWidget* parent) : QPlainTextEdit(parent) {
    layout_ = GiveOwnLayout<SourceLayout>(*this);
}
