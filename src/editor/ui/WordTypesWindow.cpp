#include "editor/ui/WordTypesWindow.h"

TfrmWordTypes::TfrmWordTypes(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmWordTypes");
    setWindowTitle("frmWordTypes");
    resize(456, 326);
}
