#pragma once

// Framing of replies in the received bytes: FD DF, ID, Flag, Address, Length, Count, Length x Count data
// bytes, Sum. A reply is taken only when it is whole and its checksum is right; noise before a header and
// frames that fail the checksum are skipped, so they never block the replies behind them.

#include <QByteArray>
#include <optional>

namespace controller {

struct ReplyScan {
    // The first whole reply with a good checksum, from its FD DF to its Sum.
    std::optional<QByteArray> reply;
    // How many leading bytes of the received bytes to remove now: up to the end of `reply` when there is
    // one, else the bytes that can no longer be part of any reply.
    qsizetype consumed = 0;
};

ReplyScan ScanReplies(const QByteArray& received);

}  // namespace controller
