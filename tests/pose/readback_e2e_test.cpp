// The pose panel end to end over the virtual servo bus: "Apply" moves the servos, and the position
// read-back chain, in which each flag-9 reply takes one servo off the Return window's queue, sets its row
// and asks the next queued servo, until the queue is empty; a panel whose close asks about unsaved text
// asks no servo until the user goes back.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controller/packet.hpp"
#include "controller/window2.hpp"
#include "motion/window9.hpp"
#include "pose/window8.hpp"
#include "support/bus_test.hpp"
#include "viewer/memory_map.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::WaitFor;

class ReadBackTest : public testsupport::BusAppTest {
protected:
    void SetUp() override {
        BusAppTest::SetUp();
        // Present position id x 10 degrees.
        for (quint8 id : {1, 2, 3}) setPosition(id, static_cast<qint16>(id * 100));
        bus->ClearLog();
    }

    static QByteArray request(quint8 id) {
        QByteArray packet = QByteArray::fromHex("FAAF00090000010000");
        packet[2] = static_cast<char>(id);
        packet[7] = static_cast<char>(id ^ 0x09 ^ 0x01);
        packet.chop(1);
        return packet;
    }

    QList<qint32>& queue() { return Window3::ImplicitInstance()->mRequestAngle; }

    // Present position in tenths of a degree, as the servo reports it.
    void setPosition(quint8 id, qint16 tenths) {
        testsupport::VirtualServo* servo = bus->Servo(id);
        if (!servo) servo = &bus->AddServo(id);
        servo->setMemory(42, QByteArray(reinterpret_cast<const char*>(&tenths), 2));
    }

    QList<int> sliders(const Window8* pose) {
        QList<int> values;
        for (const QSlider* slider : pose->ServoSL) values.append(slider->value());
        return values;
    }

    // Presses "Read Pose" and waits until the queue is empty and no request is pending.
    bool readPose(Window8* pose) {
        QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
        return WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; });
    }
};

TEST_F(ReadBackTest, ChainAsksTheQueuedServosInOrderAndEmptiesTheQueue) {
    queue() = {3, 1, 2};
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_EQ(bus->Packets(), QList<QByteArray>({request(3), request(1), request(2)}));
    // The last step leaves the controller pointed at the last servo asked.
    EXPECT_EQ(controller->ServoIdCB->currentText(), QStringLiteral("2"));
    EXPECT_EQ(controller->RequestPM->currentIndex(), 3);
    EXPECT_EQ(controller->mSid, 2);
    EXPECT_NE(app->Windows().Find(Window8::kClassName), nullptr);
}

TEST_F(ReadBackTest, SilentServoLeavesTheChainWaitingWithItsIdAtTheHead) {
    bus->SetSilent(true);
    queue() = {2, 3};
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(bus->WaitForPackets(1));
    ASSERT_TRUE(drainLine());
    EXPECT_EQ(queue(), QList<qint32>({2, 3}));
    EXPECT_EQ(controller->mRequest, 9);
    EXPECT_EQ(bus->Packets().size(), 1);
}

TEST_F(ReadBackTest, ClosingTheReturnWindowMidChainDropsTheQueue) {
    bus->DelayReplies(50);
    queue() = {1, 2, 3};
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(bus->WaitForPackets(1));
    Window3::ImplicitInstance()->close();
    // The reply to the first request lands in a new Return window whose queue is empty: the chain ends.
    ASSERT_TRUE(WaitFor([&] { return controller->mRequest == 0; }));
    ASSERT_TRUE(drainLine());
    EXPECT_EQ(bus->Packets().size(), 1);
    EXPECT_TRUE(queue().isEmpty());
}

// What was received before the next servo is asked answers nothing that is still asked: a stray reply
// behind the one that moved the chain on is dropped with the flush, not taken for the next answer.
TEST_F(ReadBackTest, RepliesReceivedWithTheOneThatMovesTheChainOnAreDropped) {
    auto replyOf = [&](quint8 id) {
        return testsupport::ReplyPacket(id, 0x00, 42, bus->Servo(id)->memory().mid(42, 18));
    };
    const qint16 temperature = 77;
    bus->Servo(2)->setMemory(50, QByteArray(reinterpret_cast<const char*>(&temperature), 2));
    queue() = {1, 2};
    bus->SetSilent(true);
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(bus->WaitForPackets(1));
    bus->SetSilent(false);
    bus->Send(replyOf(1) + replyOf(3));

    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_EQ(bus->Packets(), QList<QByteArray>({request(1), request(2)}));
    QStringList shown;
    for (QLabel* label : Window3::ImplicitInstance()->RAM42Lv) shown.append(label->text());
    QStringList expected;
    for (const viewer::LabelText& t : viewer::DecodeReply(9, replyOf(2), 42)) expected.append(t.text);
    EXPECT_EQ(shown, expected);
}

