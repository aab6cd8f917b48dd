#pragma once

// Framing of replies in the received bytes: FD DF, ID, Flag, Address, Length, Count, Length x Count data
// bytes, Sum. A reply is taken only when it is whole and its checksum is right; noise before a header and
// frames that fail the checksum are skipped, so they never block the replies behind them. A header that
// announces more bytes than have arrived is waited for, unless a reply behind it completes first.
// Replies come out in the order they complete, so how the bytes were split into chunks never matters, and
// the work is about linear in the bytes scanned.

#include <QByteArray>
#include <optional>

namespace controller {

struct ReplyScan {
    // The whole reply with a good checksum that ends first (of two ending together, the one starting
    // first), from its FD DF to its Sum.
    std::optional<QByteArray> reply;
    // How many leading bytes of the received bytes to remove now: up to the end of `reply` when there is
    // one, else the bytes that can no longer begin a reply (a final lone FD is kept).
    qsizetype consumed = 0;
};

ReplyScan ScanReplies(const QByteArray& received);

}  // namespace controller
