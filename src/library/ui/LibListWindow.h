#pragma once
#include <QMainWindow>

// Current Library List
class TfrmLibList : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmLibList(QWidget* parent = nullptr);
};
