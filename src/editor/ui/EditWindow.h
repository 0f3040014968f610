#pragma once
#include <QMainWindow>

// ZUR Editor
class TfrmEdit : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmEdit(QWidget* parent = nullptr);
};
