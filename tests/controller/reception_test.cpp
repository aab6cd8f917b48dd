// Framing of replies in the received bytes, driven the way the packet controller drives it: append what
// arrives, then take replies and remove the consumed bytes until no reply is left.

#include "controller/reception.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>

#include "controller/packet.hpp"

namespace {

using controller::ScanReplies;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// FD DF, ID, Flag, Address, Length, Count 1, data, Sum.
QByteArray reply(quint8 id, quint8 address, const QByteArray& data) {
    QByteArray packet = hex("FDDF");
    packet.append(static_cast<char>(id));
    packet.append('\x05');
    packet.append(static_cast<char>(address));
    packet.append(static_cast<char>(data.size()));
    packet.append('\x01');
    packet.append(data);
    packet.append('\0');
    return controller::WithCheckSum(packet);
}

QByteArray corrupted(QByteArray packet) {
    packet[packet.size() - 1] = static_cast<char>(packet[packet.size() - 1] ^ 0x40);
    return packet;
}

const QByteArray kA = reply(1, 0x2A, hex("84 03 1E 00 00 00"));
const QByteArray kB = reply(2, 0x1E, hex("F1 FF"));
const QByteArray kEmpty = hex("FDDF0000000000 00");  // the smallest reply: no data, Sum 00

struct Received {
    QByteArray buffer;
    QList<QByteArray> replies;

