/*
 * Turns a servo reply packet into texts for the Return window's value labels. kMemoryMap lists
 * each shown field by address, width, label slot and format, and kBlocks names the address range
 * each return flag asks for. DecodeReply picks the fields lying wholly inside that range, or the
 * single field at a given address. fieldText reads their bytes through ReplyData, which maps a
 * memory address to a packet index counted from the block's start address.
 */
#include "viewer/memory_map.hpp"

#include <array>

#include "platform/text.hpp"

namespace viewer {

namespace {

enum class Form {
    Integer,
    WordTimes10,  // a 16-bit count of 10 ms steps shown in ms
    Tenths,
    Hundredths,
    ModelHex,  // the byte at the higher address first
    ValueText,
};

// valueText is called only for Form::ValueText, and every such row of the table sets it; unit
// follows the number with no space, as in "25C".
struct Field {
    int address;
    int width;  // 1 or 2 addresses
    LabelArray array;
    int index;
    Form form;
    const char16_t* unit;
    QString (*valueText)(qint32);
};

using LA = LabelArray;

// In address order, which is also the order the labels are written in.
constexpr std::array<Field, 26> kMemoryMap = {{
    {0, 2, LA::ROM, 0, Form::ModelHex, u"", nullptr},
    {2, 1, LA::ROM, 1, Form::Integer, u"", nullptr},
    {4, 1, LA::ROM, 2, Form::Integer, u"", nullptr},
    {5, 1, LA::ROM, 3, Form::ValueText, u"", ReverseText},
    {6, 1, LA::ROM, 4, Form::ValueText, u"", BaudRateText},
    {7, 1, LA::ROM, 5, Form::ValueText, u"", ReturnDelayText},
    {8, 2, LA::ROM, 6, Form::Tenths, u"", nullptr},
    {10, 2, LA::ROM, 7, Form::Tenths, u"", nullptr},
    {14, 2, LA::ROM, 8, Form::Integer, u"C", nullptr},
    {22, 1, LA::ROM, 9, Form::Integer, u"", nullptr},
    {23, 1, LA::ROM, 10, Form::Hundredths, u"sec", nullptr},
    {24, 1, LA::ROM, 11, Form::Tenths, u"deg", nullptr},
    {25, 1, LA::ROM, 12, Form::Tenths, u"deg", nullptr},
    {26, 1, LA::ROM, 13, Form::Integer, u"deg", nullptr},
    {27, 1, LA::ROM, 14, Form::Integer, u"deg", nullptr},
    {28, 2, LA::ROM, 15, Form::Hundredths, u"%", nullptr},
    {30, 2, LA::RAM30, 0, Form::Tenths, u"deg", nullptr},
    {32, 2, LA::RAM30, 1, Form::WordTimes10, u"ms", nullptr},
    {35, 1, LA::RAM30, 2, Form::Integer, u"%", nullptr},
    {36, 1, LA::RAM30, 3, Form::ValueText, u"", TorqueModeText},
    {42, 2, LA::RAM42, 0, Form::Tenths, u"deg", nullptr},
    {44, 2, LA::RAM42, 1, Form::WordTimes10, u"ms", nullptr},
    {46, 2, LA::RAM42, 2, Form::Integer, u"deg/sec", nullptr},
    {48, 2, LA::RAM42, 3, Form::Integer, u"mA", nullptr},
    {50, 2, LA::RAM42, 4, Form::Integer, u"C", nullptr},
    {52, 2, LA::RAM42, 5, Form::Hundredths, u"V", nullptr},
}};

// Each entry is {flag, address, length}: flag 7 covers addresses 20 to 29, which selects the seven
// fields from 22 to 28, the last ending at 29.
constexpr std::array<MemoryBlock, 5> kBlocks = {{
    {3, 0, 30},
    {5, 30, 30},
    {7, 20, 10},
    {9, 42, 18},
    {11, 30, 12},
}};

constexpr qsizetype kFirstDataIndex =
    7;  // 0-based index of the byte after FA AF ID Flag Address Length Count

// The data bytes of a reply: after the header, before the Sum.
class ReplyData {
public:
    ReplyData(const QByteArray& packet, qint64 blockStart) : mPacket(packet), mBlockStart(blockStart) {}

