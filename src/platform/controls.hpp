#pragma once

// Factories of the controls the windows place at their fixed pixel positions. Each gives the control its
// name and the control font and places it, so a window only states what differs; settings that every
// control of a kind needs (no length limit on text fields, buttons that are never the default) are made
// here once.

#include <QFont>
#include <QRect>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace platform {

// The font of every control that shows text: the system face at the size the layouts were drawn for, in
// points at 72 dpi (so in pixels), 11 unless a layout asks for another.
QFont ControlFont(int points = 11);

// Places a control at a position given in the window's content coordinates when its parent is a
// container that itself stands at `containerOrigin` in the content area.
void Place(QWidget* control, QRect place, QPoint containerOrigin = {});

// Names the control, gives it the control font and places it.
template <class W>
W* Placed(W* control, const char* name, QRect place, QPoint containerOrigin = {}) {
    control->setObjectName(QString::fromLatin1(name));
    control->setFont(ControlFont());
    Place(control, place, containerOrigin);
    return control;
}

// A single-line, plain-text, black label, not selectable.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect place, const char* text, Qt::Alignment alignment,
                  QPoint containerOrigin = {});
// A plain-text label of several lines, set from the top of its box.
QLabel* MakeMultiLineLabel(QWidget* parent, const char* name, QRect place, const QStringList& lines,
                           Qt::Alignment alignment, QPoint containerOrigin = {});
// A push button that is neither the default nor the cancel button.
QPushButton* MakeButton(QWidget* parent, const char* name, QRect place, const char* caption,
                        QPoint containerOrigin = {});
// A popup menu with its rows, the given one selected (-1 for none).
QComboBox* MakePopup(QWidget* parent, const char* name, QRect place, const QStringList& rows, int selected,
                     QPoint containerOrigin = {});
// A one-line text field without a length limit: Qt's default of 32767 characters would silently cut a
// long pasted text.
QLineEdit* MakeTextField(QWidget* parent, const char* name, QRect place, const QString& text,
                         QPoint containerOrigin = {});
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, QRect place, const QString& caption,
                        QPoint containerOrigin = {});
// A bevel button: a caption-only button that takes no keyboard focus unless told otherwise.
QToolButton* MakeBevelButton(QWidget* parent, const char* name, QRect place, const QString& caption,
                             QPoint containerOrigin = {});
// A horizontal separator line.
QFrame* MakeSeparator(QWidget* parent, const char* name, QRect place, QPoint containerOrigin = {});

}  // namespace platform
