#include "controller/reception.hpp"

#include <cstring>
#include <functional>
#include <queue>
#include <vector>

namespace controller {

namespace {

constexpr quint8 kHeader1 = 0xFD;
constexpr quint8 kHeader2 = 0xDF;
constexpr qsizetype kHeaderSize = 7;  // FD DF, ID, Flag, Address, Length, Count
constexpr qsizetype kMinFrame = kHeaderSize + 1;

// A whole frame [start, end) still to be tested. Ordered by end, then start: the reply that completed
// first is taken first, whatever the chunks the bytes came in.
struct Frame {
    qsizetype end;
    qsizetype start;
    auto operator<=>(const Frame&) const = default;
};

class Scanner {
public:
    explicit Scanner(const QByteArray& bytes)
        : mBytes(reinterpret_cast<const quint8*>(bytes.constData())), mSize(bytes.size()) {
        mPrefixXor.reserve(static_cast<std::size_t>(mSize) + 1);
        mPrefixXor.push_back(0);
    }

    ReplyScan scan() {
        qsizetype firstWaiting = mSize;
        for (qsizetype p = nextHeader(0); p < mSize; p = nextHeader(p + 1)) {
            // Every frame that starts here or later ends at p + kMinFrame or beyond, so the whole frames
            // ending before that are already in their final order.
            if (auto found = takeGoodFrameEndingBefore(p + kMinFrame)) return *found;
            if (p + kHeaderSize > mSize) {
                firstWaiting = std::min(firstWaiting, p);
                continue;
            }
            const qsizetype end = p + kMinFrame + qsizetype(mBytes[p + 5]) * qsizetype(mBytes[p + 6]);
            if (end > mSize) {
                // Still arriving, or a corrupted Length: kept unless a later reply completes first.
                firstWaiting = std::min(firstWaiting, p);
            } else {
                mWhole.push({end, p});
            }
        }
        if (auto found = takeGoodFrameEndingBefore(mSize + 1)) return *found;
        // A final FD may be the first half of a header.
        const qsizetype keepFrom = mSize > 0 && mBytes[mSize - 1] == kHeader1 ? mSize - 1 : mSize;
        return {std::nullopt, std::min(firstWaiting, keepFrom)};
    }

private:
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

    std::optional<ReplyScan> takeGoodFrameEndingBefore(qsizetype limit) {
        while (!mWhole.empty() && mWhole.top().end < limit) {
            const Frame frame = mWhole.top();
            mWhole.pop();
            if (hasGoodSum(frame)) {
                return ReplyScan{
                    QByteArray(reinterpret_cast<const char*>(mBytes + frame.start), frame.end - frame.start),
                    frame.end};
            }
        }
        return std::nullopt;
    }

    // The rule of IsCheckSumOK (XOR of the bytes from the ID to the one before the Sum equals the Sum),
    // from prefix XORs so that overlapping frames cost O(1) each.
    bool hasGoodSum(const Frame& frame) {
        const qsizetype last = frame.end - 1;
        extendPrefixTo(last);
        return (mPrefixXor[last] ^ mPrefixXor[frame.start + 2]) == mBytes[last];
    }

    // mPrefixXor[i] is the XOR of the bytes before position i.
    void extendPrefixTo(qsizetype i) {
        for (qsizetype k = qsizetype(mPrefixXor.size()); k <= i; ++k) {
            mPrefixXor.push_back(mPrefixXor.back() ^ mBytes[k - 1]);
        }
    }

    const quint8* mBytes;
    qsizetype mSize;
    std::vector<quint8> mPrefixXor;
    std::priority_queue<Frame, std::vector<Frame>, std::greater<>> mWhole;
};

}  // namespace

ReplyScan ScanReplies(const QByteArray& received) { return Scanner(received).scan(); }

}  // namespace controller
