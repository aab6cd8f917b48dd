#include "platform/controls.hpp"

#include <QApplication>
#include <QFrame>
#include <QWidget>

namespace platform {

QFont ControlFont() {
    QFont font = QApplication::font();
    // The layouts were drawn for an 11-point face at 72 dpi, i.e. 11 pixels; a pixel size keeps
    // the texts inside their fixed boxes whatever the screen's dpi.
    font.setPixelSize(11);
    return font;
}

QFrame* MakeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void Place(QWidget* control, int left, int top, int width, int height, QPoint containerOrigin) {
    control->setGeometry(left - containerOrigin.x(), top - containerOrigin.y(), width, height);
}

}  // namespace platform