    void drain() {
        for (;;) {
            const controller::ReplyScan scan = ScanReplies(buffer);
            EXPECT_GE(scan.consumed, 0);
            EXPECT_LE(scan.consumed, buffer.size());
            if (scan.reply) {
                // The reply is what is consumed last: it can never be handed over a second time.
                EXPECT_EQ(buffer.mid(scan.consumed - scan.reply->size(), scan.reply->size()), *scan.reply);
            }
            buffer.remove(0, scan.consumed);
            if (!scan.reply) return;
            replies.append(*scan.reply);
        }
    }
    void receive(const QByteArray& chunk) {
        buffer.append(chunk);
        drain();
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
    const std::vector<Case> cases = {
        {"whole reply", {kA}, {kA}, {}},
        {"smallest reply", {kEmpty}, {kEmpty}, {}},
        {"split: first part waits", {kA.left(5)}, {}, kA.left(5)},
        {"split: header cut after FD", {kA.left(1)}, {}, kA.left(1)},
        {"split: only the Sum missing", {kA.chopped(1)}, {}, kA.chopped(1)},
        {"split in two", {kA.left(5), kA.mid(5)}, {kA}, {}},
        {"split byte by byte",
         [&] {
             QList<QByteArray> bytes;
             for (char c : kA) bytes.append(QByteArray(1, c));
             return bytes;
         }(),
         {kA},
         {}},
        {"noise before", {hex("00 FA AF 13 FD 00 DF") + kA}, {kA}, {}},
        {"noise and a half header before", {hex("11 FD DF 01") + kA}, {kA}, {}},
        {"corrupted reply then a good one", {corrupted(kA) + kB}, {kB}, {}},
        {"corrupted reply, the good one later", {corrupted(kA), kB}, {kB}, {}},
        {"two replies joined", {kA + kB}, {kA, kB}, {}},
        {"second reply arrives after the first was taken", {kA, kB}, {kA, kB}, {}},
        {"truncated reply stays", {kB + kA.left(9)}, {kB}, kA.left(9)},
        {"absurd Length then a good reply", {absurdHeader + kA}, {kA}, {}},
        {"absurd Length, good reply in a later chunk", {absurdHeader, hex("0102"), kA}, {kA}, {}},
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
        // Byte by byte the inner reply would complete first; whole chunks must give the same.
        {"a reply completing inside a longer one is taken first", {reply(4, 0x2A, kB + hex("00"))}, {kB}, {}},
        {"a lone trailing FD is kept", {hex("00 01 02 FD")}, {}, hex("FD")},
        {"a trailing FD after a reply is kept", {kA + hex("FD")}, {kA}, hex("FD")},
        {"garbage only", {hex("00 FD 00 DF DF FD 01 FA AF 7F")}, {}, {}},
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

TEST(ScanReplies, ConsumedCountsOneScan) {
    struct Case {
        QByteArray received;
        bool reply;
        qsizetype consumed;
    };
    const Case cases[] = {
        {kA, true, kA.size()},
        {hex("0102") + kA + hex("FDDF"), true, 2 + kA.size()},  // stops at the reply's end
        {kA + kB, true, kA.size()},
        {hex("0102 FDDF01"), false, 2},  // up to the header that may still become whole
        {hex("0102 FD"), false, 2},
        {hex("0102 03"), false, 3},
        {corrupted(kA) + kB.left(3), false, kA.size()},
        {hex("FDDF01050AFFFF") + kB.left(4), false, 0},  // the long header may still be arriving
    };
    for (const Case& c : cases) {
        const controller::ReplyScan scan = ScanReplies(c.received);
        EXPECT_EQ(scan.reply.has_value(), c.reply) << c.received.toHex().toStdString();
        EXPECT_EQ(scan.consumed, c.consumed) << c.received.toHex().toStdString();
    }
}

// Every reply is taken when it completes, so the chunks the bytes come in never change what is handed
// over; this holds for replies buried in noise, corrupted frames and headers that are never completed.
TEST(ScanReplies, ChunkingDoesNotChangeTheReplies) {
    QRandomGenerator random(20240611);
    for (int round = 0; round < 200; ++round) {
        QByteArray stream;
        while (stream.size() < 400) {
            switch (random.bounded(5)) {
                case 0:
                    stream += reply(static_cast<quint8>(random.bounded(256)), 0x2A,
                                    QByteArray(random.bounded(20), static_cast<char>(random.bounded(256))));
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
                default:
                    stream += QByteArray(random.bounded(6), static_cast<char>(random.bounded(256)));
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
        ASSERT_EQ(chunked.replies, whole.replies) << stream.toHex().toStdString();
        ASSERT_EQ(chunked.buffer, whole.buffer) << stream.toHex().toStdString();
        for (const QByteArray& r : whole.replies) ASSERT_TRUE(controller::IsCheckSumOK(r));
    }
}

// The received bytes are bounded to 64 KiB by the port; the worst buffers of that size must not freeze
// the window while it takes every reply out of them.
TEST(ScanReplies, A64KiBWorstCaseIsDrainedQuickly) {
    constexpr qsizetype kSize = 1 << 16;
    auto repeated = [](const QByteArray& unit) {
        QByteArray bytes;
        while (bytes.size() + unit.size() <= kSize) bytes += unit;
        return bytes;
    };
    QByteArray farBadFrames;  // whole frames with bad Sums that end far away, each before a good reply
    while (farBadFrames.size() + 15 <= kSize) {
        const qsizetype dataBytes = std::min<qsizetype>(kSize - farBadFrames.size() - 8, 255 * 255);
        const qsizetype length = std::min<qsizetype>(dataBytes / 255, 255);
        farBadFrames += hex("FDDF010500");
        farBadFrames += static_cast<char>(length);
        farBadFrames += static_cast<char>(255);
        farBadFrames += kEmpty;
    }
    QByteArray noise(kSize, '\0');
    QRandomGenerator random(7);
    for (char& c : noise) c = static_cast<char>(random.bounded(256));
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype replies;
    };
    const Case cases[] = {
        {"FD DF pairs", repeated(hex("FDDF")), 0},
        {"smallest replies", repeated(kEmpty), kSize / 8},
        {"whole frames with bad Sums", repeated(corrupted(kEmpty)), 0},
        {"absurd headers before replies", repeated(hex("FDDF01050AFFFF") + kEmpty), kSize / 15},
        {"far-reaching bad frames before replies", farBadFrames, farBadFrames.size() / 15},
        {"FD only", repeated(hex("FD")), 0},
        {"noise", noise, -1},
    };
    for (const Case& c : cases) {
        Received received;
        QElapsedTimer timer;
        timer.start();
        received.receive(c.bytes);
        EXPECT_LT(timer.elapsed(), 1000) << c.name;
        if (c.replies >= 0) {
            EXPECT_EQ(received.replies.size(), c.replies) << c.name;
        }
    }
}

}  // namespace