TEST_F(ReadBackTest, ApplyPutsTheMoveOnTheLineAndTheServosTakeTheGoal) {
    Window8* pose = Window8::ImplicitInstance();
    for (const auto& [row, value] : {std::pair(0, 160), std::pair(2, 140)}) {
        pose->ServoCB[row]->setChecked(true);
        pose->ServoSL[row]->setValue(value);
    }
    pose->ServoSL[1]->setValue(200);
    pose->mvtEF->setText("500");
    const qint16 untouched = bus->Servo(2)->word(0x1E);
    QTest::mouseClick(pose->ApplyPB, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(1));
    EXPECT_EQ(bus->Servo(1)->word(0x1E), 100);
    EXPECT_EQ(bus->Servo(1)->word(0x20), 50);
    EXPECT_EQ(bus->Servo(3)->word(0x1E), -100);
    EXPECT_EQ(bus->Servo(3)->word(0x20), 50);
    EXPECT_EQ(bus->Servo(2)->word(0x1E), untouched);
    EXPECT_EQ(controller->mRequest, 0) << "a move asks for no reply";
}

TEST_F(ReadBackTest, ReadPoseAsksTheTickedServosOneAfterAnotherAndSetsTheirRows) {
    // Each reply 20 ms late: a request that waits for the answer before it comes that much after the last.
    constexpr int kReplyDelayMs = 20;
    bus->DelayReplies(kReplyDelayMs);
    struct Round {
        const char* what;
        qint16 tenths3, tenths7, tenths20;
        int slider3, slider7, slider20;
    };
    const Round rounds[] = {
        {"-0.5 deg is -1, 151 deg is out of range, 150.9 deg is 150", -5, 1510, 1509, 149, 123, 300},
        {"-150 deg is the bottom, -150.1 deg out of range, 0 the centre", -1500, -1501, 0, 0, 123, 150},
    };
    Window8* pose = Window8::ImplicitInstance();
    for (int row : {2, 6, 19}) pose->ServoCB[row]->setChecked(true);
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        for (QSlider* slider : pose->ServoSL) slider->setValue(123);
        setPosition(3, r.tenths3);
        setPosition(7, r.tenths7);
        setPosition(20, r.tenths20);
        bus->ClearLog();
        ASSERT_TRUE(readPose(pose));

        EXPECT_EQ(bus->Packets(), QList<QByteArray>({request(3), request(7), request(20)}));
        const QList<testsupport::VirtualServoBus::Packet> log = bus->Log();
        for (qsizetype i = 1; i < log.size(); ++i) {
            EXPECT_GE(log[i].msecs - log[i - 1].msecs, kReplyDelayMs) << "request " << i;
        }
        QList<int> expected(Window8::kRows, 123);
        expected[2] = r.slider3;
        expected[6] = r.slider7;
        expected[19] = r.slider20;
        EXPECT_EQ(sliders(pose), expected);
        EXPECT_EQ(pose->ServoLV[2]->text(), QString::number(r.slider3 - 150));
        EXPECT_EQ(pose->ServoLV[19]->text(), QString::number(r.slider20 - 150));
        EXPECT_EQ(app->Windows().Find(Window8::kClassName), pose);
        EXPECT_EQ(controller->ServoIdCB->currentText(), "20");
    }
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(ReadBackTest, ASilentServoStallsTheChainUntilItsAnswerComes) {
    setPosition(3, 300);
    setPosition(20, -300);
    Window8* pose = Window8::ImplicitInstance();
    for (int row : {2, 6, 19}) pose->ServoCB[row]->setChecked(true);
    QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return bus->Packets().size() == 2 && queue().size() == 2; }));
    EXPECT_EQ(queue(), QList<qint32>({7, 20}));
    EXPECT_EQ(controller->mRequest, 9);
    EXPECT_EQ(pose->ServoSL[2]->value(), 180);
    EXPECT_EQ(pose->ServoSL[19]->value(), 150);
    EXPECT_EQ(packetsUpToProbe(), QList<QByteArray>({request(3), request(7)})) << "the chain went past 7";
    EXPECT_TRUE(dialogs->messages.isEmpty());

    // The servo turns up: the Packet Controller's "Request", left on it, resumes the chain.
    bus->ClearLog();
    setPosition(7, 50);
    QTest::mouseClick(controller->ShortPB07, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_EQ(bus->Packets(), QList<QByteArray>({request(7), request(20)}));
    EXPECT_EQ(pose->ServoSL[6]->value(), 155);
    EXPECT_EQ(pose->ServoSL[19]->value(), 120);
}

