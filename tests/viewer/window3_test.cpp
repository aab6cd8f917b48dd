// The Return window as a user meets it: its initial values, Clear All, decoded replies in the right labels,
// the pose read-back queue it drives, and a fresh window after closing.

#include "viewer/window3.hpp"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "controller/window2.hpp"
#include "pose/window8.hpp"
#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"
#include "viewer/memory_map.hpp"

namespace {

using testsupport::AppTest;
using testsupport::CloseAndDelete;
using viewer::LabelArray;

// One value label's expected text, addressed the same way the decoder addresses labels: an array
// and an index into it. The text is UTF-8 and is converted to QString only when compared.
struct ValueText {
    LabelArray array;
    int index;
    const char* text;
};

// All 26 value labels (16 ROM, 4 RAM30, 6 RAM42) with the text a new window shows. expectValues
// and expectAllValuesEmpty walk only this list, so a label left out here is never checked.
const std::vector<ValueText> kInitialTexts = {
    {LabelArray::ROM, 0, "RS???"},  {LabelArray::ROM, 1, "ver ?"},       {LabelArray::ROM, 2, "ID ?"},
    {LabelArray::ROM, 3, "?"},      {LabelArray::ROM, 4, "? bps"},       {LabelArray::ROM, 5, "? ms"},
    {LabelArray::ROM, 6, "?"},      {LabelArray::ROM, 7, "?"},           {LabelArray::ROM, 8, "? C"},
    {LabelArray::ROM, 9, "?"},      {LabelArray::ROM, 10, "?ms"},        {LabelArray::ROM, 11, "?"},
    {LabelArray::ROM, 12, "?"},     {LabelArray::ROM, 13, "?"},          {LabelArray::ROM, 14, "?"},
    {LabelArray::ROM, 15, "?"},     {LabelArray::RAM30, 0, "?"},         {LabelArray::RAM30, 1, "? ms"},
    {LabelArray::RAM30, 2, "? %"},  {LabelArray::RAM30, 3, "?"},         {LabelArray::RAM42, 0, "?"},
    {LabelArray::RAM42, 1, "? ms"}, {LabelArray::RAM42, 2, "? deg/sec"}, {LabelArray::RAM42, 3, "? mA"},
    {LabelArray::RAM42, 4, "? C"},  {LabelArray::RAM42, 5, "? mV"},
};

using testsupport::ReplyPacket;

// ROM 0-29: model 0x0301, firmware 5, ID 7, forward, 115200 bps, 100 µs, limits 150 and -150, 80 C,
// torque in silence 0, warm up 2.5 s, margins 0.2, slopes 8, punch 13 %.
const QByteArray kRom =
    QByteArray::fromHex("01 03 05 00 07 00 07 00 DC05 24FA 0000 5000 000000000000 00 FA 02 02 08 08 1405");
// RAM 42-59: -1.5 deg, 50 ms, 20 deg/sec, 150 mA, 35 C, 7.45 V, then the unshown rest.
const QByteArray kRam42 = QByteArray::fromHex("F1FF 0500 1400 9600 2300 E902 000000000000");
// RAM 30-59: goal 90 deg, 300 ms, max torque 100 %, torque on, unshown 37-41, then RAM 42-59.
const QByteArray kRam30 = QByteArray::fromHex("8403 1E00 00 64 01 0000000000") + kRam42;

// What kRom decodes to. Words are little-endian and angles are in tenths: DC05 is 0x05DC = 1500
// and shows as "150", 24FA is 0xFA24 = -1500 and shows as "-150", and 1405 is 0x0514 = 1300 and
// shows as "13%".
const std::vector<ValueText> kRomTexts = {
    {LabelArray::ROM, 0, "31"},      {LabelArray::ROM, 1, "5"},         {LabelArray::ROM, 2, "7"},
    {LabelArray::ROM, 3, "Forward"}, {LabelArray::ROM, 4, "115200bps"}, {LabelArray::ROM, 5, "100µs"},
    {LabelArray::ROM, 6, "150"},     {LabelArray::ROM, 7, "-150"},      {LabelArray::ROM, 8, "80C"},
    {LabelArray::ROM, 9, "0"},       {LabelArray::ROM, 10, "2.5sec"},   {LabelArray::ROM, 11, "0.2deg"},
    {LabelArray::ROM, 12, "0.2deg"}, {LabelArray::ROM, 13, "8deg"},     {LabelArray::ROM, 14, "8deg"},
    {LabelArray::ROM, 15, "13%"},
};
// 8403 is 900 and shows as "90deg"; 1E00 is 30 and shows as "300ms", ten times the raw value.
const std::vector<ValueText> kRam30Texts = {
    {LabelArray::RAM30, 0, "90deg"},
    {LabelArray::RAM30, 1, "300ms"},
    {LabelArray::RAM30, 2, "100%"},
    {LabelArray::RAM30, 3, "ON"},
};
// F1FF is -15 in two's complement and shows as "-1.5deg"; E902 is 745 and shows as "7.45V".
const std::vector<ValueText> kRam42Texts = {
    {LabelArray::RAM42, 0, "-1.5deg"}, {LabelArray::RAM42, 1, "50ms"}, {LabelArray::RAM42, 2, "20deg/sec"},
    {LabelArray::RAM42, 3, "150mA"},   {LabelArray::RAM42, 4, "35C"},  {LabelArray::RAM42, 5, "7.45V"},
};

// `a` is taken by value, so the copy is extended and returned and the caller's vector stays as it
// was.
std::vector<ValueText> concat(std::vector<ValueText> a, const std::vector<ValueText>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// QList::value gives nullptr for an index out of range, so a missing label becomes a null pointer
// instead of an out-of-bounds read.
QLabel* valueLabel(Window3* window, LabelArray array, int index) {
    switch (array) {
        case LabelArray::ROM:
            return window->ROMLv.value(index);
        case LabelArray::RAM30:
            return window->RAM30Lv.value(index);
        case LabelArray::RAM42:
            return window->RAM42Lv.value(index);
    }
    // Reached only by a LabelArray value outside the three named arrays.
    return nullptr;
}

// Used only in failure messages; any array other than ROM and RAM30 is named RAM42Lv.
QString arrayName(LabelArray array) {
    return array == LabelArray::ROM ? "ROMLv" : array == LabelArray::RAM30 ? "RAM30Lv" : "RAM42Lv";
}

class ReturnWindowTest : public AppTest {
protected:
    // A window counts as open while the application's window registry finds it by class name.
    bool isOpen(const char* className) { return app->Windows().Find(className) != nullptr; }

    // Every value label holds its initial text except those named in `changed`.
    void expectValues(Window3* window, const std::vector<ValueText>& changed) {
        // For each initial label, the last matching entry in `changed` sets the expected text. An
        // entry in `changed` that names no initial label is never checked.
        for (const ValueText& initial : kInitialTexts) {
            QString expected = QString::fromUtf8(initial.text);
            for (const ValueText& c : changed) {
                if (c.array == initial.array && c.index == initial.index)
                    expected = QString::fromUtf8(c.text);
            }
            QLabel* label = valueLabel(window, initial.array, initial.index);
            // ASSERT_NE returns only from this helper: a missing label ends the check of the
            // remaining labels, but the test itself goes on.
            ASSERT_NE(label, nullptr) << arrayName(initial.array).toStdString() << " " << initial.index;
            EXPECT_EQ(label->text().toStdString(), expected.toStdString())
                << arrayName(initial.array).toStdString() << " " << initial.index;
        }
    }

    // Dereferences without a null check, so every label in kInitialTexts must exist.
    void expectAllValuesEmpty(Window3* window) {
        for (const ValueText& v : kInitialTexts) {
            EXPECT_EQ(valueLabel(window, v.array, v.index)->text().toStdString(), "")
                << arrayName(v.array).toStdString() << " " << v.index;
        }
    }

    // Captions and headings: every label that is not a value label.
    QStringList captionTexts(Window3* window) {
        QStringList texts;
        // Keeps the QLabel children of the content that are in none of the three value lists, in
        // findChildren order. Comparing two calls therefore catches any changed caption text.
        for (QLabel* label : window->Content()->findChildren<QLabel*>()) {
            if (!window->ROMLv.contains(label) && !window->RAM30Lv.contains(label) &&
                !window->RAM42Lv.contains(label)) {
                texts.append(label->text());
            }
        }
        return texts;
    }
};

// Equal minimum and maximum sizes mean the content cannot be resized.
TEST_F(ReturnWindowTest, NewWindowIsAFixedFloatingWindowWithInitialValuesAndEmptyQueue) {
    Window3* window = Window3::ImplicitInstance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Return");
    EXPECT_EQ(window->Content()->size(), QSize(460, 450));
    EXPECT_EQ(window->Content()->minimumSize(), window->Content()->maximumSize());
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->ClearBtn->text(), "Clear All");
    expectValues(window, {});
    // A new window starts with no pose read-back queued.
    EXPECT_TRUE(window->mRequestAngle.isEmpty());
}

TEST_F(ReturnWindowTest, ClearAllEmptiesEveryValueAndLeavesCaptionsAndQueueAlone) {
    Window3* window = Window3::ImplicitInstance();
    // The queue is seeded so the test can show that Clear All leaves it alone.
    window->mRequestAngle = {3, 5};
    const QStringList captions = captionTexts(window);
    // 30 captions pin which labels count as captions; the later comparisons rely on this split.
    ASSERT_EQ(captions.size(), 30);

    // On a new window the initial texts go too.
    QTest::mouseClick(window->ClearBtn, Qt::LeftButton);
    expectAllValuesEmpty(window);
    EXPECT_EQ(captionTexts(window), captions);
    EXPECT_EQ(window->mRequestAngle, QList<qint32>({3, 5}));

    // Fills every value label first, so the second Clear All has decoded texts to empty, not
    // initial ones.
    window->DoSetData(3, ReplyPacket(1, 3, 0, kRom), 0, true);
    window->DoSetData(5, ReplyPacket(1, 5, 30, kRam30), 30, true);
    QTest::mouseClick(window->ClearBtn, Qt::LeftButton);
    expectAllValuesEmpty(window);
    EXPECT_EQ(captionTexts(window), captions);
    EXPECT_EQ(window->mRequestAngle, QList<qint32>({3, 5}));
}

// One decode: the request's flag and address, the reply packet, and the labels expected to change.
// Every other label keeps its initial text.
struct DecodeCase {
    const char* name;
    qint32 flag;
    QByteArray packet;
    qint32 address;
    std::vector<ValueText> changed;
};

// The cut-short cases pick how many data bytes come back. left(12) covers addresses 30 to 41, and
// left(4) covers 30 to 33, which is just Goal Position and Goal Time.
TEST_F(ReturnWindowTest, RepliesChangeOnlyTheLabelsOfTheirBlock) {
    const std::vector<DecodeCase> cases = {
        {"ROM 0-29", 3, ReplyPacket(1, 3, 0, kRom), 0, kRomTexts},
        {"RAM 30-59", 5, ReplyPacket(1, 5, 30, kRam30), 30, concat(kRam30Texts, kRam42Texts)},
        {"RAM 42-59", 9, ReplyPacket(1, 9, 42, kRam42), 42, kRam42Texts},
        {"RAM 30-41", 11, ReplyPacket(1, 11, 30, kRam30.left(12)), 30, kRam30Texts},
        {"one field by address",
         0,
         ReplyPacket(1, 0, 30, kRam30.left(2)),
         30,
         {{LabelArray::RAM30, 0, "90deg"}}},
        {"reply without its data", 5, ReplyPacket(1, 5, 30, {}), 30, {}},
        {"reply cut after Goal Time",
         5,
         ReplyPacket(1, 5, 30, kRam30.left(4)),
         30,
         {{LabelArray::RAM30, 0, "90deg"}, {LabelArray::RAM30, 1, "300ms"}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from initial texts, because the window of the previous case was deleted
        // at its end.
        Window3* window = Window3::ImplicitInstance();
        window->DoSetData(c.flag, c.packet, c.address, true);
        expectValues(window, c.changed);
        // With an empty queue a flag-9 reply is only shown: no pose panel, no further request.
        EXPECT_FALSE(isOpen(Window8::kClassName));
        EXPECT_FALSE(isOpen(Window2::kClassName));
        // Deletes the window rather than only closing it, so the next ImplicitInstance builds a
        // new one.
        CloseAndDelete(window);
    }
}

// The queue holds servo IDs whose position is still to be read back; flag-9 replies consume it
// from the front.
TEST_F(ReturnWindowTest, EachPositionReplyTakesOneQueuedServoAndAsksForTheNext) {
    Window3* window = Window3::ImplicitInstance();
    window->mRequestAngle = {3, 5};

    // A reply to another block leaves the read-back alone, and so does a position reply that answers no
    // pending request, though it is shown.
    window->DoSetData(5, ReplyPacket(3, 5, 30, kRam30), 30, true);
    // The last argument false marks a reply that answers no pending request: it is decoded and
    // shown, but the queue is not touched.
    window->DoSetData(9, ReplyPacket(3, 9, 42, kRam42), 42, false);
    EXPECT_EQ(window->mRequestAngle, QList<qint32>({3, 5}));
    EXPECT_FALSE(isOpen(Window8::kClassName));
    expectValues(window, concat(kRam30Texts, kRam42Texts));

    // Servo 7 answers although 3 was asked: the head goes all the same, and servo 5 is asked next.
    window->DoSetData(9, ReplyPacket(7, 9, 42, kRam42), 42, true);
    EXPECT_EQ(window->mRequestAngle, QList<qint32>({5}));
    auto* pose = qobject_cast<Window8*>(app->Windows().Find(Window8::kClassName));
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->isVisible());
    auto* controller = qobject_cast<Window2*>(app->Windows().Find(Window2::kClassName));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->mSid, 5);
    expectValues(window, concat(kRam30Texts, kRam42Texts));

    // The last queued servo answers: nothing is left to ask for.
    controller->mSid = 99;
    window->DoSetData(9, ReplyPacket(5, 9, 42, kRam42), 42, true);
    EXPECT_TRUE(window->mRequestAngle.isEmpty());
    EXPECT_EQ(controller->mSid, 99);

    // A late reply finds the queue empty and is only shown.
    window->DoSetData(9, ReplyPacket(5, 9, 42, kRam42), 42, true);
    EXPECT_TRUE(window->mRequestAngle.isEmpty());
    EXPECT_EQ(controller->mSid, 99);
    // Later replies reuse the pose window opened by the first one instead of opening another.
    EXPECT_EQ(app->Windows().Find(Window8::kClassName), pose);
}

// A single data byte cannot hold the two-byte position, so no label changes; the queue still moves
// on to servo 5.
TEST_F(ReturnWindowTest, PositionReplyWithoutItsPositionStillMovesTheReadBackOn) {
    Window3* window = Window3::ImplicitInstance();
    window->mRequestAngle = {3, 5};
    window->DoSetData(9, ReplyPacket(3, 9, 42, kRam42.left(1)), 42, true);
    EXPECT_EQ(window->mRequestAngle, QList<qint32>({5}));
    EXPECT_TRUE(isOpen(Window8::kClassName));
    auto* controller = qobject_cast<Window2*>(app->Windows().Find(Window2::kClassName));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->mSid, 5);
    expectValues(window, {});
}

