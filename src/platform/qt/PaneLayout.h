#pragma once
#include <QPlainTextEdit>
#include <QTextDocument>

// Gives a pane a document of its own laid out by `Layout` (a QPlainTextDocumentLayout), set up as
// the pane's first document was: the pane takes a document's layout as it is when it gets the
// document. Call before anything else is set on the pane's document.
template <class Layout> Layout* GiveOwnLayout(QPlainTextEdit& pane) {
    auto* doc = new QTextDocument(&pane);
    auto* layout = new Layout(doc);
    doc->setDocumentLayout(layout);
    doc->setDefaultFont(pane.font());
    layout->setPaintDevice(pane.viewport());
    pane.setDocument(doc);
    return layout;
}
