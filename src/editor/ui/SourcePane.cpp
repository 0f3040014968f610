#include "editor/ui/SourcePane.h"
#include "editor/ui/SourceLayout.h"

#include <QTextDocument>

SourcePane::SourcePane(QWidget* parent) : QPlainTextEdit(parent) {
    // The pane takes a document's layout as it is when it gets the document; set up as the
    // pane's own first one was.
    auto* doc = new QTextDocument(this);
    layout_ = new SourceLayout(doc);
    doc->setDocumentLayout(layout_);
    doc->setDefaultFont(font());
    layout_->setPaintDevice(viewport());
    setDocument(doc);
}
