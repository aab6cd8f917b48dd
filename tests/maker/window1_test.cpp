// The Packet Maker window as a user meets it: its controls and their first texts, the keyboard order, one
// composition after a pause in the edits, the Packet Controller's free-packet field that follows only while
// that window is open, the command popup, the number converter, and a composed packet sent to a servo.

#include "maker/window1.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "controller/window2.hpp"
#include "maker/command_table.hpp"
#include "maker/print.hpp"
#include "platform/app_context.hpp"
#include "support/bus_test.hpp"

namespace {

using testsupport::AppTest;
using testsupport::BringToFront;
using testsupport::WaitFor;

// What the Packet Controller's free-packet field shows before any composition reaches it; the
// tests compare against it to show that nothing was written there.
const QString kControllerInitialPacket = QStringLiteral("FA AF 01 00 1E 02 01 C2 01 DF");

// What a control shows as its text, whatever its kind.
QString shownText(const QWidget* control) {
    if (auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(control)) return button->text();
    if (auto* popup = qobject_cast<const QComboBox*>(control)) return popup->currentText();
    // Any other kind, such as the separators, shows no text, which the place table writes as an
    // empty string.
    return QString();
}

// The packet fields a command sets.
struct Fields {
    // Only the five fields a command sets; pkID is left out because choosing a command keeps it as
    // typed.
    QString flag, address, length, count, data;
    // The defaulted comparison lets one EXPECT_EQ compare all five texts at once.
    bool operator==(const Fields&) const = default;
};

// A failing comparison then shows named fields instead of raw bytes.
void PrintTo(const Fields& f, std::ostream* out) {
    PrintTo(maker::CommandFields{f.flag, f.address, f.length, f.count, f.data}, out);
}

class Window1Test : public AppTest {
protected:
    // Every access goes through ImplicitInstance; after a close and the deferred deletions it
    // hands back a new window with its first texts.
    Window1* maker() { return Window1::ImplicitInstance(); }