    // The byte that holds `address`, when the data hold it.
    std::optional<quint8> at(qint64 address) const {
        const qint64 index = kFirstDataIndex + (address - mBlockStart);
        // The last byte, the Sum, is excluded. Block start 42 and address 44 give index 9; an
        // address below the block start gives an index below 7 and so nothing.
        if (index < kFirstDataIndex || index >= qint64(mPacket.size()) - 1) return std::nullopt;
        return static_cast<quint8>(mPacket[static_cast<qsizetype>(index)]);
    }

private:
    const QByteArray& mPacket;
    qint64 mBlockStart;
};

// 123 gives 12.3 as Tenths and 1.23 as Hundredths, and a WordTimes10 count of 30 gives 300.
QString numberText(Form form, qint32 value) {
    switch (form) {
        case Form::WordTimes10:
            return platform::Str(qint64(value) * 10);
        case Form::Tenths:
            return platform::Str(value / 10.0);
        case Form::Hundredths:
            return platform::Str(value / 100.0);
        default:
            return platform::Str(qint64(value));
    }
}

std::optional<QString> fieldText(const Field& field, const ReplyData& data) {
    const std::optional<quint8> low = data.at(field.address);
    // A one-byte field uses its single byte for both, so only that byte must be present.
    const std::optional<quint8> high = field.width == 2 ? data.at(field.address + 1) : low;
    if (!low || !high) return std::nullopt;
    if (field.form == Form::ModelHex) return platform::Hex(*high) + platform::Hex(*low);
    // Two-byte fields are read signed, one-byte fields as 0 to 255.
    const qint32 value = field.width == 2 ? BytesToInt16(*low, *high) : qint32(*low);
    const QString text =
        field.form == Form::ValueText ? field.valueText(value) : numberText(field.form, value);
    return text + QString::fromUtf16(field.unit);
}

}  // namespace

QList<LabelText> DecodeReply(qint32 flag, const QByteArray& packet, qint32 address) {
    const std::optional<MemoryBlock> block = BlockOfFlag(flag);
    const int first = block ? block->address : address;
    // For flag 9 this is 42 + 18 - 1 = 59, so all six fields from 42 to 52 are selected.
    const int last = block ? block->address + block->length - 1 : address;
    const ReplyData data(packet, first);
    QList<LabelText> texts;
    for (const Field& field : kMemoryMap) {
        // Without a block, ReplyData starts at the address itself, so that field's first byte is
        // the first data byte.
        const bool selected = block ? field.address >= first && field.address + field.width - 1 <= last
                                    : field.address == address;
        if (!selected) continue;
        if (std::optional<QString> text = fieldText(field, data)) {
            texts.append({field.array, field.index, *text});
        }
    }
    return texts;
}

std::optional<MemoryBlock> BlockOfFlag(qint32 flag) {
    for (const MemoryBlock& block : kBlocks) {
        if (block.flag == flag) return block;
    }
    return std::nullopt;
}

// Only an exact match counts: (42, 18) gives flag 9's block, (42, 10) gives nothing.
std::optional<MemoryBlock> BlockAt(qint32 address, qint32 length) {
    for (const MemoryBlock& block : kBlocks) {
        if (block.address == address && block.length == length) return block;
    }
    return std::nullopt;
}

std::optional<qint32> ReadBackAngle(const QByteArray& packet) {
    const ReplyData data(packet, 0);
    const std::optional<quint8> low = data.at(0);
    const std::optional<quint8> high = data.at(1);
    if (!low || !high) return std::nullopt;
    // The first two data bytes are tenths of a degree: 900 gives 90, and -5 gives -0.5, rounded
    // down to -1.
    return platform::ToInt32(platform::Floor(BytesToInt16(*low, *high) / 10.0));
}

QString BaudRateText(qint32 code) {
    // Codes outside 0 to 9 give empty text; code 7 gives "115200bps".
    if (code < 0 || code >= qint32(kServoBaudRates.size())) return {};
    return platform::Str(qint64(kServoBaudRates[static_cast<std::size_t>(code)])) + QStringLiteral("bps");
}

QString ReturnDelayText(qint32 value) {
    // 0 gives 100 µs, 2 gives 200 µs.
    return platform::Str(qint64(value) * 50 + 100) + QStringLiteral("\u00B5s");
}

QString ReverseText(qint32 value) {
    return value == 0 ? QStringLiteral("Forward") : QStringLiteral("Reverse");
}

QString TorqueModeText(qint32 value) {
    switch (value) {
        case 0:
            return QStringLiteral("OFF");
        case 1:
            return QStringLiteral("ON");
        case 2:
            return QStringLiteral("Break");
        default:
            return {};
    }
}

qint16 BytesToInt16(quint8 low, quint8 high) {
    // Modular conversion (C++20): bit 15 becomes the sign.
    return static_cast<qint16>(static_cast<quint16>(low | (high << 8)));
}

}  // namespace viewer
