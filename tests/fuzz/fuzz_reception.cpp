// Arbitrary bytes in arbitrary chunks through the reply framing and the memory-map decoder, as the packet
// controller and the Return window use them. The first bytes of the input choose the chunk sizes.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "controller/packet.hpp"
#include "controller/reception.hpp"
#include "fuzz_support.hpp"
#include "viewer/memory_map.hpp"

namespace {

constexpr int kChunkSelectors = 4;

using fuzzsupport::check;

void checkDecoded(qint32 flag, const QByteArray& packet, qint32 address) {
    const QList<viewer::LabelText> texts = viewer::DecodeReply(flag, packet, address);
    check(texts.size() <= 16);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const viewer::LabelText& t = texts[i];
        const int labels = t.array == viewer::LabelArray::ROM     ? 16
                           : t.array == viewer::LabelArray::RAM30 ? 4
                                                                  : 6;
        check(t.index >= 0 && t.index < labels);
        for (qsizetype j = 0; j < i; ++j) check(texts[j].array != t.array || texts[j].index != t.index);
    }
}

void checkReply(const QByteArray& reply) {
    check(reply.size() >= 8 && reply.size() <= controller::kMaxReplyFrame);
    check(static_cast<quint8>(reply[0]) == 0xFD && static_cast<quint8>(reply[1]) == 0xDF);
    // A Count of 00 carries one block.
    check(reply.size() == 8 + qsizetype(quint8(reply[5])) * qMax(1, int(quint8(reply[6]))));
    check(controller::IsCheckSumOK(reply));
    const qint32 address = static_cast<quint8>(reply[4]);
    for (qint32 flag : {0, 3, 5, 7, 9, 11, 15}) checkDecoded(flag, reply, address);
    const std::optional<qint32> angle = viewer::ReadBackAngle(reply);
    check(angle.has_value() == (reply.size() >= 10));
    if (angle) check(*angle >= -3277 && *angle <= 3276);
    // A reply answers only the request of its own servo and block, and is shown under a block's layout
    // only when it holds that block.
    const qint32 id = quint8(reply[2]);
    const controller::PendingRequest pendings[] = {{0, 0}, {9, id}, {3, id}, {5, 1}};
    for (const controller::PendingRequest& pending : pendings) {
        const controller::ReplyRoute route = controller::RouteReply(pending, reply);
        check(!route.answersRequest || route.flag == pending.flag);
        check(route.answersRequest == (pending.flag != 0 && route.flag == pending.flag && id == pending.sid));
        if (route.flag != 0) {
            const std::optional<viewer::MemoryBlock> block = viewer::BlockOfFlag(route.flag);
            check(block && block->address == address && block->length == quint8(reply[5]));
        }
    }
}

struct Received {
    Received(qsizetype cap, bool settled) : mCap(cap), mSettled(settled) {}

    void receive(const QByteArray& chunk) {
        mBuffer.append(chunk);
        // Like the port: the oldest bytes give way.
        if (mCap > 0 && mBuffer.size() > mCap) mBuffer.remove(0, mBuffer.size() - mCap);
        scan(mSettled);
    }

    void scan(bool settled) {
        const controller::ReplyScan scan = controller::ScanReplies(mBuffer, settled);
        check(scan.consumed >= 0 && scan.consumed <= mBuffer.size());
        check(!scan.waiting || !settled);
        // In order and apart, each where the scan says it stands, and consumed with its bytes.
        qsizetype end = 0;
        for (const controller::FramedReply& reply : scan.replies) {
            checkReply(reply.bytes);
            check(reply.start >= end);
            check(mBuffer.mid(reply.start, reply.bytes.size()) == reply.bytes);
            end = reply.start + reply.bytes.size();
            mReplies.append(reply.bytes);
        }
        check(end <= scan.consumed);
        mBuffer.remove(0, scan.consumed);

        // What is left is at most one reply's length from a waiting FD DF (or a final FD) on, and one scan
        // took everything there was to take.
        check(mBuffer.size() <= controller::kMaxReplyFrame);
        if (!mBuffer.isEmpty()) {
            check(static_cast<quint8>(mBuffer[0]) == 0xFD);
            check(mBuffer.size() == 1 || static_cast<quint8>(mBuffer[1]) == 0xDF);
        }
        const controller::ReplyScan again = controller::ScanReplies(mBuffer, settled);
        check(again.replies.isEmpty() && again.consumed == 0 && again.waiting == scan.waiting);
    }

    qsizetype mCap;
    bool mSettled;
    QByteArray mBuffer;
    QList<QByteArray> mReplies;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kChunkSelectors) return 0;
    const std::uint8_t* selectors = data;
    const QByteArray stream(reinterpret_cast<const char*>(data + kChunkSelectors),
                            static_cast<qsizetype>(size - kChunkSelectors));

    // Every byte string as a packet, not only framed replies: short and truncated ones included.
    for (qint32 flag : {0, 3, 5, 7, 9, 11})
        checkDecoded(flag, stream, stream.isEmpty() ? 0 : quint8(stream[0]));
    viewer::ReadBackAngle(stream);

    Received whole(0, false);
    whole.receive(stream);
    Received chunked(0, false);
    Received capped(64, false);
    Received settled(0, true);
    for (qsizetype at = 0, i = 0; at < stream.size(); ++i) {
        const qsizetype length = 1 + selectors[i % kChunkSelectors] % 64;
        const QByteArray chunk = stream.mid(at, length);
        chunked.receive(chunk);
        capped.receive(chunk);
        settled.receive(chunk);
        at += length;
    }
    // Replies are decided by their own bytes in the order they start, so the chunking never changes them.
    check(chunked.mReplies == whole.mReplies);
    check(chunked.mBuffer == whole.mBuffer);
    // The line falls quiet: what waited is decided, the same way however the bytes came.
    chunked.scan(true);
    whole.scan(true);
    check(chunked.mReplies == whole.mReplies);
    return 0;
}
