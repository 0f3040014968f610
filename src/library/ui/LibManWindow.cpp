#include "library/ui/LibManWindow.h"

TfrmLibMan::TfrmLibMan(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmLibMan");
    setWindowTitle("Library Manager");
    resize(367, 302);
}
