#include "platform/controls.hpp"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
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

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const char* text, Qt::Alignment alignment, QPoint containerOrigin) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(ControlFont());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette black = label->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(black);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setText(QString::fromUtf8(text));
    Place(label, left, top, width, height, containerOrigin);
    return label;
}

void Place(QWidget* control, int left, int top, int width, int height, QPoint containerOrigin) {
    control->setGeometry(left - containerOrigin.x(), top - containerOrigin.y(), width, height);
}

}  // namespace platform