TEST_F(ReadBackTest, APanelClosedMidChainComesBackWithTheNextAnswer) {
    QPointer<Window8> first = Window8::ImplicitInstance();
    for (int row : {0, 1, 2, 9}) first->ServoCB[row]->setChecked(true);
    first->ServoSL[9]->setValue(250);
    first->AutoApply->setChecked(true);
    first->mvtEF->setText("40");
    setPosition(10, 900);
    QTest::mouseClick(first->ReadAnglePB, Qt::LeftButton);
    // Closed before the first answer can be read: no event has been handled since the request.
    first->close();
    EXPECT_FALSE(app->PoseMotionOpen);

    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_TRUE(first.isNull());
    auto* again = static_cast<Window8*>(app->Windows().Find(Window8::kClassName));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(app->PoseMotionOpen);
    EXPECT_EQ(bus->Packets(), QList<QByteArray>({request(1), request(2), request(3), request(10)}));
    // The rows the replies set; the rest, the ticks, "Auto" and the move time as in any new panel.
    QList<int> expected(Window8::kRows, 150);
    expected[0] = 160;
    expected[1] = 170;
    expected[2] = 180;
    expected[9] = 240;
    EXPECT_EQ(sliders(again), expected);
    for (const QCheckBox* box : again->ServoCB) EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(again->AutoApply->isChecked());
    EXPECT_EQ(again->mvtEF->text(), "300");
    EXPECT_FALSE(again->Timer1->isActive());
}

// "Read Pose" pressed again while a reply of the first run is on its way, as on a slow line: the late
// reply, in a scan of its own, answers nothing the new run asks for but its own servo, and every ticked
// row ends at its servo's position. Every servo answers each request once; the rows are reset before each
// press, so that only the second run can set them.
TEST_F(ReadBackTest, ReadPosePressedAgainMidChainEndsWithEveryRowRight) {
    Window8* pose = Window8::ImplicitInstance();
    for (int row : {0, 1, 2}) pose->ServoCB[row]->setChecked(true);
    auto resetRows = [&] {
        for (QSlider* slider : pose->ServoSL) slider->setValue(150);
    };
    for (int onItsWay : {1, 2}) {
        SCOPED_TRACE(onItsWay == 1 ? "pressed while the first servo's reply is on its way"
                                   : "pressed while the second servo's reply is on its way");
        for (quint8 id : {1, 2, 3}) setPosition(id, static_cast<qint16>(100 * id + 10 * onItsWay));
        bus->ClearLog();
        bus->HoldReplies(true);
        resetRows();
        QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
        ASSERT_TRUE(bus->WaitForPackets(1));
        for (int answered = 1; answered < onItsWay; ++answered) {
            ASSERT_TRUE(bus->ReleaseHeldReply());
            ASSERT_TRUE(bus->WaitForPackets(answered + 1));
        }

        resetRows();
        QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
        ASSERT_TRUE(bus->WaitForPackets(onItsWay + 1));
        // The late reply first, then each servo's answer to each request in turn, every one in a scan of
        // its own.
        while (!queue().isEmpty() || controller->mRequest != 0) {
            ASSERT_TRUE(WaitFor([&] { return bus->ReleaseHeldReply(); }));
            ASSERT_TRUE(drainLine());
        }
        bus->HoldReplies(false);
        ASSERT_TRUE(drainLine());
        QList<int> expected(Window8::kRows, 150);
        for (int row : {0, 1, 2}) expected[row] = 150 + 10 * (row + 1) + onItsWay;
        EXPECT_EQ(sliders(pose), expected);
    }
}

