#pragma once
#include <QMainWindow>

// Library Manager
class TfrmLibMan : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmLibMan(QWidget* parent = nullptr);
};
