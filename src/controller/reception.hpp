#pragma once

// Framing of replies in the received bytes: FD DF, ID, Flag, Address, Length, Count, Length x Count data
// bytes, Sum. A reply is decided by its own bytes alone, never by where a chunk of the line happens to
// end. Headers are judged in the order they start, so the reply that starts first wins and any frame
// inside it is its data:
//  - a whole frame with a good checksum is taken, together with everything inside it;
//  - a whole frame with a bad checksum, or one announcing more than a reply can hold, is skipped, so
//    noise and corrupted replies never block the replies behind them;
//  - a header still short of its announced end makes everything from it on wait: the bytes behind it
//    may be its data. Once the line has settled, such a header is taken for a cut-off reply and skipped.
// A reply whose Count is 00 still carries one block: servos that answer so send Length data bytes.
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

struct FramedReply {
    // Where the reply's FD stands in the scanned bytes.
    qsizetype start = 0;
    // From its FD DF to its Sum.
    QByteArray bytes;
    bool operator==(const FramedReply&) const = default;
};

struct ReplyScan {
    // The replies in the order they start.
    QList<FramedReply> replies;
    // How many leading received bytes to remove now: all that can no longer begin a reply. Kept are the
    // bytes from a header that waits, or a final lone FD, whose DF may be on its way.
    qsizetype consumed = 0;
    // A header waits for the rest of its frame: scan again when more bytes come or the line settles.
    bool waiting = false;
};

// `settled`: no byte has arrived for kLineSettledMs, so an unfinished frame will not be finished.
ReplyScan ScanReplies(const QByteArray& received, bool settled = false);

// The block request whose reply is awaited: the return flag (0 when none is pending) and the servo asked.
struct PendingRequest {
    qint32 flag = 0;
    qint32 sid = 0;
};

// How a reply with a good checksum is handed to the Return window.
struct ReplyRoute {
    // The layout it is shown under: a return flag, or 0 for the one field at its Address.
    qint32 flag = 0;
    // It is the reply the pending request waits for: it clears the request and may feed the read-back.
    bool answersRequest = false;
    bool operator==(const ReplyRoute&) const = default;
};

// A reply answers the pending request only when it comes from the servo asked and holds the block asked
// for (its Address and Length). Any other reply is shown for what it holds while a request is pending:
// under the layout of the block its Address and Length name, or by its Address, as with none pending.
ReplyRoute RouteReply(const PendingRequest& pending, const QByteArray& reply);

}  // namespace controller
