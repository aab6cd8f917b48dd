/*
 * Builds the Return window's captions, headings and value labels from one table, and shows the
 * texts DecodeReply makes from each reply. Reply values go into three label lists, ROMLv, RAM30Lv
 * and RAM42Lv, indexed as the memory map names them. The window also holds the queue of servo IDs
 * a pose read-back works through. ClearReadBackQueue and QueueReadBack fill it and ReadBackHead
 * reads it. Only DoSetData removes a single ID, on a flag-9 reply that answers a request, before
 * emitting AngleRead.
 */
#include "viewer/window3.hpp"

#include <QLabel>
#include <QToolButton>

#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "platform/text.hpp"
#include "viewer/memory_map.hpp"

namespace {

// Captions and headings are right-aligned and values left-aligned; only headings get the bold,
// italic, underlined font.
enum class Role { Caption, Heading, Value };

// The helpers below set exactly one of single and array; CreateControls tests single to choose
// between them.
struct LabelRow {
    Role role;
    const char* name;
    // A single label's member, or an array member with the element's index.
    QLabel* Window3::*single;
    QList<QLabel*> Window3::*array;
    int index;
    int left, top, width;
    const char* text;
};

// A caption keeps the width it is given; its index is -1 because it fills no list slot.
constexpr LabelRow caption(QLabel* Window3::*member, const char* name, int left, int top, int width,
                           const char* text) {
    return {Role::Caption, name, member, nullptr, -1, left, top, width, text};
}
// Headings are always 100 wide.
constexpr LabelRow heading(QLabel* Window3::*member, const char* name, int left, int top, const char* text) {
    return {Role::Heading, name, member, nullptr, -1, left, top, 100, text};
}
// Values are always 80 wide and fill the given slot of the given list.
constexpr LabelRow value(QList<QLabel*> Window3::*array, const char* name, int index, int left, int top,
                         const char* text) {
    return {Role::Value, name, nullptr, array, index, left, top, 80, text};
}

// In creation order, which is also the tab order.
const LabelRow kLabels[] = {
    caption(&Window3::Label1, "Label1", 46, 26, 100, "Model: "),
    value(&Window3::ROMLv, "ROMLv", 0, 158, 26, "RS???"),
    caption(&Window3::Label3, "Label3", 46, 48, 100, "Firmware Ver.: "),
    value(&Window3::ROMLv, "ROMLv", 1, 158, 48, "ver ?"),
    caption(&Window3::Label5, "Label5", 46, 73, 100, "Servo ID: "),
    value(&Window3::ROMLv, "ROMLv", 2, 158, 73, "ID ?"),
    caption(&Window3::Label7, "Label7", 46, 98, 100, "Reverse: "),
    value(&Window3::ROMLv, "ROMLv", 3, 158, 98, "?"),
    caption(&Window3::Label9, "Label9", 46, 120, 100, "Baud Rate: "),
    value(&Window3::ROMLv, "ROMLv", 4, 158, 120, "? bps"),
    caption(&Window3::Label11, "Label11", 46, 145, 100, "Return Delay: "),
    value(&Window3::ROMLv, "ROMLv", 5, 158, 145, "? ms"),
    caption(&Window3::Label13, "Label13", 46, 169, 100, "CW Angle Limit: "),
    value(&Window3::ROMLv, "ROMLv", 6, 158, 169, "?"),
    caption(&Window3::Label15, "Label15", 46, 191, 100, "CCW Angle Limit: "),
    value(&Window3::ROMLv, "ROMLv", 7, 158, 191, "?"),
    caption(&Window3::Label17, "Label17", 46, 216, 100, "Temp Limit: "),
    value(&Window3::ROMLv, "ROMLv", 8, 158, 216, "? C"),
    caption(&Window3::Label19, "Label19", 0, 319, 147, "CW Compliance Margin: "),
    value(&Window3::ROMLv, "ROMLv", 11, 159, 319, "?"),
    caption(&Window3::Label21, "Label21", 0, 341, 147, "CCW Compliance Margin: "),
    value(&Window3::ROMLv, "ROMLv", 12, 159, 341, "?"),
    caption(&Window3::Label23, "Label23", 0, 366, 147, "CW Compliance Slop: "),
    value(&Window3::ROMLv, "ROMLv", 13, 159, 366, "?"),
    caption(&Window3::Label25, "Label25", 0, 388, 147, "CCW Compliance Slop: "),
    value(&Window3::ROMLv, "ROMLv", 14, 159, 388, "?"),
    caption(&Window3::Label27, "Label27", 0, 410, 147, "Punch: "),
    value(&Window3::ROMLv, "ROMLv", 15, 159, 410, "?"),
    caption(&Window3::Label29, "Label29", 248, 26, 100, "Goal Pos: "),
    value(&Window3::RAM30Lv, "RAM30Lv", 0, 360, 26, "?"),
    caption(&Window3::Label31, "Label31", 248, 48, 100, "Goal Time: "),
    value(&Window3::RAM30Lv, "RAM30Lv", 1, 360, 48, "? ms"),
    caption(&Window3::Label33, "Label33", 248, 73, 100, "Max Torque: "),
    value(&Window3::RAM30Lv, "RAM30Lv", 2, 360, 73, "? %"),
    caption(&Window3::Label35, "Label35", 248, 98, 100, "Torque: "),
    value(&Window3::RAM30Lv, "RAM30Lv", 3, 360, 98, "?"),
    caption(&Window3::Label37, "Label37", 248, 154, 100, "Present Pos: "),
    value(&Window3::RAM42Lv, "RAM42Lv", 0, 360, 154, "?"),
    caption(&Window3::Label39, "Label39", 248, 179, 100, "Present Time: "),
    value(&Window3::RAM42Lv, "RAM42Lv", 1, 360, 179, "? ms"),
    caption(&Window3::Label41, "Label41", 248, 203, 100, "Present Speed\n: "),
    value(&Window3::RAM42Lv, "RAM42Lv", 2, 360, 203, "? deg/sec"),
    caption(&Window3::Label43, "Label43", 248, 225, 100, "Present Current: "),
    value(&Window3::RAM42Lv, "RAM42Lv", 3, 360, 225, "? mA"),
    caption(&Window3::Label45, "Label45", 248, 250, 100, "Present Temp: "),
    value(&Window3::RAM42Lv, "RAM42Lv", 4, 360, 250, "? C"),
    value(&Window3::RAM42Lv, "RAM42Lv", 5, 360, 274, "? mV"),
    caption(&Window3::Label48, "Label48", 248, 274, 100, "Present Volts: "),
    value(&Window3::ROMLv, "ROMLv", 9, 159, 274, "?"),
    caption(&Window3::Label18, "Label18", 27, 274, 120, "Torque in Silence: "),
    caption(&Window3::Label49, "Label49", 27, 297, 120, "Warm up Time: "),
    value(&Window3::ROMLv, "ROMLv", 10, 159, 297, "?ms"),
    heading(&Window3::Label2, "Label2", 0, 9, "ROM 0 - 15 "),
    heading(&Window3::Label50, "Label50", 0, 257, "ROM 22 - 29 "),
    heading(&Window3::Label51, "Label51", 239, 9, "RAM 30 - 36 "),
    heading(&Window3::Label52, "Label52", 239, 138, "RAM 42 - 53 "),
};

constexpr int kLabelHeight = 20;
// Each slot of the three lists gets exactly one label from kLabels: ROM 0 to 15, with 9 and 10
// near the end, RAM30 0 to 3 and RAM42 0 to 5.
constexpr int kRomCount = 16, kRam30Count = 4, kRam42Count = 6;

// Any value other than RAM30 or RAM42 falls through to ROMLv.
QList<QLabel*>& labelsOf(Window3& window, viewer::LabelArray array) {
    switch (array) {
        case viewer::LabelArray::RAM30:
            return window.RAM30Lv;
        case viewer::LabelArray::RAM42:
            return window.RAM42Lv;
        case viewer::LabelArray::ROM:
            break;
    }
    return window.ROMLv;
}

}  // namespace