// A chain waits on a servo that does not answer; a ROM block asked of another servo as a free packet is
// shown as ROM and leaves the chain as it was.
TEST_F(ReadBackTest, AFreeRequestDuringAStalledChainLeavesTheChainAlone) {
    Window8* pose = Window8::ImplicitInstance();
    for (int row : {2, 4}) pose->ServoCB[row]->setChecked(true);
    QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return bus->Packets().size() == 2 && queue() == QList<qint32>{5}; }));
    EXPECT_EQ(pose->ServoSL[2]->value(), 180);

    controller->ServoIdCB->setEditText("3");
    controller->PacketEF->setText("FA AF 03 03 00 00 01 00");
    QTest::mouseClick(controller->ShortPB08, Qt::LeftButton);
    Window3* returns = Window3::ImplicitInstance();
    ASSERT_TRUE(WaitFor([&] { return returns->ROMLv[2]->text() == "3"; }));
    ASSERT_TRUE(drainLine());
    EXPECT_EQ(queue(), QList<qint32>{5});
    EXPECT_EQ(controller->mRequest, 9);
    EXPECT_EQ(pose->ServoSL[2]->value(), 180);
    EXPECT_EQ(pose->ServoSL[4]->value(), 150);

    // Servo 5 turns up and is asked by hand: its answer resumes the chain, which ends there.
    setPosition(5, -200);
    controller->ServoIdCB->setEditText("5");
    controller->RequestPM->setCurrentIndex(3);
    QTest::mouseClick(controller->ShortPB07, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_EQ(pose->ServoSL[4]->value(), 130);
}

// The pose panel closed while its read-back runs, with unsaved text in the motion editor: the question
// about it runs an event loop inside the close, and the reply that arrives meanwhile sets its row but asks
// no further servo while the question is up. Going back lets the read-back go on to its end; a close that
// goes through leaves the rest of the queue waiting, as for a servo that does not answer.
TEST_F(ReadBackTest, AReadBackWaitsOnTheCloseQuestionAndGoesOnWhenTheUserGoesBack) {
    // Each close of the pair, and Quit, asks about the motion editor's text with the panel's timers held.
    const struct {
        const char* what;
        std::function<void(App*, Window8*, Window9*)> close;
        platform::SaveChoice choice;
    } cases[] = {
        {"the panel's close box, gone back", [](App*, Window8* pose, Window9*) { pose->close(); },
         platform::SaveChoice::Cancel},
        {"the panel's close box, the text discarded", [](App*, Window8* pose, Window9*) { pose->close(); },
         platform::SaveChoice::Discard},
        {"the editor's close box, gone back", [](App*, Window8*, Window9* editor) { editor->close(); },
         platform::SaveChoice::Cancel},
        {"the editor's close box, the text discarded",
         [](App*, Window8*, Window9* editor) { editor->close(); }, platform::SaveChoice::Discard},
        {"File > Quit, gone back", [](App* app, Window8*, Window9*) { app->_FileQuit_Action(); },
         platform::SaveChoice::Cancel},
    };
    setPosition(3, 300);
    setPosition(7, 600);
    setPosition(20, -300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool goesBack = c.choice == platform::SaveChoice::Cancel;
        QPointer<Window8> pose = Window8::ImplicitInstance();
        QPointer<Window9> editor = Window9::ImplicitInstance();
        for (int row : {2, 6, 19}) pose->ServoCB[row]->setChecked(true);
        for (QSlider* slider : pose->ServoSL) slider->setValue(150);
        pose->AutoApply->setChecked(true);
        editor->mEF->setPlainText("TorqueON(x)");
        bus->ClearLog();
        bus->HoldReplies(true);

        bool replyTaken = false;
        bool panelInFront = false;
        QList<QByteArray> sentWhileAsked;
        dialogs->saveChoices = {c.choice};
        dialogs->whileShown = [&] {
            ASSERT_TRUE(pose && pose->TimersHeld());
            ASSERT_TRUE(bus->ReleaseHeldReply());
            // The row is set, and the request for the next servo has come due and is held.
            replyTaken =
                WaitFor([&] { return pose->ServoSL[2]->value() == 180 && !pose->ReadBackTimer->isActive(); });
            panelInFront = QApplication::activeWindow() == pose;
            sentWhileAsked = packetsUpToProbe();
            bus->ClearLog();
        };
        QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
        ASSERT_TRUE(bus->WaitForPackets(1));
        // The user turns to the motion editor, then closes: the question stands in front.
        ASSERT_TRUE(testsupport::BringToFront(editor));
        c.close(app.get(), pose, editor);
        dialogs->whileShown = nullptr;
        bus->HoldReplies(false);

        EXPECT_EQ(dialogs->asked.size(), 1);
        dialogs->asked.clear();
        EXPECT_TRUE(replyTaken);
        EXPECT_FALSE(panelInFront) << "the reply brought the panel in front of the question";
        EXPECT_EQ(sentWhileAsked, QList<QByteArray>({request(3)})) << "asked on while the question was up";
        if (goesBack) {
            ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
            ASSERT_TRUE(drainLine());
            EXPECT_EQ(bus->Packets(), QList<QByteArray>({request(7), request(20)}));
            QList<int> expected(Window8::kRows, 150);
            expected[2] = 180;
            expected[6] = 210;
            expected[19] = 120;
            EXPECT_EQ(sliders(pose), expected);
            EXPECT_FALSE(pose->Timer1->isActive()) << "a read angle armed the automatic apply";
            EXPECT_EQ(app->Windows().Find(Window8::kClassName), pose);
            editor->mEF->clear();
            pose->close();
            ASSERT_TRUE(WaitFor([&] { return pose.isNull() && editor.isNull(); }));
        } else {
            ASSERT_TRUE(WaitFor([&] { return pose.isNull() && editor.isNull(); }));
            EXPECT_EQ(app->Windows().Find(Window8::kClassName), nullptr);
            EXPECT_EQ(app->Windows().Find(Window9::kClassName), nullptr);
            EXPECT_EQ(packetsUpToProbe(), QList<QByteArray>()) << "a request went out after the close";
            EXPECT_EQ(queue(), QList<qint32>({7, 20}));
        }
    }
}

