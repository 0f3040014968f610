#pragma once
#include <QDialog>

class QPushButton;

// The About box: fixed size, shown non-modally, never recreated.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    void OKButtonClick();
    QPushButton* OKButton = nullptr;
};
