#include "controller/reception.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text.hpp"
#include "viewer/memory_map.hpp"

namespace controller {

namespace {

constexpr quint8 kHeader1 = 0xFD;
constexpr quint8 kHeader2 = 0xDF;
constexpr qsizetype kHeaderSize = 7;  // FD DF, ID, Flag, Address, Length, Count
constexpr qsizetype kMinFrame = kHeaderSize + 1;

class Scanner {
public:
    Scanner(const QByteArray& received, bool settled)
        : mReceived(received),
          mBytes(reinterpret_cast<const quint8*>(received.constData())),
          mSize(received.size()),
          mSettled(settled) {}

    ReplyScan scan() {
        ReplyScan result;
        qsizetype taken = 0;  // the bytes before it belong to a taken reply
        qsizetype p = nextHeader(0);
        while (p < mSize) {
            const qsizetype end = frameEnd(p);
            if (end == kWait) {
                result.waiting = true;
                break;
            }
            if (end != kSkip && hasGoodSum(p, end)) {
                result.replies.append({p, mReceived.mid(p, end - p)});
                taken = end;
                p = nextHeader(end);
            } else {
                p = nextHeader(p + 1);
            }
        }
        // Nothing before a waiting header can begin a reply any more; without one, only a final FD outside
        // the replies taken can.
        if (result.waiting) {
            result.consumed = p;
        } else if (mSize > taken && mBytes[mSize - 1] == kHeader1) {
            result.consumed = mSize - 1;
        } else {
            result.consumed = mSize;
        }
        return result;
    }

private:
    static constexpr qsizetype kWait = -1;
    static constexpr qsizetype kSkip = -2;

    // Where the frame of the header at p ends, or whether to wait for it or skip it.
    qsizetype frameEnd(qsizetype p) const {
        if (p + kHeaderSize > mSize) return mSettled ? kSkip : kWait;
        const qsizetype count = std::max<qsizetype>(mBytes[p + 6], 1);
        const qsizetype size = kMinFrame + qsizetype(mBytes[p + 5]) * count;
        if (size > kMaxReplyFrame) return kSkip;
        if (p + size > mSize) return mSettled ? kSkip : kWait;
        return p + size;
    }

    // The position of the next FD DF from `from` on; mSize when there is none.
    qsizetype nextHeader(qsizetype from) const {
        while (from + 1 < mSize) {
            const void* hit =
                std::memchr(mBytes + from, kHeader1, static_cast<std::size_t>(mSize - 1 - from));
            if (!hit) break;
            const qsizetype p = static_cast<const quint8*>(hit) - mBytes;
            if (mBytes[p + 1] == kHeader2) return p;
            from = p + 1;
        }
        return mSize;
    }

    // The rule of IsCheckSumOK for the frame [start, end), from prefix XORs so that the overlapping
    // frames of one scan cost O(1) each.
    bool hasGoodSum(qsizetype start, qsizetype end) {
        const qsizetype last = end - 1;
        extendPrefixTo(last);
        return (mPrefixXor[last] ^ mPrefixXor[start + 2]) == mBytes[last];
    }

    // mPrefixXor[i] is the XOR of the bytes before position i.
    void extendPrefixTo(qsizetype i) {
        if (mPrefixXor.empty()) mPrefixXor.push_back(0);
        for (qsizetype k = qsizetype(mPrefixXor.size()); k <= i; ++k) {
            mPrefixXor.push_back(mPrefixXor.back() ^ mBytes[k - 1]);
        }
    }

    const QByteArray& mReceived;
    const quint8* mBytes;
    qsizetype mSize;
    bool mSettled;
    std::vector<quint8> mPrefixXor;
};

}  // namespace

ReplyScan ScanReplies(const QByteArray& received, bool settled) { return Scanner(received, settled).scan(); }

ReplyRoute RouteReply(const PendingRequest& pending, const QByteArray& reply) {
    if (pending.flag == 0) return {};
    const qint32 id = platform::ByteAt(reply, 3);
    const qint32 address = platform::ByteAt(reply, 5);
    const qint32 length = platform::ByteAt(reply, 6);
    const std::optional<viewer::MemoryBlock> asked = viewer::BlockOfFlag(pending.flag);
    if (asked && id == pending.sid && address == asked->address && length == asked->length) {
        return {pending.flag, true};
    }
    const std::optional<viewer::MemoryBlock> held = viewer::BlockAt(address, length);
    return {held ? held->flag : 0, false};
}

}  // namespace controller
