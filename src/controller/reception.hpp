#pragma once

// Framing of replies in the received bytes: FD DF, ID, Flag, Address, Length, Count, Length x Count data
// bytes, Sum. Headers are judged in the order they start, so the reply that starts first wins and any
// frame inside it is its data:
//  - a whole frame with a good checksum is taken, together with everything inside it;
//  - a whole frame with a bad checksum, or one announcing more than a reply can hold, is skipped, so
//    noise and corrupted replies never block the replies behind them;
//  - a header still short of its announced end makes everything from it on wait: the bytes behind it
//    may be its data. Once the line has settled, such a header is taken for a cut-off reply and skipped.
// When nothing framed is left to take and nothing waits, the plain rule still applies: the bytes from
// the first FD DF to the end are a reply when their last byte is their checksum. It catches replies whose
// Length or Count does not describe them (a Count of 00).
// One scan takes every reply it can, with work linear in the bytes.

#include <QByteArray>
#include <QList>

namespace controller {

// The longest reply worth waiting for: a servo returns one block of at most 255 bytes per request, so
// FD DF, five header bytes, 255 data bytes and the Sum. Length x Count can announce up to 65025 data
// bytes; such an announcement comes from a corrupted header or noise, and waiting on it would hold up
// every reply behind it.
inline constexpr qsizetype kMaxReplyFrame = 8 + 255;

// How long the line must have been quiet before an unfinished header is given up. Longer than the gaps
// of about 16 ms that USB-serial adapters leave inside one reply, short enough not to be noticed.
inline constexpr int kLineSettledMs = 50;

struct ReplyScan {
    // The replies in the order they start, each from its FD DF to its Sum.
    QList<QByteArray> replies;
    // How many leading received bytes to remove now: all that can no longer begin a reply. Kept are the
    // bytes from the first FD DF (or a final lone FD) within kMaxReplyFrame of the end, as the plain rule
    // may still find a reply there once more bytes arrive.
    qsizetype consumed = 0;
    // A header waits for the rest of its frame: scan again when more bytes come or the line settles.
    bool waiting = false;
    // The last reply was taken by the plain rule, not by its Length and Count.
    bool byRule = false;
};

// `settled`: no byte has arrived for kLineSettledMs, so an unfinished frame will not be finished.
ReplyScan ScanReplies(const QByteArray& received, bool settled = false);

}  // namespace controller
