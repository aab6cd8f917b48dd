#include "motion/script_file.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace motion {

namespace {

QString OpenError(const QString& path, const QString& reason) {
    return QStringLiteral("Could not open “%1”: %2.").arg(ScriptFileName(path), reason);
}

QString SaveError(const QString& path, const QString& reason) {
    return QStringLiteral("Could not save “%1”: %2.").arg(ScriptFileName(path), reason);
}

ScriptRead Refused(const QString& path, const QString& reason) {
    return {false, {}, OpenError(path, reason)};
}

qsizetype LongestLine(const QString& text) {
    qsizetype longest = 0;
    qsizetype length = 0;
    for (const QChar c : text) {
        length = (c == u'\n' || c == u'\r') ? 0 : length + 1;
        longest = std::max(longest, length);
    }
    return longest;
}

}  // namespace

QString ScriptFileName(const QString& path) { return QFileInfo(path).fileName(); }

ScriptRead ReadScriptFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return Refused(path, QStringLiteral("the file does not exist"));
    if (info.isDir()) return Refused(path, QStringLiteral("it is a folder"));
    // A pipe or a device could block the read or never end.
    if (!info.isFile()) return Refused(path, QStringLiteral("it is not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Refused(path, file.errorString());
    // Read in pieces until the end rather than trusting size(): some files claim 0 and still hold text. One
    // byte past the limit tells a file at the limit from a larger one.
    constexpr qint64 kPiece = 1024 * 1024;
    QByteArray bytes;
    while (bytes.size() <= kMaxScriptFileBytes) {
        const QByteArray piece = file.read(qMin(kPiece, kMaxScriptFileBytes + 1 - bytes.size()));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) return Refused(path, file.errorString());
    if (bytes.size() > kMaxScriptFileBytes) {
        return Refused(path,
                       QStringLiteral("it is larger than %1 MB").arg(kMaxScriptFileBytes / (1024 * 1024)));
    }

    // Stateless: a sequence cut off at the end of the file counts as invalid instead of being held back.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return Refused(path, QStringLiteral("it is not UTF-8 text"));
    if (LongestLine(text) > kMaxScriptLineLength) {
        return Refused(path,
                       QStringLiteral("it has a line longer than %1 characters").arg(kMaxScriptLineLength));
    }
    return {true, std::move(text), {}};
}

std::optional<QString> WriteScriptFile(const QString& path, const QString& text) {
    if (QFileInfo(path).isDir())
        return SaveError(path, QStringLiteral("a folder of that name is in the way"));
    QSaveFile file(path);
    // Unbuffered: a text that fits the device's buffer would otherwise reach the disk only inside commit(),
    // which does not notice that this last write failed and puts the cut-off file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return SaveError(path, file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return SaveError(path, reason);
    }
    if (!file.commit()) return SaveError(path, file.errorString());
    return std::nullopt;
}

}  // namespace motion
