#include "maker/composer.hpp"

#include <QStringList>
#include <utility>

#include "platform/text.hpp"

namespace maker {

namespace {

// Characters as the user sees them, counted up to `atMost`: a surrogate pair is one character.
qsizetype characterCount(QStringView text, qsizetype atMost) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size() && count < atMost; ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

struct ShownByte {
    QString text;
    quint8 value = 0;
};

ShownByte shownByte(QStringView field) {
    ShownByte byte{HexZ(field)};
    const qsizetype characters = characterCount(field, 3);
    if (characters == 1 || characters == 2) {
        // At most two hex digits: the value fits a byte.
        QString number = QStringLiteral("&h");
        number.append(field);
        byte.value = platform::LowByte(static_cast<qint64>(platform::Val(number)));
    }
    return byte;
}

}  // namespace

QString HexZ(QStringView text) {
    switch (characterCount(text, 3)) {
        case 1:
            return QStringLiteral("0").append(text);
        case 2:
            return text.toString();
        default:
            return QStringLiteral("00");
    }
}

ComposedPacket ComposePacket(const PacketFields& fields) {
    // The field texts are split once: a pasted list of thousands of bytes stays linear.
    const QList<QStringView> ids = platform::Fields(fields.id, u' ');
    const QList<QStringView> data = platform::Fields(fields.data, u' ');
    QStringList bytes;  // every byte after the header, as shown
    bytes.reserve(data.size() + 6);
    quint8 sum = 0;
    const auto add = [&](QStringView field) {
        ShownByte byte = shownByte(field);
        sum ^= byte.value;
        bytes.append(std::move(byte.text));
    };

    if (ids.size() >= 2) {
        bytes.append(QStringLiteral("00"));
    } else {
        add(ids.isEmpty() ? QStringView(u"0") : ids.front());
    }
    for (const QString* field : {&fields.flag, &fields.address, &fields.length, &fields.count}) add(*field);
    for (QStringView field : data) add(field);

    ComposedPacket packet;
    packet.sum = platform::Hex(sum);
    bytes.append(HexZ(packet.sum));
    // Both texts are joined from the same shown bytes, so a typed "0x", comma or brace stays one byte in
    // the hex text instead of merging into or vanishing from its neighbours.
    packet.arrayText =
        QStringLiteral("{0xFA, 0xAF, 0x") + bytes.join(QStringLiteral(", 0x")) + QStringLiteral("};");
    packet.hexText = QStringLiteral("FA AF ") + bytes.join(u' ');
    return packet;
}

}  // namespace maker
