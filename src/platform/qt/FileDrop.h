#pragma once
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>

// Files dropped on a widget go to `dropped`, one at a time, as the system names them; a drop of
// anything else goes on to the widget as before.
class FileDrop : public QObject {
public:
    using Handler = std::function<void(const std::string& path)>;

    // For a scroll area's pane, pass its viewport: drops arrive there.
    static void Install(QWidget* target, Handler dropped) {
        target->setAcceptDrops(true);
        target->installEventFilter(new FileDrop(target, std::move(dropped)));
    }

    static std::string FirstLocalFile(const QMimeData* data) {
        if (!data || !data->hasUrls()) return {};
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile()).toStdString();
        return {};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (FirstLocalFile(drag->mimeData()).empty()) break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::string path = FirstLocalFile(drop->mimeData());
            if (path.empty()) break;
            drop->acceptProposedAction();
            dropped_(path);
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FileDrop(QObject* parent, Handler dropped) : QObject(parent), dropped_(std::move(dropped)) {}
    Handler dropped_;
};
