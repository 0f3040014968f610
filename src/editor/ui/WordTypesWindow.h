#pragma once
#include <QMainWindow>

// frmWordTypes
class TfrmWordTypes : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmWordTypes(QWidget* parent = nullptr);
};
