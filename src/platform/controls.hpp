#pragma once

// Small helpers shared by the windows for placing controls at their fixed pixel positions.

#include <QFont>
#include <QRect>

class QFrame;
class QLabel;
class QWidget;

namespace platform {

// The font of every control that shows text: the system face at the size the layouts were drawn for.
QFont ControlFont();

// A horizontal separator line.
QFrame* MakeSeparator(QWidget* parent);

// A single-line, plain-text, black label in the control font, not selectable, placed like Place does.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const char* text, Qt::Alignment alignment, QPoint containerOrigin = {});

// Places a control at a position given in the window's content coordinates when its parent is a
// container that itself stands at `containerOrigin` in the content area.
void Place(QWidget* control, int left, int top, int width, int height, QPoint containerOrigin = {});

}  // namespace platform