    // Replaces the text as the user would: select all, then type (or delete).
    static void type(QLineEdit* field, const QString& text) {
        // Selecting first makes the keystrokes replace the whole text, so the field sends its
        // change signals as it would for real typing.
        field->selectAll();
        if (text.isEmpty()) {
            // Backspace on the full selection empties the field; keyClicks with an empty string
            // would send nothing and leave the old text.
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
        // Inside a void helper a failed ASSERT returns only from the helper; the failure is
        // recorded, but the calling test carries on.
        ASSERT_EQ(field->text(), text);
    }

    static void choose(Window1* w, int row) {
        // From no row, so that choosing the row already chosen is a change too.
        w->CmdPM->setCurrentIndex(-1);
        w->CmdPM->setCurrentIndex(row);
    }

    // Read in the order Fields declares, so a Fields literal in a test lists Flag, Address,
    // Length, Count, Data.
    static Fields fields(const Window1* w) {
        return {w->pkFlag->text(), w->pkAddress->text(), w->pkLen->text(), w->pkCount->text(),
                w->pkData->text()};
    }
};

// One row of the layout table: the object name, the rectangle, the first shown text and the font's
// pixel size.
struct Place {
    const char* name;
    QRect rect;
    const char* text;
    int textSize;  // 0: shows no text
};

// The count of direct children must match the table, so a control that is added or removed fails
// before any place is compared.
TEST_F(Window1Test, EveryControlStandsAtItsPlaceWithItsFirstText) {
    const QString rules = QStringLiteral(
        "※入力は、半角、数値は16進数、１バイトごとスペース\n※ロングパケットの場合はID欄に番号をスペースを空け"
        "て羅列");
    const QString units = QStringLiteral(
        "角度(0.1)\t例34.5度=>345\n移動時間(10ms)\t0から0x3FFFF\nトルク(%)\t0から100%(0x64) 初期値=0x64\n"
        "無信号時トルク\t脱力0, 維持1, ブレーキ2");
    // Place holds plain char pointers, so the two help texts are kept alive as UTF-8 arrays and
    // turned back with fromUtf8 when compared.
    const QByteArray rulesUtf8 = rules.toUtf8();
    const QByteArray unitsUtf8 = units.toUtf8();
    const Place places[] = {
        {"TextField1", {98, 13, 80, 22}, "", 12},
        {"PushButton1", {190, 13, 80, 20}, "Hex→", 12},
        {"TextField2", {337, 13, 100, 22}, "", 12},
        {"TextField3", {337, 47, 100, 22}, "", 12},
        {"TextField4", {337, 81, 100, 22}, "", 12},
        {"Label1", {275, 16, 52, 20}, "SInt32", 12},
        {"Label2", {275, 50, 52, 20}, "SInt16", 12},
        {"Label3", {275, 84, 52, 20}, "SInt8", 12},
        {"pkID", {97, 198, 494, 22}, "1", 12},
        {"Label4", {12, 202, 80, 20}, "ID：", 12},
        {"pkFlag", {97, 226, 65, 22}, "0", 12},
        {"Label5", {12, 230, 80, 20}, "Flag：", 12},
        {"pkHeader", {97, 166, 65, 22}, "FAAF", 12},
        {"Label6", {12, 170, 80, 20}, "Header：", 12},
        {"Label7", {11, 264, 80, 20}, "Address：", 12},
        {"pkLen", {272, 260, 65, 22}, "1", 12},
        {"Label8", {187, 264, 80, 20}, "Length：", 12},
        {"pkCount", {438, 261, 65, 22}, "1", 12},
        {"Label9", {349, 264, 80, 20}, "Count：", 12},
        {"pkData", {96, 292, 490, 22}, "0", 12},
        {"Label10", {11, 295, 80, 20}, "Data：", 12},
        {"pkSum", {96, 327, 65, 22}, "0", 12},
        {"Label11", {0, 331, 91, 20}, "CheckSum：", 12},
        {"pkPacket", {96, 363, 490, 22}, "0", 12},
        {"Label12", {11, 366, 80, 20}, "Packet：", 12},
        {"pkAddress", {96, 261, 65, 22}, "0", 12},
        {"Label13", {17, 16, 80, 20}, "Dec：", 12},
        {"CmdPM", {98, 133, 169, 20}, "", 12},
        {"Separator1", {5, 116, 590, 4}, "", 0},
        {"Label15", {275, 161, 316, 35}, rulesUtf8.constData(), 11},
        {"Label16", {12, 138, 80, 20}, "Command：", 12},
        {"Separator2", {5, 395, 590, 4}, "", 0},
        {"Label18", {17, 47, 246, 65}, unitsUtf8.constData(), 11},
        {"PushButton2", {278, 133, 80, 20}, "Update", 11},
    };
    Window1* w = maker();
    ASSERT_EQ(w->Content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), std::size(places));
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        auto* control = w->Content()->findChild<QWidget*>(QString::fromLatin1(place.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(testsupport::ContentRect(w, control), place.rect);
        EXPECT_EQ(shownText(control), QString::fromUtf8(place.text));
        if (place.textSize > 0) {
            // Only rows with a size above zero check the font; the separators' zero means they
            // show no text.
            EXPECT_EQ(control->font().pixelSize(), place.textSize);
        }
        EXPECT_TRUE(control->isVisible() && control->isEnabled());
    }
    EXPECT_EQ(w->windowTitle(), "Packet Maker");
    EXPECT_EQ(w->Content()->size(), QSize(600, 425));
}

TEST_F(Window1Test, OpensWithNothingComposedNothingArmedAndNoCommandChosen) {
    Window2* controller = Window2::ImplicitInstance();
    Window1* w = maker();
    // Asking for the instance alone marks the Packet Maker as open in the application state.
    EXPECT_TRUE(app->PacketMakerOpen);

    // A precise single-shot 500 ms timer that starts idle: one composition, half a second after
    // the last edit.
    EXPECT_EQ(w->pkTimer->interval(), 500);
    EXPECT_TRUE(w->pkTimer->isSingleShot());
    EXPECT_EQ(w->pkTimer->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(w->pkTimer->isActive());
    // Opening the maker composes nothing, so the controller still shows its own first packet.
    EXPECT_EQ(controller->PacketEF->text(), kControllerInitialPacket);
    EXPECT_EQ(w->CmdPM->currentIndex(), -1);

    // Shown, not edited: the header and the checksum; every other field takes typing.
    for (QLineEdit* field : w->Content()->findChildren<QLineEdit*>()) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Only pkHeader and pkSum are display-only: read-only and frameless. Every other line edit
        // has a frame, and only pkID shows a placeholder, 1.
        const bool display = field == w->pkHeader || field == w->pkSum;
        EXPECT_EQ(field->isReadOnly(), display);
        EXPECT_EQ(field->hasFrame(), !display);
        EXPECT_EQ(field->placeholderText(), field == w->pkID ? "1" : "");
    }

    // The help texts: lines as lines, and the whole units list behind the four that fit.
    EXPECT_FALSE(w->Label15->text().contains(u'\r'));
    // The tooltip has twelve lines; the label shows the first four joined by newlines, the same
    // text as in the layout table.
    const QStringList tip = w->Label18->toolTip().split(u'\n');
    ASSERT_EQ(tip.size(), 12);
    EXPECT_EQ(tip.first(4).join(u'\n'), w->Label18->text());
    EXPECT_EQ(tip[7], QStringLiteral("パンチ(0.01%)\t0から100%(0x2710) 初期値=0x514(13%)"));
    EXPECT_EQ(tip[10], QStringLiteral("付加電流(mA)"));
}

TEST_F(Window1Test, TheKeyboardVisitsTheControlsInTheOrderTheyWereMade) {
    Window1* w = maker();
    // Tab moves focus only in an active window, so the test stops if the window cannot be brought
    // to the front.
    ASSERT_TRUE(BringToFront(w));
    const QList<QWidget*> order = {w->TextField1, w->PushButton1, w->TextField2, w->TextField3,
                                   w->TextField4, w->pkID,        w->pkFlag,     w->pkHeader,
                                   w->pkLen,      w->pkCount,     w->pkData,     w->pkSum,
                                   w->pkPacket,   w->pkAddress,   w->CmdPM,      w->PushButton2};
    // The sixteen entries include the read-only pkHeader and pkSum. The sixteenth Tab wraps back
    // to TextField1 through i % order.size().
    order.front()->setFocus();
    // Round the whole chain, back to the first.
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), order[i % order.size()]) << i;
    }
}