TEST_F(ReturnWindowTest, ClosingDiscardsValuesAndQueue) {
    // QPointer becomes null when the object is deleted, which proves the window was destroyed and
    // not merely hidden.
    QPointer<Window3> first = Window3::ImplicitInstance();
    first->mRequestAngle = {3, 5};
    first->DoSetData(5, ReplyPacket(1, 5, 30, kRam30), 30, true);
    CloseAndDelete(first);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(isOpen(Window3::kClassName));

    Window3* second = Window3::ImplicitInstance();
    expectValues(second, {});
    EXPECT_TRUE(second->mRequestAngle.isEmpty());
}

TEST_F(ReturnWindowTest, ReplyToAClosedWindowOpensANewOneThatShowsIt) {
    Window3* first = Window3::ImplicitInstance();
    first->mRequestAngle = {3, 5};
    CloseAndDelete(first);

    // GetReturn delivers a reply to the Return window and opens a new one when none is open.
    app->GetReturn(9, ReplyPacket(3, 9, 42, kRam42), 42, true);
    auto* window = qobject_cast<Window3*>(app->Windows().Find(Window3::kClassName));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    expectValues(window, kRam42Texts);
    // The queue went with the old window, so nothing is handed to the pose panel.
    EXPECT_FALSE(isOpen(Window8::kClassName));

    // A flag-5 reply writes RAM30 and RAM42 labels alike, into the window the first reply opened.
    app->GetReturn(5, ReplyPacket(3, 5, 30, kRam30), 30, true);
    expectValues(window, concat(kRam30Texts, kRam42Texts));
}

}  // namespace
