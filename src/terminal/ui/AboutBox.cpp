/*
 * Builds the whole About box in its constructor: a sunken panel of icon and texts above an OK
 * button, placed in the middle of the primary screen. OK merely hides the box, so the same object
 * can be shown again.
 */
#include "terminal/ui/AboutBox.h"
#include "terminal/ui/TermWindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setModal(false);
    setFixedSize(298, 213);

    // Each widget and layout here ends up with a Qt parent, so all of them are deleted along with
    // the box.
    auto* column = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(panel);
    auto* icon = new QLabel(panel);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    inner->addWidget(icon);
    inner->addWidget(new QLabel("Kelpo Terminal-3 for KP Forth", panel));
    inner->addWidget(new QLabel("Version 0.17", panel));
    // The box has a fixed width: the line wraps at its comma rather than losing its end.
    auto* copyright = new QLabel(QString("Copyright the Kelpo Forth makers, ") + MakerAddress, panel);
    copyright->setObjectName("lblCopyright");
    copyright->setWordWrap(true);
    inner->addWidget(copyright);
    auto* comments = new QLabel("A terminal and source loader for KP Forth boards.", panel);
    comments->setWordWrap(true);
    inner->addWidget(comments);
    column->addWidget(panel);

    OKButton = new QPushButton("OK", this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    column->addWidget(OKButton, 0, Qt::AlignHCenter);

    // Without a primary screen the box is left where the window system puts it.
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // rect() starts at 0,0, so its centre, 148,106 for this size, is the offset from the
        // middle to the top left corner.
        move(area.center() - rect().center());
    }
}

void TAboutBox::OKButtonClick() {
    hide();
}
