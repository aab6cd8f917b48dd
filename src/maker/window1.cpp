/*
 * Builds the Packet Maker window and connects its controls to the maker functions. Typing in a
 * packet field, or choosing a command row, only restarts pkTimer. When the timer fires,
 * pkTimer_Action composes from the six field texts as they stand, shows the Sum and the C-array
 * text, and passes the hex text to a Packet Controller that is already open. The command popup is
 * built holding whole table rows, and CmdPM_Open later turns these into labels.
 */
#include "maker/window1.hpp"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "controller/window2.hpp"
#include "maker/command_table.hpp"
#include "maker/composer.hpp"
#include "maker/converter.hpp"
#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "platform/text.hpp"

namespace {

// This is the shared AppContext instance: the window registry, the menu bar and the flags that
// tell which windows are open.
platform::AppContext& context() { return *platform::AppContext::Instance(); }

// This window was drawn with a text one point larger than the program's other windows; only its help
// texts and the "Update" button keep the common size.
template <class W>
W* largeText(W* control) {
    control->setFont(platform::ControlFont(12));
    return control;
}

QLineEdit* makeField(QWidget* window, const char* name, QRect place, const char* text) {
    return largeText(platform::MakeTextField(window, name, place, QString::fromUtf8(text)));
}

// Shown, not edited: read-only and without a frame, so it reads like a label.
QLineEdit* makeDisplay(QWidget* window, const char* name, QRect place, const char* text) {
    QLineEdit* field = makeField(window, name, place, text);
    field->setReadOnly(true);
    field->setFrame(false);
    return field;
}

QLabel* makeCaption(QWidget* window, const char* name, QRect place, const char* text) {
    return largeText(platform::MakeLabel(window, name, place, text, Qt::AlignRight));
}

// These are whole row texts, not labels, because CmdPM_Open later reads each item as a row and
// cuts it to its label.
QStringList commandRows() {
    QStringList rows;
    for (int row = 0; row < maker::kCommandRowCount; ++row) rows.append(maker::CommandRowText(row));
    return rows;
}

}  // namespace

Window1* Window1::ImplicitInstance() { return context().Windows().Instance<Window1>(); }

Window1::Window1() {
    Layout();
    CreateControls();
}

