// Any six field texts through the Packet Maker's composer, alone and after each command of the table:
// every text gives a packet, and whenever the fields hold only hex digits the packet's Sum matches the
// bytes it shows. The input's line feeds separate ID, Flag, Address, Length, Count and Data.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "controller/packet.hpp"
#include "fuzz_support.hpp"
#include "maker/command_table.hpp"
#include "maker/composer.hpp"
#include "platform/text.hpp"

namespace {

using fuzzsupport::check;

bool isHexDigits(QStringView text, bool spaces) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex && !(spaces && u == u' ')) return false;
    }
    return true;
}

void checkComposed(const maker::PacketFields& fields) {
    const maker::ComposedPacket packet = maker::ComposePacket(fields);
    check(!packet.sum.isEmpty() && packet.sum.size() <= 2 && isHexDigits(packet.sum, false));
    check(packet.sum == packet.sum.toUpper());
    check(packet.arrayText.startsWith(u"{0xFA, 0xAF, 0x") && packet.arrayText.endsWith(u"};"));
    check(packet.hexText.startsWith(u"FA AF "));

    const QStringList singles = {fields.flag, fields.address, fields.length, fields.count};
    if (std::any_of(singles.begin(), singles.end(), [](const QString& f) { return f.contains(u' '); }))
        return;
    // One shown byte per field and per data field: nothing merges or vanishes.
    const QStringList tokens = packet.hexText.split(u' ');
    check(tokens.size() == 2 + 5 + platform::Fields(fields.data, u' ').size() + 1);

    if (!std::all_of(singles.begin(), singles.end(),
                     [](const QString& f) { return isHexDigits(f, false); }) ||
        !isHexDigits(fields.id, true) || !isHexDigits(fields.data, true)) {
        return;
    }
    for (const QString& token : tokens) check(token.size() == 2 && isHexDigits(token, false));
    const QByteArray bytes = QByteArray::fromHex(packet.hexText.toLatin1());
    check(bytes.size() == tokens.size());
    check(controller::IsCheckSumOK(bytes));
    check(controller::WithCheckSum(bytes) == bytes);
    check(static_cast<quint8>(bytes.back()) == platform::Val(QStringLiteral("&h") + packet.sum));
}

void exercise(const QString& text) {
    const QList<QStringView> parts = QStringView(text).split(u'\n');
    const auto part = [&](qsizetype i) { return i < parts.size() ? parts[i].toString() : QString(); };
    const maker::PacketFields typed{part(0), part(1), part(2), part(3), part(4), part(5)};
    checkComposed(typed);

    const qsizetype ids = platform::Fields(typed.id, u' ').size();
    for (int row = -1; row <= maker::kCommandRowCount; ++row) {
        const std::optional<maker::CommandFields> fields = maker::UpdateCmd(row, typed.id);
        if (!fields) {
            check(row < 0 || row >= maker::kCommandRowCount || maker::IsCommandSeparator(row));
            continue;
        }
        check(maker::UpdateCmd(row, typed.id) == fields);
        if (ids >= 2 && fields->count != u"0") {
            // One block per ID, each as long as the Length says.
            check(fields->count == platform::Hex(static_cast<quint32>(ids)));
            const auto length = static_cast<qsizetype>(platform::Val(QStringLiteral("&h") + fields->length));
            check(platform::Fields(fields->data, u' ').size() == ids * length);
        }
        checkComposed({typed.id, fields->flag, fields->address, fields->length, fields->count, fields->data});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::forEachDecoding(data, size, exercise);
    return 0;
}
