// Framing of replies in the received bytes, driven the way the packet controller drives it: append what
// arrives, scan once, hand over the replies and remove the consumed bytes.

#include "controller/reception.hpp"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "controller/packet.hpp"
#include "support/virtual_servo_bus.hpp"
#include "support/worst_buffers.hpp"

namespace {

using controller::kMaxReplyFrame;
using controller::ScanReplies;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A flag-5 reply; the flag byte plays no part in the framing.
QByteArray reply(quint8 id, quint8 address, const QByteArray& data, quint8 count = 1) {
    return testsupport::ReplyPacket(id, 0x05, address, data, count);
}

QByteArray corrupted(QByteArray packet) {
    packet[packet.size() - 1] = static_cast<char>(packet[packet.size() - 1] ^ 0x40);
    return packet;
}

// The header of a frame of Length x Count data bytes.
QByteArray header(int length, int count) {
    return hex("FDDF01050A") + QByteArray(1, static_cast<char>(length)) +
           QByteArray(1, static_cast<char>(count));
}

QList<QByteArray> bytewise(const QByteArray& bytes) {
    QList<QByteArray> chunks;
    for (char c : bytes) chunks.append(QByteArray(1, c));
    return chunks;
}

const QByteArray kA = reply(1, 0x2A, hex("84 03 1E 00 00 00"));
const QByteArray kB = reply(2, 0x1E, hex("F1 FF"));
const QByteArray kEmpty = hex("FDDF0000000000 00");  // the smallest reply: no data, Sum 00
// Its Count says 00, but it carries its one block of Length bytes.
const QByteArray kCountZero = reply(1, 0x2A, hex("84 03 1E 00 00 00"), 0);
// RAM 30 to 59 of a servo whose memory 37 to 44 holds a whole, good empty reply.
const QByteArray kInnerFrame = reply(1, 0x1E, hex("84 03 2C 01 00 64 01") + kEmpty + QByteArray(15, '\x11'));

struct Received {
    QByteArray buffer;
    QList<QByteArray> replies;
    bool waiting = false;