TEST_F(Window1Test, SeveralEditsGiveOneCompositionAfterTheLastFromTheFinalTexts) {
    Window2* controller = Window2::ImplicitInstance();
    Window1* w = maker();
    // Each timeout is one composition, since the timer is single-shot.
    QSignalSpy compositions(w->pkTimer, &QTimer::timeout);

    // Address 1E on top of the first fields: ID 1, Flag 0, Length 1, Count 1, Data 0.
    type(w->pkAddress, "1E");
    ASSERT_TRUE(w->pkTimer->isActive());
    // Half the wait gone, another edit starts it anew. Time passing wakes no wait: a timer marks the moment.
    bool halfGone = false;
    // Fires when about 240 ms of pkTimer's 500 are left; WaitFor also checks that less than 250 ms
    // remain, in case the two timers drift apart.
    QTimer::singleShot(w->pkTimer->remainingTime() - 240, Qt::PreciseTimer, [&] { halfGone = true; });
    ASSERT_TRUE(WaitFor([&] { return halfGone && w->pkTimer->remainingTime() < 250; }));
    type(w->pkLen, "2");
    // Above 250 again means the edit restarted the wait instead of letting it count down.
    EXPECT_GT(w->pkTimer->remainingTime(), 250);
    type(w->pkData, "84 3");
    // Until the wait runs out nothing is composed: no timeout, Sum still 0, controller unchanged.
    EXPECT_EQ(compositions.count(), 0);
    EXPECT_EQ(w->pkSum->text(), "0");
    EXPECT_EQ(controller->PacketEF->text(), kControllerInitialPacket);

    ASSERT_TRUE(WaitFor([&] { return compositions.count() == 1; }));
    // Data 84 3 becomes 84 03, and the Sum is 01^00^1E^02^01^84^03: 01, 1F, 1D, 1C, 98, 9B.
    EXPECT_EQ(w->pkSum->text(), "9B");
    EXPECT_EQ(w->pkPacket->text(), "{0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0x84, 0x03, 0x9B};");
    EXPECT_EQ(controller->PacketEF->text(), "FA AF 01 00 1E 02 01 84 03 9B");
    // Off until the next edit: no second composition can follow.
    EXPECT_FALSE(w->pkTimer->isActive());
}

