#pragma once
#include <QObject>
#include <functional>
#include <string>

class QPlainTextEdit;

// Makes the "path:line: reason" lines of a message pane lead to their source: a click on such a
// line, or Enter with the caret on it, calls open with the file and its 1-based line.
class ErrorLinks : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const std::string& path, int line)>;
    ErrorLinks(QPlainTextEdit& pane, Open open);

    // The location on the pane's line at a position of the document, if it names a file that exists.
    bool OpenLineAt(int documentPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit& pane_;
    QObject* viewport_; // kept, so that events during the pane's destruction call nothing on it
    Open open_;
};