void Window1::Layout() {
    context().InstallMenuBar(this);
    SetUp(QStringLiteral("Packet Maker"), 600, 425, false);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window1::CreateControls() {
    _CreateControls0();
    _CreateControls1();
}

void Window1::_CreateControls0() {
    QWidget* window = Content();
    // A packet field: its first text is in place before its handler is connected, so building the window
    // composes nothing.
    const auto packetField = [&](const char* name, QRect place, const char* text,
                                 void (Window1::*handler)()) {
        QLineEdit* field = makeField(window, name, place, text);
        connect(field, &QLineEdit::textChanged, this, handler);
        return field;
    };

    TextField1 = makeField(window, "TextField1", {98, 13, 80, 22}, "");

    PushButton1 = largeText(platform::MakeButton(window, "PushButton1", {190, 13, 80, 20}, "Hex→"));
    connect(PushButton1, &QPushButton::clicked, this, &Window1::PushButton1_Action);

    TextField2 = makeField(window, "TextField2", {337, 13, 100, 22}, "");
    TextField3 = makeField(window, "TextField3", {337, 47, 100, 22}, "");
    TextField4 = makeField(window, "TextField4", {337, 81, 100, 22}, "");
    Label1 = makeCaption(window, "Label1", {275, 16, 52, 20}, "SInt32");
    Label2 = makeCaption(window, "Label2", {275, 50, 52, 20}, "SInt16");
    Label3 = makeCaption(window, "Label3", {275, 84, 52, 20}, "SInt8");

    pkID = makeField(window, "pkID", {97, 198, 494, 22}, "1");
    pkID->setPlaceholderText(QStringLiteral("1"));
    connect(pkID, &QLineEdit::textChanged, this, &Window1::pkID_TextChange);

    Label4 = makeCaption(window, "Label4", {12, 202, 80, 20}, "ID：");

    pkFlag = packetField("pkFlag", {97, 226, 65, 22}, "0", &Window1::pkFlag_TextChange);
    Label5 = makeCaption(window, "Label5", {12, 230, 80, 20}, "Flag：");
    // The header text is fixed. ComposePacket puts FA AF in front by itself and leaves it out of
    // the Sum, so this field is only for display.
    pkHeader = makeDisplay(window, "pkHeader", {97, 166, 65, 22}, "FAAF");
    Label6 = makeCaption(window, "Label6", {12, 170, 80, 20}, "Header：");
    Label7 = makeCaption(window, "Label7", {11, 264, 80, 20}, "Address：");

    pkLen = packetField("pkLen", {272, 260, 65, 22}, "1", &Window1::pkLen_TextChange);
    Label8 = makeCaption(window, "Label8", {187, 264, 80, 20}, "Length：");

    pkCount = packetField("pkCount", {438, 261, 65, 22}, "1", &Window1::pkCount_TextChange);
    Label9 = makeCaption(window, "Label9", {349, 264, 80, 20}, "Count：");

    pkData = packetField("pkData", {96, 292, 490, 22}, "0", &Window1::pkData_TextChange);
    Label10 = makeCaption(window, "Label10", {11, 295, 80, 20}, "Data：");
    // Shows the Sum as ComposePacket gives it, without a leading zero ("1"), while both packet
    // texts show the same byte as 01.
    pkSum = makeDisplay(window, "pkSum", {96, 327, 65, 22}, "0");
    Label11 = makeCaption(window, "Label11", {0, 331, 91, 20}, "CheckSum：");
    // pkPacket is an ordinary editable field, but each composition overwrites it.
    pkPacket = makeField(window, "pkPacket", {96, 363, 490, 22}, "0");
    Label12 = makeCaption(window, "Label12", {11, 366, 80, 20}, "Packet：");

    pkAddress = packetField("pkAddress", {96, 261, 65, 22}, "0", &Window1::pkAddress_TextChange);

    // Sets the pause after the last change. Each text change restarts this timer, and only its
    // timeout composes.
    pkTimer = MakeTimer("pkTimer", 500);
    connect(pkTimer, &QTimer::timeout, this, &Window1::pkTimer_Action);

    Label13 = makeCaption(window, "Label13", {17, 16, 80, 20}, "Dec：");

    // The whole command rows until CmdPM_Open shows their labels.
    CmdPM = largeText(platform::MakePopup(window, "CmdPM", {98, 133, 169, 20}, commandRows(), -1));
    connect(CmdPM, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no row is chosen, as the popup is opened that way, and applies
        // nothing.
        if (index >= 0) CmdPM_Change();
    });

    Separator1 = platform::MakeSeparator(window, "Separator1", {5, 116, 590, 4});
}

void Window1::_CreateControls1() {
    QWidget* window = Content();

    Label15 = platform::MakeMultiLineLabel(
        window, "Label15", {275, 161, 316, 35},
        {QStringLiteral("※入力は、半角、数値は16進数、１バイトごとスペース"),
         QStringLiteral("※ロングパケットの場合はID欄に番号をスペースを空けて羅列")},
        Qt::AlignRight);

    Label16 = makeCaption(window, "Label16", {12, 138, 80, 20}, "Command：");

    Separator2 = platform::MakeSeparator(window, "Separator2", {5, 395, 590, 4});

    const QStringList units = maker::UnitsHelpLines();
    Label18 =
        platform::MakeMultiLineLabel(window, "Label18", {17, 47, 246, 65}, units.first(4), Qt::AlignLeft);
    Label18->setToolTip(units.join(u'\n'));

    PushButton2 = platform::MakeButton(window, "PushButton2", {278, 133, 80, 20}, "Update");
    connect(PushButton2, &QPushButton::clicked, this, &Window1::PushButton2_Action);
}

// CmdPM_Open needs the popup to still hold the whole row texts that _CreateControls0 put in.
void Window1::RunOpenEvents() {
    CmdPM_Open();
    Event_Open();
}

void Window1::Event_Open() { context().PacketMakerOpen = true; }

void Window1::Event_Close() { context().PacketMakerOpen = false; }

void Window1::Event_EnableMenuItems() { FileClose()->setText(QStringLiteral("Close PacketMaker Window")); }

