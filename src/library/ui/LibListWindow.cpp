#include "library/ui/LibListWindow.h"

TfrmLibList::TfrmLibList(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmLibList");
    setWindowTitle("Current Library List");
    resize(329, 205);
}