TEST_F(Window1Test, EachPacketFieldArmsTheCompositionAndNoOtherFieldDoes) {
    Window1* w = maker();
    for (QLineEdit* field : {w->pkID, w->pkFlag, w->pkAddress, w->pkLen, w->pkCount, w->pkData}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Stopping first shows that this field's edit, and not an earlier one, started the timer.
        w->pkTimer->stop();
        type(field, "7");
        EXPECT_TRUE(w->pkTimer->isActive());
    }
    // The converter fields, the packet display and the Hex button must all leave the stopped timer
    // idle.
    w->pkTimer->stop();
    for (QLineEdit* field : {w->TextField1, w->TextField2, w->TextField3, w->TextField4, w->pkPacket}) {
        type(field, "7");
    }
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    EXPECT_FALSE(w->pkTimer->isActive());
}

TEST_F(Window1Test, TheFreePacketFieldFollowsOnlyWhileThePacketControllerIsOpen) {
    Window1* w = maker();
    Window2* controller = Window2::ImplicitInstance();
    type(w->pkData, "5");
    // Calling pkTimer_Action directly composes at once, without the 500 ms wait.
    w->pkTimer_Action();
    // With the first fields and Data 5: 01^00^00^01^01^05 gives 04.
    EXPECT_EQ(w->pkSum->text(), "4");
    EXPECT_EQ(w->pkPacket->text(), "{0xFA, 0xAF, 0x01, 0x00, 0x00, 0x01, 0x01, 0x05, 0x04};");
    EXPECT_EQ(controller->PacketEF->text(), "FA AF 01 00 00 01 01 05 04");

    // With the controller closed, composing must neither write to it nor create a new one.
    controller->close();
    ASSERT_FALSE(app->PacketControllerOpen);
    type(w->pkData, "6");
    w->pkTimer_Action();
    // Data 6: 01^00^00^01^01^06 gives 07.
    EXPECT_EQ(w->pkSum->text(), "7");
    EXPECT_EQ(app->Windows().Find(Window2::kClassName), nullptr) << "composing opened the controller";
    EXPECT_FALSE(app->PacketControllerOpen);

    // A controller opened later shows its own packet until the next composition.
    controller = Window2::ImplicitInstance();
    EXPECT_EQ(controller->PacketEF->text(), kControllerInitialPacket);
    type(w->pkID, "1 2");
    w->pkTimer_Action();
    EXPECT_EQ(controller->PacketEF->text(), "FA AF 00 00 00 01 01 06 06");
}

// IDs typed into pkID, the popup row to choose, the fields that row should set, and the hex text
// the controller should then show.
struct CommandCase {
    QString ids;
    int row;
    Fields fields;
    QString hexText;
};

