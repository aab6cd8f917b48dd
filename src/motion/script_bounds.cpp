/*
 * Counts a text's lines, blocks, longest block and UTF-8 bytes as the editor breaks them, in one
 * pass over its code units. Joined merges the counts of two adjacent texts without scanning them
 * again. BeyondBounds judges a count against the script bounds and names the first one exceeded.
 */
#include "motion/script_bounds.hpp"

#include <algorithm>

#include "motion/script.hpp"

namespace motion {

namespace {

// The UTF-8 bytes of the code unit at `i`: a surrogate pair's two units take two each, a lone surrogate
// the three of the replacement character it is written as.
qsizetype Utf8Bytes(QStringView text, qsizetype i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) return 1;
    if (u < 0x800) return 2;
    // Each half of a pair counts 2, so the character's 4 bytes come out whole.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) return 2;
    if (QChar::isLowSurrogate(u) && i > 0 && text[i - 1].isHighSurrogate()) return 2;
    return 3;
}

}  // namespace

LineCount CountLines(QStringView text) {
    LineCount count;
    qsizetype length = 0;  // of the block so far
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The CR of a CR LF is skipped, and the LF then counts as the one break.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        switch (LineBreakAt(c)) {
            case LineBreak::None:
                ++length;
                count.bytes += Utf8Bytes(text, i);
                break;
            case LineBreak::InBlock:
                ++count.lines;
                ++length;
                // U+2028 takes 3 bytes of UTF-8, and the block goes on past it.
                count.bytes += 3;
                break;
            case LineBreak::NewBlock:
                ++count.lines;
                ++count.bytes;
                // The first break between blocks ends the first block.
                if (count.blocks == 1) count.first = length;
                ++count.blocks;
                count.longest = std::max(count.longest, length);
                length = 0;
                break;
        }
    }
    if (count.blocks == 1) count.first = length;
    count.last = length;
    count.longest = std::max(count.longest, length);
    return count;
}

LineCount Joined(const LineCount& before, const LineCount& after) {
    LineCount joined;
    // Both counts start at one line, and the last line of `before` merges with the first of
    // `after`: "a\nb" (2) joined with "c\nd" (2) gives "a\nbc\nd", 3 lines.
    joined.lines = before.lines + after.lines - 1;
    joined.blocks = before.blocks + after.blocks - 1;
    joined.first = before.blocks == 1 ? before.first + after.first : before.first;
    joined.last = after.blocks == 1 ? before.last + after.last : after.last;
    // The merged middle block may be the longest, even where neither half was.
    joined.longest = std::max({before.longest, after.longest, before.last + after.first});
    joined.bytes = before.bytes + after.bytes;
    return joined;
}

std::optional<QString> BeyondBounds(const LineCount& count) {
    // Size is checked first, so a text beyond several bounds is reported as too large.
    if (count.bytes > kMaxScriptTextBytes)
        return QStringLiteral("it is larger than %1 MB").arg(kMaxScriptFileBytes / (1024 * 1024));
    if (count.longest > kMaxScriptLineLength)
        return QStringLiteral("it has a line longer than %1 characters").arg(kMaxScriptLineLength);
    if (count.lines > kMaxScriptLines)
        return QStringLiteral("it has more than %1 lines").arg(kMaxScriptLines);
    return std::nullopt;
}

}  // namespace motion
