#pragma once
#include <QDialog>

// "Text Transfer Settings": how lines are sent to the target.
class TfrmTransfer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTransfer(QWidget* parent = nullptr);
};