Window3* Window3::ImplicitInstance() {
    return platform::AppContext::Instance()->Windows().Instance<Window3>();
}

Window3::Window3() {
    platform::AppContext::Instance()->InstallMenuBar(this);
    SetUp(QStringLiteral("Return"), 460, 450, false);
    // A floating window.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    CreateControls();
}

void Window3::CreateControls() {
    // The lists are sized with nulls first so the table can fill slots out of order.
    ROMLv = QList<QLabel*>(kRomCount, nullptr);
    RAM30Lv = QList<QLabel*>(kRam30Count, nullptr);
    RAM42Lv = QList<QLabel*>(kRam42Count, nullptr);

    QFont headingFont = platform::ControlFont();
    headingFont.setBold(true);
    headingFont.setItalic(true);
    headingFont.setUnderline(true);

    // Labels are made in table order, which also sets their tab order.
    for (const LabelRow& row : kLabels) {
        QLabel* label =
            platform::MakeLabel(Content(), row.name, {row.left, row.top, row.width, kLabelHeight}, row.text,
                                row.role == Role::Value ? Qt::AlignLeft : Qt::AlignRight);
        if (row.role == Role::Heading) label->setFont(headingFont);
        if (row.single) {
            this->*row.single = label;
        } else {
            (this->*row.array)[row.index] = label;
        }
    }

    ClearBtn =
        platform::MakeBevelButton(Content(), "ClearBtn", {266, 410, 60, 22}, QStringLiteral("Clear All"));
    // StrongFocus lets the bevel button take focus both by Tab and by click.
    ClearBtn->setFocusPolicy(Qt::StrongFocus);

    connect(ClearBtn, &QToolButton::clicked, this, &Window3::ClearBtn_Action);
}