    void scan(bool settled = false) {
        const controller::ReplyScan scan = ScanReplies(buffer, settled);
        ASSERT_GE(scan.consumed, 0);
        ASSERT_LE(scan.consumed, buffer.size());
        // Each reply stands where the scan says, in order and apart, and is consumed with its bytes, so
        // none can be handed over twice.
        qsizetype end = 0;
        for (const controller::FramedReply& r : scan.replies) {
            ASSERT_GE(r.start, end);
            ASSERT_EQ(buffer.mid(r.start, r.bytes.size()), r.bytes);
            end = r.start + r.bytes.size();
            replies.append(r.bytes);
        }
        ASSERT_LE(end, scan.consumed);
        buffer.remove(0, scan.consumed);
        waiting = scan.waiting;
    }
    void receive(const QByteArray& chunk) {
        buffer.append(chunk);
        scan();
    }
};

TEST(ScanReplies, FramingCases) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> replies;
        QByteArray left;  // what stays received afterwards
    };
    const QByteArray absurdHeader = hex("FDDF01050AFFFF");  // announces 65025 data bytes
    const QByteArray withHeaderInData = reply(3, 0x2A, hex("FD DF 00 05 2A"));
    // Whole and with a good Sum, but longer than any reply, around a good reply.
    const QByteArray overlong =
        controller::WithCheckSum(header(0x0A, 0x1A) + kA + QByteArray(260 - kA.size() + 1, '\0'));
    const std::vector<Case> cases = {
        {"whole reply", {kA}, {kA}, {}},
        {"smallest reply", {kEmpty}, {kEmpty}, {}},
        {"split: first part waits", {kA.left(5)}, {}, kA.left(5)},
        {"split: header cut after FD", {kA.left(1)}, {}, kA.left(1)},
        {"split: only the Sum missing", {kA.chopped(1)}, {}, kA.chopped(1)},
        {"split in two", {kA.left(5), kA.mid(5)}, {kA}, {}},
        {"split byte by byte", bytewise(kA), {kA}, {}},
        {"noise before", {hex("00 FA AF 13 FD 00 DF") + kA}, {kA}, {}},
        {"noise and a half header before", {hex("11 FD DF 01") + kA}, {kA}, {}},
        {"corrupted reply then a good one", {corrupted(kA) + kB}, {kB}, {}},
        {"corrupted reply, the good one later", {corrupted(kA), kB}, {kB}, {}},
        {"two replies joined", {kA + kB}, {kA, kB}, {}},
        {"second reply arrives after the first was taken", {kA, kB}, {kA, kB}, {}},
        {"truncated reply stays", {kB + kA.left(9)}, {kB}, kA.left(9)},
        {"absurd Length then a good reply", {absurdHeader + kA}, {kA}, {}},
        {"absurd Length, good reply in a later chunk", {absurdHeader, hex("0102"), kA}, {kA}, {}},
        {"a frame longer than a reply is skipped even when whole", {overlong}, {kA}, {}},
        {"... and byte by byte", bytewise(overlong), {kA}, {}},
        {"good reply inside a whole frame with a bad Sum",
         {hex("FDDF0105000E01") + kB + hex("0000 0000 0000 00") + hex("55")},
         {kB},
         {}},
        {"Length lowered by corruption",
         {[&] {
             QByteArray bad = kA;
             bad[5] = '\x02';
             return bad + kB;
         }()},
         {kB},
         {}},
        {"reply whose data hold FD DF", {withHeaderInData}, {withHeaderInData}, {}},
        // The reply that starts first wins: a good frame in its data is part of it.
        {"a frame inside a longer reply is its data",
         {reply(4, 0x2A, kB + hex("00"))},
         {reply(4, 0x2A, kB + hex("00"))},
         {}},
        {"a whole good frame in the data", {kInnerFrame}, {kInnerFrame}, {}},
        {"... arriving in a chunk that ends with it",
         {kInnerFrame.left(22), kInnerFrame.mid(22)},
         {kInnerFrame},
         {}},
        {"... byte by byte", bytewise(kInnerFrame), {kInnerFrame}, {}},
        {"Count 00", {kCountZero}, {kCountZero}, {}},
        {"Count 00 in two chunks", {kCountZero.left(9), kCountZero.mid(9)}, {kCountZero}, {}},
        {"Count 00 behind a good reply", {kA + kCountZero}, {kA, kCountZero}, {}},
        {"Count 00 before a good reply", {kCountZero + kB}, {kCountZero, kB}, {}},
        {"Count 00 with zeros behind it", {kCountZero + hex("00 00 00")}, {kCountZero}, {}},
        {"Count 00 byte by byte", bytewise(kCountZero), {kCountZero}, {}},
        // Noise whose bytes pass the Sum test from its FD DF to the end is not a reply: its own Length
        // and Count say where its Sum stands.
        {"noise that passes the Sum over the whole", {hex("FD DF 00 00 00 00 00 55 55")}, {}, {}},
        {"noise ending in FD, a lone FD, then a reply",
         {hex("FD DF 00 00 00 00 00 FD"), hex("FD"), kA.mid(1)},
         {kA},
         {}},
        {"a lone trailing FD is kept", {hex("00 01 02 FD")}, {}, hex("FD")},
        {"a trailing FD after a reply is kept", {kA + hex("FD")}, {kA}, hex("FD")},
        {"garbage only", {hex("00 FD 00 DF DF FD 01 FA AF 7F")}, {}, {}},
        // Whole but failing: no byte more can change that.
        {"a whole frame with a bad Sum is dropped", {corrupted(kB)}, {}, {}},
        {"empty", {QByteArray()}, {}, {}},
    };
    for (const Case& c : cases) {
        Received received;
        for (const QByteArray& chunk : c.chunks) received.receive(chunk);
        EXPECT_EQ(received.replies, c.replies) << c.name;
        EXPECT_EQ(received.buffer, c.left) << c.name;
    }
}