// With "Auto" ticked, the angles the read-back puts on ticked rows arm no automatic apply: "Read Pose"
// moves no servo, neither one read already nor one still to be read. The user's own change still arms it.
TEST_F(ReadBackTest, ReadPoseWithAutoApplyMovesNoServo) {
    Window8* pose = Window8::ImplicitInstance();
    QList<QByteArray> requests;
    QList<int> expected;
    QList<qint16> goals;
    for (quint8 id = 1; id <= Window8::kRows; ++id) {
        setPosition(id, static_cast<qint16>(50 * id - 600));
        pose->ServoCB[id - 1]->setChecked(true);
        requests.append(request(id));
        expected.append(150 + 5 * id - 60);
        goals.append(bus->Servo(id)->word(0x1E));
    }
    pose->AutoApply->setChecked(true);
    bus->ClearLog();

    ASSERT_TRUE(readPose(pose));
    EXPECT_EQ(sliders(pose), expected);
    EXPECT_FALSE(pose->Timer1->isActive());
    EXPECT_EQ(packetsUpToProbe(), requests) << "a move went out during the read-back";
    for (quint8 id = 1; id <= Window8::kRows; ++id) EXPECT_EQ(bus->Servo(id)->word(0x1E), goals[id - 1]);

    pose->ServoSL[0]->setValue(100);
    EXPECT_TRUE(pose->Timer1->isActive());
}

TEST_F(ReadBackTest, ReadPoseWithNoRowTickedSendsNothingAndOpensTheReturnWindow) {
    for (bool returnOpen : {false, true}) {
        SCOPED_TRACE(returnOpen ? "a chain running" : "no Return window");
        bus->ClearLog();
        if (returnOpen) queue() = {2, 3};
        ASSERT_EQ(app->Windows().Find(Window3::kClassName) != nullptr, returnOpen);
        Window8* pose = Window8::ImplicitInstance();
        QTest::mouseClick(pose->ReadAnglePB, Qt::LeftButton);
        ASSERT_NE(app->Windows().Find(Window3::kClassName), nullptr);
        EXPECT_TRUE(queue().isEmpty());
        EXPECT_EQ(packetsUpToProbe(), QList<QByteArray>());
        EXPECT_EQ(controller->mRequest, 0);
    }
}

}  // namespace
