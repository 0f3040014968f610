#include "transfer/ui/TransferWindow.h"

TfrmTransfer::TfrmTransfer(QWidget* parent) : QDialog(parent) {
    setObjectName("frmTransfer");
    setWindowTitle("Text Transfer Settings");
    setModal(false);
    setFixedSize(299, 350);
}