TEST(ScanReplies, OneScan) {
    struct Case {
        QByteArray received;
        bool settled;
        qsizetype replies;
        qsizetype consumed;
        bool waiting;
    };
    const QByteArray noise(300, '\x11');
    QByteArray badFrames;  // 320 bytes of whole frames with bad Sums
    for (int i = 0; i < 40; ++i) badFrames += corrupted(kEmpty);
    const Case cases[] = {
        {kA, false, 1, kA.size(), false},
        {hex("0102") + kA + hex("FDDF"), false, 1, 2 + kA.size(), true},  // stops at the new header
        {kA + kB, false, 2, kA.size() + kB.size(), false},
        {hex("0102 FDDF01"), false, 0, 2, true},
        {hex("0102 FD"), false, 0, 2, false},
        {hex("0102 03"), false, 0, 3, false},
        // A frame that fails is decided at once; only a header that waits keeps bytes.
        {corrupted(kA) + kB.left(3), false, 0, kA.size(), true},
        {hex("FDDF01050AFFFF") + kB.left(4), false, 0, 7, true},
        {kCountZero, false, 1, kCountZero.size(), false},
        {corrupted(kB) + noise, false, 0, kB.size() + noise.size(), false},
        {noise + corrupted(kB), false, 0, noise.size() + kB.size(), false},
        {badFrames, false, 0, badFrames.size(), false},
        // A reply whose Sum is FD is not a lone FD waiting for its DF.
        {reply(1, 0x2A, hex("FD 00 FD 00 FD 29")), false, 1, 14, false},
        // A header the line will not finish waits no longer once it has settled.
        {hex("0102 FDDF01"), true, 0, 5, false},
        {header(0x20, 1) + kB, false, 0, 0, true},
        {header(0x20, 1) + kB, true, 1, 7 + kB.size(), false},
        // A reply may announce up to 255 data bytes; one byte more is taken for a corrupted header.
        {header(0xFF, 1) + kB, false, 0, 0, true},
        {header(0x10, 0x10) + kB, false, 1, 7 + kB.size(), false},
    };
    for (const Case& c : cases) {
        const controller::ReplyScan scan = ScanReplies(c.received, c.settled);
        const std::string name = c.received.toHex(' ').toStdString() + (c.settled ? " settled" : "");
        EXPECT_EQ(scan.replies.size(), c.replies) << name;
        EXPECT_EQ(scan.consumed, c.consumed) << name;
        EXPECT_EQ(scan.waiting, c.waiting) << name;
    }
}

// Only a settled line gives up an unfinished header: until then the reply behind it may be its data.
TEST(ScanReplies, AnUnfinishedHeaderHoldsLaterRepliesUntilTheLineSettles) {
    Received received;
    received.receive(header(0x20, 1));
    received.receive(kB);
    received.receive(QByteArray());
    EXPECT_TRUE(received.replies.isEmpty());
    EXPECT_TRUE(received.waiting);
    received.scan(true);
    EXPECT_EQ(received.replies, QList<QByteArray>{kB});
    EXPECT_FALSE(received.waiting);
    EXPECT_TRUE(received.buffer.isEmpty());
}