TEST_F(Window1Test, AChosenCommandFillsTheFieldsForTheGivenIds) {
    // With two IDs, row 33 gives an ID byte of 00, so the Sum is 00^40^FF^00^00 = BF. With ten
    // IDs, row 3 gives Count 0A and one pair per ID. The ten 01s cancel out and the IDs 1 to A XOR
    // to 0B, so 24^02^0A^0B is still 27.
    const QList<CommandCase> cases = {
        {"1", 0, {"0", "1E", "2", "1", "0 0"}, "FA AF 01 00 1E 02 01 00 00 1C"},
        {"1 2", 3, {"0", "24", "2", "2", "1 1 2 1"}, "FA AF 00 00 24 02 02 01 01 02 01 27"},
        {"1 2", 33, {"40", "FF", "0", "0", ""}, "FA AF 00 40 FF 00 00 BF"},
        {"1 2 3 4 5 6 7 8 9 A",
         3,
         {"0", "24", "2", "A", "1 1 2 1 3 1 4 1 5 1 6 1 7 1 8 1 9 1 A 1"},
         "FA AF 00 00 24 02 0A 01 01 02 01 03 01 04 01 05 01 06 01 07 01 08 01 09 01 0A 01 27"},
    };
    Window2* controller = Window2::ImplicitInstance();
    Window1* w = maker();
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.hexText.toStdString());
        type(w->pkID, c.ids);
        // Typing the IDs started the timer; stopping it shows that choosing the row starts it
        // again.
        w->pkTimer->stop();
        choose(w, c.row);
        EXPECT_EQ(w->CmdPM->currentText(), maker::CommandLabel(c.row));
        EXPECT_EQ(fields(w), c.fields);
        EXPECT_EQ(w->pkID->text(), c.ids);
        EXPECT_TRUE(w->pkTimer->isActive());
        w->pkTimer_Action();
        EXPECT_EQ(controller->PacketEF->text(), c.hexText);
    }
}

TEST_F(Window1Test, SeparatorRowsCannotBeChosenAndChangeNoField) {
    Window1* w = maker();
    ASSERT_EQ(w->CmdPM->count(), maker::kCommandRowCount);
    const auto* rows = qobject_cast<QStandardItemModel*>(w->CmdPM->model());
    ASSERT_NE(rows, nullptr);
    for (int row = 0; row < maker::kCommandRowCount; ++row) {
        SCOPED_TRACE(row);
        // Rows 6, 19, 30, 32, 36 and 38 are separators: disabled and unselectable, so their labels
        // are not checked against CommandLabel.
        const bool separator = QList<int>{6, 19, 30, 32, 36, 38}.contains(row);
        EXPECT_EQ(rows->item(row)->isEnabled(), !separator);
        EXPECT_EQ(rows->item(row)->isSelectable(), !separator);
        if (!separator) {
            EXPECT_EQ(w->CmdPM->itemText(row), maker::CommandLabel(row));
        }
    }

    type(w->pkID, "1 2");
    choose(w, 3);
    const Fields chosen = fields(w);
    for (int separator : {6, 19, 30, 32, 36, 38}) {
        // Setting a separator index directly, past its disabled flag, must still leave the fields
        // as row 3 set them.
        w->CmdPM->setCurrentIndex(separator);
        EXPECT_EQ(fields(w), chosen) << separator;
    }
}

TEST_F(Window1Test, UpdateAppliesTheChosenRowAfreshForTheIdsAsTheyNowAre) {
    Window1* w = maker();

    // No row chosen: the fields stay, but the composition still runs on them.
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    EXPECT_EQ(fields(w), (Fields{"0", "0", "1", "1", "0"}));
    EXPECT_TRUE(w->pkTimer->isActive());

    type(w->pkID, "1 2");
    choose(w, 3);
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    // A second click gives the same fields: Update rebuilds them from the row instead of adding to
    // them.
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    EXPECT_EQ(fields(w), (Fields{"0", "24", "2", "2", "1 1 2 1"}));

    type(w->pkID, "1 2 3");
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    // Three IDs: Count 3 and one ID and value pair each.
    EXPECT_EQ(fields(w), (Fields{"0", "24", "2", "3", "1 1 2 1 3 1"}));

    type(w->pkID, "5");
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    // One ID gives a short packet: Length 1, Count 1, and only the value 1 as data.
    EXPECT_EQ(fields(w), (Fields{"0", "24", "1", "1", "1"}));
}

