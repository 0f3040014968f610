#include "editor/ui/EditWindow.h"

TfrmEdit::TfrmEdit(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmEdit");
    setWindowTitle("ZUR Editor");
    resize(406, 474);
}
