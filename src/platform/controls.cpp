/*
 * Builds each kind of control the windows place. Placed names a control, gives it ControlFont and
 * positions it through Place, which shifts a content-area rectangle by the container's origin. The
 * Make functions then add what every control of their kind shares. MakeMultiLineLabel builds on
 * MakeLabel, and MakeSeparator on Place, rather than repeating them.
 */
#include "platform/controls.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <limits>

namespace platform {

QFont ControlFont(int points) {
    QFont font = QApplication::font();
    // The layouts were drawn at 72 dpi, where a point is a pixel; a pixel size keeps the texts inside
    // their fixed boxes whatever the screen's dpi.
    font.setPixelSize(points);
    return font;
}

void Place(QWidget* control, QRect place, QPoint containerOrigin) {
    // A control at (100, 40) in the content area, inside a container standing at (80, 20), lands
    // at (20, 20) in its parent.
    control->setGeometry(place.translated(-containerOrigin));
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect place, const char* text, Qt::Alignment alignment,
                  QPoint containerOrigin) {
    auto* label = Placed(new QLabel(parent), name, place, containerOrigin);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // The text is black whatever colour the application palette gives labels.
    QPalette black = label->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(black);
    // Vertically centred in its fixed box; only the horizontal alignment comes from the caller.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setText(QString::fromUtf8(text));
    return label;
}

QLabel* MakeMultiLineLabel(QWidget* parent, const char* name, QRect place, const QStringList& lines,
                           Qt::Alignment alignment, QPoint containerOrigin) {
    // Built as a one-line label, then given AlignTop in place of MakeLabel's AlignVCenter, so the
    // lines start at the box's top edge rather than around its middle.
    QLabel* label = MakeLabel(parent, name, place, "", alignment, containerOrigin);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setText(lines.join(u'\n'));
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect place, const char* caption,
                        QPoint containerOrigin) {
    auto* button = Placed(new QPushButton(parent), name, place, containerOrigin);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setText(QString::fromUtf8(caption));
    return button;
}

QComboBox* MakePopup(QWidget* parent, const char* name, QRect place, const QStringList& rows, int selected,
                     QPoint containerOrigin) {
    auto* popup = Placed(new QComboBox(parent), name, place, containerOrigin);
    popup->addItems(rows);
    // Set after the rows are added, since a combo box without rows has nothing to select.
    popup->setCurrentIndex(selected);
    return popup;
}

QLineEdit* MakeTextField(QWidget* parent, const char* name, QRect place, const QString& text,
                         QPoint containerOrigin) {
    auto* field = Placed(new QLineEdit(parent), name, place, containerOrigin);
    // Set before the text, because setText cuts the text to the current limit; this way a long
    // initial text is also kept whole.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setText(text);
    return field;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, QRect place, const QString& caption,
                        QPoint containerOrigin) {
    auto* box = Placed(new QCheckBox(parent), name, place, containerOrigin);
    box->setText(caption);
    return box;
}

QToolButton* MakeBevelButton(QWidget* parent, const char* name, QRect place, const QString& caption,
                             QPoint containerOrigin) {
    auto* button = Placed(new QToolButton(parent), name, place, containerOrigin);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Clicking it leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* MakeSeparator(QWidget* parent, const char* name, QRect place, QPoint containerOrigin) {
    // Not built with Placed: a line shows no text, so it gets a name and a place but no control
    // font.
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Place(line, place, containerOrigin);
    return line;
}

}  // namespace platform