// Replies are taken in the order they start, each decided by its own bytes alone, so the chunks the bytes
// come in never change what is handed over; this holds for replies buried in noise, noise that holds
// reply headers, corrupted frames, frames inside replies and headers that are never completed.
TEST(ScanReplies, ChunkingDoesNotChangeTheReplies) {
    QRandomGenerator random(20240611);
    auto randomBytes = [&](int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i) bytes.append(static_cast<char>(random.bounded(256)));
        return bytes;
    };
    for (int round = 0; round < 300; ++round) {
        QByteArray stream;
        while (stream.size() < 400) {
            switch (random.bounded(9)) {
                case 0:
                    stream += reply(static_cast<quint8>(random.bounded(256)), 0x2A,
                                    randomBytes(random.bounded(20)));
                    break;
                case 1:
                    stream += corrupted(kB);
                    break;
                case 2:
                    stream += hex("FDDF0105");  // header cut short
                    break;
                case 3:
                    stream += hex("FD");
                    break;
                case 4:
                    stream += kInnerFrame;
                    break;
                case 5:
                    stream += kCountZero;
                    break;
                case 6:  // a header of noise, as a baud mismatch gives, announcing a short frame
                    stream += hex("FDDF") + randomBytes(3) + QByteArray(1, char(random.bounded(8))) +
                              QByteArray(1, char(random.bounded(3))) + randomBytes(random.bounded(4));
                    break;
                case 7:  // ... or one no reply can be
                    stream += hex("FDDF") + randomBytes(3) + hex("FF FF") + randomBytes(random.bounded(4));
                    break;
                default:
                    stream += randomBytes(random.bounded(6));
            }
        }
        Received whole;
        whole.receive(stream);
        Received chunked;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype size = random.bounded(1, 30);
            chunked.receive(stream.mid(at, size));
            at += size;
        }
        for (const QByteArray& r : whole.replies + chunked.replies) ASSERT_TRUE(controller::IsCheckSumOK(r));
        ASSERT_EQ(chunked.replies, whole.replies) << stream.toHex().toStdString();
        ASSERT_EQ(chunked.buffer, whole.buffer) << stream.toHex().toStdString();
        // Once the line falls quiet, both give up the same unfinished header.
        whole.scan(true);
        chunked.scan(true);
        ASSERT_EQ(chunked.replies, whole.replies) << stream.toHex().toStdString();
    }
}

// The received bytes are bounded to 64 KiB by the port; one scan takes every reply out of the worst
// buffers of that size (their timing is in bench/reply_bench.cpp).
TEST(ScanReplies, OneScanDrainsA64KiBWorstCase) {
    for (const testsupport::WorstBuffer& c : testsupport::WorstReceivedBuffers()) {
        Received received;
        received.receive(c.bytes);
        if (c.replies >= 0) {
            EXPECT_EQ(received.replies.size(), c.replies) << c.name;
        }
        EXPECT_LE(received.buffer.size(), kMaxReplyFrame) << c.name;
        const controller::ReplyScan again = ScanReplies(received.buffer);
        EXPECT_TRUE(again.replies.isEmpty()) << c.name;
        EXPECT_EQ(again.consumed, 0) << c.name;
    }
}

// Only the servo asked, with the block asked, answers a request; every other reply is shown by what its
// Address and Length hold.
TEST(RouteReply, TheAnswerIsTheAskedServosAskedBlock) {
    using controller::PendingRequest;
    using controller::ReplyRoute;
    auto block = [](quint8 id, quint8 address, int length, quint8 count = 1) {
        return testsupport::ReplyPacket(id, 0x00, address, QByteArray(length, '\0'), count);
    };
    struct Case {
        const char* name;
        PendingRequest pending;
        QByteArray reply;
        ReplyRoute route;
    };
    const Case cases[] = {
        {"ROM 0 to 29 of the servo asked", {3, 1}, block(1, 0, 30), {3, true}},
        {"RAM 30 to 59", {5, 2}, block(2, 30, 30), {5, true}},
        {"ROM 20 to 29", {7, 2}, block(2, 20, 10), {7, true}},
        {"RAM 42 to 59", {9, 24}, block(24, 42, 18), {9, true}},
        {"RAM 30 to 41", {11, 2}, block(2, 30, 12), {11, true}},
        {"its Count does not matter", {9, 3}, block(3, 42, 18, 0), {9, true}},
        {"another servo's reply of the same block", {9, 3}, block(4, 42, 18), {9, false}},
        {"a ROM reply while RAM is asked", {5, 1}, block(1, 0, 30), {3, false}},
        {"RAM 30 to 41 while 30 to 59 is asked", {5, 1}, block(1, 30, 12), {11, false}},
        {"RAM 30 to 59 while 30 to 41 is asked", {11, 1}, block(1, 30, 30), {5, false}},
        {"a block cut short", {3, 1}, block(1, 0, 29), {0, false}},
        {"one item", {9, 3}, block(3, 4, 1), {0, false}},
        {"nothing pending: by its Address", {0, 1}, block(1, 0, 30), {0, false}},
        {"an empty reply", {3, 0}, kEmpty, {0, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controller::RouteReply(c.pending, c.reply), c.route) << c.name;
    }
}

}  // namespace
