#include "editor/ui/ErrorLinks.h"
#include "editor/ErrorLink.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>
#include <filesystem>

namespace {

// The pane shows 8-bit text; the path in it may be the file-name encoding's text or its raw
// bytes. The first of the two that names a file is the one meant.
std::optional<SourceLocation> LocationOfLine(const QString& line) {
    for (const QByteArray& bytes : {QFile::encodeName(line), line.toLatin1()}) {
        auto found = ParseSourceLocation(bytes.toStdString());
        std::error_code ec;
        if (found && std::filesystem::is_regular_file(found->path, ec)) return found;
    }
    return std::nullopt;
}

// The paragraph under a point of the pane's viewport; none below the last one, where the
// pane's own hit test still answers with the last.
QTextBlock BlockAt(const QPlainTextEdit& pane, const QPoint& point) {
    const QTextBlock block = pane.cursorForPosition(point).block();
    if (!block.isValid()) return {};
    QTextCursor start(block), end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    if (point.y() < pane.cursorRect(start).top() || point.y() > pane.cursorRect(end).bottom()) return {};
    return block;
}

} // namespace

ErrorLinks::ErrorLinks(QPlainTextEdit& pane, Open open)
    : QObject(&pane), pane_(pane), viewport_(pane.viewport()), open_(std::move(open)) {
    pane_.viewport()->installEventFilter(this);
    pane_.viewport()->setMouseTracking(true);
    pane_.installEventFilter(this);
}

bool ErrorLinks::OpenLineAt(int documentPosition) {
    const QTextBlock block = pane_.document()->findBlock(documentPosition);
    if (!block.isValid()) return false;
    auto found = LocationOfLine(block.text());
    if (!found) return false;
    open_(found->path, found->line);
    return true;
}

bool ErrorLinks::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseMove && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    if (watched == viewport_) {
        if (type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A drag that selected text is no click on a link.
            if (mouse->button() == Qt::LeftButton && !pane_.textCursor().hasSelection())
                if (const QTextBlock block = BlockAt(pane_, mouse->position().toPoint()); block.isValid())
                    OpenLineAt(block.position());
        } else if (type == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QTextBlock block = BlockAt(pane_, mouse->position().toPoint());
            const bool link = block.isValid() && LocationOfLine(block.text()).has_value();
            pane_.viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
            if (link)
                QToolTip::showText(mouse->globalPosition().toPoint(), "Click to open this line in the editor",
                                   pane_.viewport());
        }
    } else if (watched == &pane_ && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            OpenLineAt(pane_.textCursor().position()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