// The labels are updated for every reply, whether or not it answers a read-back.
void Window3::DoSetData(qint32 flag, const QByteArray& packet, qint32 address, bool answersRequest) {
    for (const viewer::LabelText& field : viewer::DecodeReply(flag, packet, address)) {
        const QList<QLabel*>& labels = labelsOf(*this, field.array);
        // A field whose slot the lists do not have is skipped.
        if (field.index >= 0 && field.index < labels.size()) labels[field.index]->setText(field.text);
    }
    // Only a flag-9 reply that answers a request, with a servo queued, moves the read-back on. An
    // ID queued twice is removed once per such reply.
    if (flag != 9 || !answersRequest || mRequestAngle.isEmpty()) return;
    // The head is not matched against the replying servo: the reply answers the request in flight, which
    // may also have been made by hand for the servo the chain waits for.
    mRequestAngle.removeFirst();
    // The pose panel may send the next request from inside this call, so nothing of this window is used
    // after it.
    const std::optional<qint32> angle = viewer::ReadBackAngle(packet);
    // With no angle in the reply the pair is (0, 0), which Window8::DoReadAngle takes as out of
    // range: it sets no row but still asks the next servo.
    emit AngleRead(angle ? platform::ByteAt(packet, 3) : 0, angle.value_or(0));
}

void Window3::ClearReadBackQueue() { mRequestAngle.clear(); }

// IDs are appended as given, so the same ID may be queued twice.
void Window3::QueueReadBack(qint32 id) { mRequestAngle.append(id); }

// Reading the head leaves it queued; a flag-9 reply removes it.
std::optional<qint32> Window3::ReadBackHead() const {
    if (mRequestAngle.isEmpty()) return std::nullopt;
    return mRequestAngle.first();
}

// Only value labels are cleared; captions and headings keep their text.
void Window3::ClearBtn_Action() {
    for (QLabel* label : std::as_const(RAM30Lv)) label->clear();
    for (QLabel* label : std::as_const(RAM42Lv)) label->clear();
    for (QLabel* label : std::as_const(ROMLv)) label->clear();
}