bool Window1::_FileClose_Action() {
    close();
    return true;
}

// Number converter

void Window1::PushButton1_Action() {
    // Example: "1000" fills E8 3 0 0, E8 3 and E8.
    const maker::ConvertedNumber number = maker::ConvertDecimal(TextField1->text());
    TextField2->setText(number.sint32);
    TextField3->setText(number.sint16);
    TextField4->setText(number.sint8);
}

// Packet composer

// Each arming starts the wait anew, so a burst of typing or a command that sets five fields gives one
// composition, from the texts as they stand at its end.
void Window1::ArmComposition() { pkTimer->start(); }

// Every packet field, pkID included, only arms the timer, so nothing is composed while the user
// types.
void Window1::pkID_TextChange() { ArmComposition(); }

void Window1::pkFlag_TextChange() { ArmComposition(); }

void Window1::pkLen_TextChange() { ArmComposition(); }

void Window1::pkCount_TextChange() { ArmComposition(); }

void Window1::pkData_TextChange() { ArmComposition(); }

void Window1::pkAddress_TextChange() { ArmComposition(); }

// With a fresh window's texts (ID 1, Flag 0, Address 0, Length 1, Count 1, Data 0), the Sum is 01
// XOR 01 XOR 01 = 01. pkSum then shows 1, and pkPacket shows {0xFA, 0xAF, 0x01, 0x00, 0x00, 0x01,
// 0x01, 0x00, 0x01};.
void Window1::pkTimer_Action() {
    const maker::ComposedPacket packet = maker::ComposePacket({.id = pkID->text(),
                                                               .flag = pkFlag->text(),
                                                               .address = pkAddress->text(),
                                                               .length = pkLen->text(),
                                                               .count = pkCount->text(),
                                                               .data = pkData->text()});
    pkSum->setText(packet.sum);
    pkPacket->setText(packet.arrayText);
    // The Packet Controller is updated only while the context marks it open. This window's own
    // fields are written either way.
    if (!context().PacketControllerOpen) return;
    // Found, never created: composing must not open a Packet Controller the user has closed.
    if (Window2* controller = context().Windows().Existing<Window2>()) {
        // The hex form, for example FA AF 01 00 00 01 01 00 01, replaces that window's free-packet
        // text.
        controller->SetFreePacketText(packet.hexText);
    }
}

// Command table

void Window1::CmdPM_Open() {
    QStringList rows;
    // The items are still whole rows at this point, so they are read out before the popup is
    // cleared.
    for (int i = 0; i < CmdPM->count(); ++i) rows.append(CmdPM->itemText(i));
    // Filling the emptied popup would choose its first row and apply it: the window opens with no
    // command chosen and nothing to compose.
    const QSignalBlocker quiet(CmdPM);
    CmdPM->clear();
    for (const QString& row : std::as_const(rows)) {
        // A separator keeps its row number, so the popup's rows stay the table's rows.
        if (row == u"-") {
            CmdPM->insertSeparator(CmdPM->count());
        } else {
            // Only the label is shown. When a row is applied, its text is taken again from the
            // table by its index.
            CmdPM->addItem(platform::NthField(row, u",", 1));
        }
    }
    CmdPM->setCurrentIndex(-1);
}

void Window1::UpdateCmd() {
    const int row = CmdPM->currentIndex();
    if (row < 0) return;
    // A separator row, or an index beyond the table, gives no fields, so nothing is set.
    const std::optional<maker::CommandFields> fields = maker::UpdateCmd(row, pkID->text());
    if (!fields) return;
    // Each setText that changes a field restarts pkTimer through that field's handler, so the five
    // fields give one composition. pkID is read here but never written.
    pkFlag->setText(fields->flag);
    pkAddress->setText(fields->address);
    pkLen->setText(fields->length);
    pkCount->setText(fields->count);
    pkData->setText(fields->data);
}

void Window1::CmdPM_Change() {
    // Arming here as well recomposes even when applying the row changed no field text.
    UpdateCmd();
    ArmComposition();
}

// Update applies the chosen row again. After the IDs were edited, this rebuilds the fields from
// the row, not from the last result.
void Window1::PushButton2_Action() { CmdPM_Change(); }