TEST_F(Window1Test, HexButtonShowsTheNumberAsLittleEndianBytes) {
    const struct {
        QString decimal;
        maker::ConvertedNumber bytes;
    } cases[] = {
        {"1000", {"E8 3 0 0", "E8 3", "E8"}},
        {"-129", {"7F FF FF FF", "7F FF", "7F"}},
        {"", {"0 0 0 0", "0 0", "0"}},
    };
    Window1* w = maker();
    for (const auto& c : cases) {
        type(w->TextField1, c.decimal);
        // Each click converts whatever TextField1 holds now; an empty text gives zeros in all
        // three fields.
        QTest::mouseClick(w->PushButton1, Qt::LeftButton);
        EXPECT_EQ(
            (maker::ConvertedNumber{w->TextField2->text(), w->TextField3->text(), w->TextField4->text()}),
            c.bytes)
            << c.decimal.toStdString();
    }
}

TEST_F(Window1Test, ClosingDropsThePendingCompositionAndReopeningStartsAfresh) {
    Window1* w = maker();
    type(w->pkID, "1 2");
    choose(w, 5);
    // QPointer shows whether the timer still exists after the close and whether it was stopped.
    QPointer<QTimer> timer = w->pkTimer;
    ASSERT_TRUE(timer->isActive());

    // Returns true once the close has gone ahead, clearing the open flag and stopping the pending
    // composition.
    EXPECT_TRUE(w->_FileClose_Action());
    EXPECT_FALSE(app->PacketMakerOpen);
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isActive());
    // Runs the deferred deletions now, so the closed window is gone before maker() is asked for
    // the window again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Window1* again = maker();
    EXPECT_EQ(again->pkID->text(), "1");
    EXPECT_EQ(fields(again), (Fields{"0", "0", "1", "1", "0"}));
    EXPECT_EQ(again->CmdPM->currentIndex(), -1);
    EXPECT_FALSE(again->pkTimer->isActive());
}

class Window1BusTest : public testsupport::BusAppTest {
protected:
    // Servos 1 and 2 on the line.
    void SetUp() override {
        BusAppTest::SetUp();
        // Servos 1 and 2 on the bus; the packets below address them by these IDs.
        bus->AddServo(1);
        bus->AddServo(2);
    }
};

TEST_F(Window1BusTest, AComposedPacketSentFromTheControllerReachesTheServosAsShown) {
    Window1* w = Window1::ImplicitInstance();

    // Torque on for both servos, as one long packet.
    w->pkID->setText(QStringLiteral("1 2"));
    // setText and setCurrentIndex skip typing, and the test waits out the real 500 ms composition
    // instead of calling pkTimer_Action.
    w->CmdPM->setCurrentIndex(3);
    ASSERT_TRUE(
        WaitFor([&] { return controller->PacketEF->text() == "FA AF 00 00 24 02 02 01 01 02 01 27"; }));
    // Clicking ShortPB08 puts the controller's shown packet on the bus; the wait ends once one
    // packet has arrived.
    QTest::mouseClick(controller->ShortPB08, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(1));

    // A goal position of 900 (0x384) for servo 1, typed into the data.
    w->pkID->setText(QStringLiteral("1"));
    w->CmdPM->setCurrentIndex(0);
    w->pkData->setText(QStringLiteral("84 3"));
    ASSERT_TRUE(WaitFor([&] { return controller->PacketEF->text() == "FA AF 01 00 1E 02 01 84 03 9B"; }));
    QTest::mouseClick(controller->ShortPB08, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(2));

    const QList<QByteArray> sent = bus->Packets();
    EXPECT_EQ(sent[0].toHex(' ').toUpper(), "FA AF 00 00 24 02 02 01 01 02 01 27");
    EXPECT_EQ(sent[1].toHex(' ').toUpper(), "FA AF 01 00 1E 02 01 84 03 9B");
    // Address 24 reads 1 in both servos. The word at 1E is 900 (0x384), taken from the
    // little-endian data 84 03, and is set in servo 1 only, because the second packet names ID 1.
    EXPECT_EQ(bus->Servo(1)->at(0x24), 1);
    EXPECT_EQ(bus->Servo(2)->at(0x24), 1);
    EXPECT_EQ(bus->Servo(1)->word(0x1E), 900);
    EXPECT_EQ(bus->Servo(2)->word(0x1E), 0);
}

}  // namespace
