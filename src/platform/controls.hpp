#pragma once

// Small helpers shared by the windows for placing controls at their fixed pixel positions.

#include <QFont>
#include <QRect>

class QFrame;
class QWidget;

namespace platform {

// The font of every control that shows text: the system face at the size the layouts were drawn for.
QFont ControlFont();

// A horizontal separator line.
QFrame* MakeSeparator(QWidget* parent);

// Places a control at a position given in the window's content coordinates when its parent is a
// container that itself stands at `containerOrigin` in the content area.
void Place(QWidget* control, int left, int top, int width, int height, QPoint containerOrigin = {});

}  // namespace platform
