/*
 * Stacks two arrow tool buttons in one focus-free widget and forwards their clicks as its Up and
 * Down signals; resizing splits the height between them.
 */
#include "platform/updown_arrows.hpp"

#include <QToolButton>

namespace platform {

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    return button;
}

}  // namespace

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent),
      mUp(arrowButton(this, Qt::UpArrow, "up")),
      mDown(arrowButton(this, Qt::DownArrow, "down")) {
    setFocusPolicy(Qt::NoFocus);
    connect(mUp, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(mDown, &QToolButton::clicked, this, &UpDownArrows::Down);
}

void UpDownArrows::resizeEvent(QResizeEvent*) {
    // Integer halving gives the lower button any odd pixel: at height 21 the up button gets 10
    // rows and the down button 11.
    const int upper = height() / 2;
    mUp->setGeometry(0, 0, width(), upper);
    mDown->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace platform
