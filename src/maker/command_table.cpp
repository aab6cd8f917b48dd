/*
 * Keeps the command table as fixed comma-separated rows and turns a chosen row into packet field
 * texts. Columns are read from the row text on each call, so nothing is parsed or cached ahead. A
 * row's number is its position in kCommandRows; the window's popup keeps those numbers by giving
 * each separator an index too. UpdateCmd changes the row's fields only for a Count other than 0
 * and two or more IDs.
 */
#include "maker/command_table.hpp"

#include <array>
#include <string_view>

#include "maker/composer.hpp"
#include "platform/text.hpp"

namespace maker {

namespace {

// Rows 12 to 17 set one-byte settings: one data byte, as their Length says.
constexpr std::array<std::u16string_view, kCommandRowCount> kCommandRows = {
    u"目標位置,0,1E,2,1,0 0",
    u"移動時間,0,1E,4,1,0 0 0 0",
    u"最大トルク,0,23,1,1,0",
    u"トルクON,0,24,1,1,1",
    u"トルクOFF,0,24,1,1,0",
    u"トルクブレーキ,0,24,1,1,2",
    u"-",
    u"サーボIDを変更,0,4,1,1,1",
    u"回転方向（正）,0,5,1,1,0",
    u"回転方向（逆）,0,5,1,1,1",
    u"回転リミット（正）,0,8,2,1,0 0",
    u"回転リミット（逆）,0,A,2,1,0 0",
    u"無信号時トルク,0,16,1,1,0",
    u"準備時間,0,17,1,1,0",
    u"コンプライアンスマージン（正）,0,18,1,1,0",
    u"コンプライアンスマージン（逆）,0,19,1,1,0",
    u"コンプライアンススロープ（正）,0,1A,1,1,0",
    u"コンプライアンススロープ（逆）,0,1B,1,1,0",
    u"パンチ,0,1C,2,1,0 0",
    u"-",
    u"通信速度9600bps,0,6,1,1,0",
    u"通信速度14400bps,0,6,1,1,1",
    u"通信速度19200bps,0,6,1,1,2",
    u"通信速度28800bps,0,6,1,1,3",
    u"通信速度38400bps,0,6,1,1,4",
    u"通信速度57600bps,0,6,1,1,5",
    u"通信速度76800bps,0,6,1,1,6",
    u"通信速度115200bps,0,6,1,1,7",
    u"通信速度153600bps,0,6,1,1,8",
    u"通信速度230400bps,0,6,1,1,9",
    u"-",
    u"返信ディレイ時間,6,4,1,1,0",
    u"-",
    u"ROM書き込み,40,FF,0,0,",
    u"サーボを再起動,20,FF,0,0,",
    u"ROM書き込み+サーボを再起動,60,FF,0,0,",
    u"-",
    u"工場出荷時に戻す,10,FF,FF,0,",
    u"-",
    u"リターン：ROM領域0〜29,3,0,0,1,",
    u"リターン：ROM領域20〜29,7,0,0,1,",
    u"リターン：RAM領域30〜59,5,0,0,1,",
    u"リターン：RAM領域42〜59,9,0,0,1,",
    u"リターン：RAM領域30〜41,B,0,0,1,",
    u"リターン：モデル番号,F,0,2,0,",
    u"リターン：ファームバージョン,F,2,1,0,",
    u"リターン：サーボID,F,4,1,0,",
    u"リターン：リバース,F,5,1,0,",
    u"リターン：通信速度,F,6,1,0,",
    u"リターン：返信遅延時間,F,7,1,0,",
    u"リターン：右リミット角,F,8,2,0,",
    u"リターン：左リミット角,F,A,2,0,",
    u"リターン：温度リミット,F,E,2,0,",
    u"リターン：指示位置,F,1E,2,0,",
    u"リターン：指示時間,F,20,2,0,",
    u"リターン：最大トルク,F,23,1,0,",
    u"リターン：トルクON/OFF,F,24,1,0,",
    u"リターン：現在位置,F,2A,2,0,",
    u"リターン：現在時間,F,2C,2,0,",
    u"リターン：現在スピード,F,2E,2,0,",
    u"リターン：現在負荷,F,30,2,0,",
    u"リターン：現在温度,F,32,2,0,",
    u"リターン：現在電圧,F,34,2,0,",
};

// Twelve help lines. In each, a tab separates the quantity and its unit from its range or an
// example. The order matters, because the window shows only the first four.
constexpr std::array<std::u16string_view, 12> kUnitsHelp = {
    u"角度(0.1)\t例34.5度=>345",
    u"移動時間(10ms)\t0から0x3FFFF",
    u"トルク(%)\t0から100%(0x64) 初期値=0x64",
    u"無信号時トルク\t脱力0, 維持1, ブレーキ2",
    u"準備時間(10ms)\t0から2.55秒 初期値=0xC8(２秒）",
    u"コンプライアンスマージン(0.1)\t0から25.5度 初期値=0x01",
    u"コンプライアンススロープ(1)\t0から255度 初期値=0x08",
    u"パンチ(0.01%)\t0から100%(0x2710) 初期値=0x514(13%)",
    u"電圧(10mV)\t例0x2E4=740x10=7.4V",
    u"回転スピード(deg/sec)\t例0x12C=300deg/sec",
    u"付加電流(mA)",
    u"サーボID\t指定範囲 1から127(0x7F)",
};

// A row's columns, counted from 1 as in the row text.
QString column(QStringView rowText, int n) { return platform::NthField(rowText, u",", n); }

}  // namespace

// A row outside the table gives an empty text, which UpdateCmd takes as no command.
// IsCommandSeparator compares the whole text, so an empty row is not a separator and needs its own
// check.
QString CommandRowText(int row) {
    if (row < 0 || row >= kCommandRowCount) return QString();
    const std::u16string_view text = kCommandRows[static_cast<std::size_t>(row)];
    // The view is copied into a new QString on each call, and the table itself stays constexpr.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString CommandLabel(int row) { return column(CommandRowText(row), 1); }

bool IsCommandSeparator(int row) { return CommandRowText(row) == u"-"; }

std::optional<CommandFields> UpdateCmd(int row, QStringView idText) {
    const QString rowText = CommandRowText(row);
    if (rowText.isEmpty() || IsCommandSeparator(row)) return std::nullopt;

    CommandFields fields{column(rowText, 2), column(rowText, 3), column(rowText, 4), column(rowText, 5),
                         column(rowText, 6)};
    // Count 0 commands (ROM write, restart, item requests) carry no per-servo blocks: nothing to expand.
    if (fields.count == u"0") return fields;
    const QList<QStringView> ids = platform::Fields(idText, u' ');
    // A single ID, or none, leaves the row's fields as they are, because only a long packet needs
    // blocks.
    if (ids.size() < 2) return fields;

    // Length is read as hex through the "&h" prefix and grows by one for the ID byte in each
    // block. Example: row 3 (Length 1, Count 1, Data 1) with IDs "1 2 3" gives Length 2, Count 3
    // and Data "1 1 2 1 3 1".
    const double rowLength = platform::Val(QStringLiteral("&h") + fields.length);
    fields.length = platform::Hex(static_cast<quint32>(rowLength) + 1);
    // Count is written in hex like the other fields, so 16 IDs give "10".
    fields.count = platform::Hex(static_cast<quint32>(ids.size()));
    // Blocks joined by single spaces, the data only where the row has some: an empty ID keeps its block
    // (as a 00 byte) and a row without data adds no empty byte after each ID.
    const QString blockTail = fields.data.isEmpty() ? QString() : u' ' + fields.data;
    QString data;
    // This is only a size estimate: each block is its ID, the tail and one separating space.
    data.reserve(ids.size() * (blockTail.size() + 4));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0) data += u' ';
        data += ids[i];
        data += blockTail;
    }
    fields.data = std::move(data);
    return fields;
}

QStringList UnitsHelpLines() {
    QStringList lines;
    for (std::u16string_view line : kUnitsHelp) {
        lines.append(QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
    }
    return lines;
}

}  // namespace maker
