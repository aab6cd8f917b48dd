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
    return {false, {}, false, OpenError(path, reason)};
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

struct Lines {
    qsizetype count = 1;
    // Between carriage returns and line feeds: a run joined by separators is laid out as one piece.
    qsizetype longest = 0;
};

Lines CountLines(const QString& text) {
    Lines lines;
    qsizetype length = 0;
    QChar previous;
    for (const QChar c : text) {
        const bool newLine = c == u'\n' || c == u'\r';
        if ((newLine && !(c == u'\n' && previous == u'\r')) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            ++lines.count;
        }
        length = newLine ? 0 : length + 1;
        lines.longest = std::max(lines.longest, length);
        previous = c;
    }
    return lines;
}

// The file's old bytes, to put back should a write in place fail; nullopt when there is no file to keep.
std::optional<QByteArray> OldBytes(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > kMaxScriptFileBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// A write in place that failed has cut the file short: its old bytes go back. A file left unchanged, as a
// replacement through a temporary file leaves it, is not touched.
void PutBack(const QString& path, const std::optional<QByteArray>& old) {
    if (!old || OldBytes(path) == old) return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(*old);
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
    // The decoder drops a leading byte order mark: it is no character of the script.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return Refused(path, QStringLiteral("it is not UTF-8 text"));
    const Lines lines = CountLines(text);
    if (lines.longest > kMaxScriptLineLength) {
        return Refused(path,
                       QStringLiteral("it has a line longer than %1 characters").arg(kMaxScriptLineLength));
    }
    if (lines.count > kMaxScriptLines) {
        return Refused(path, QStringLiteral("it has more than %1 lines").arg(kMaxScriptLines));
    }
    return {true, std::move(text), bytes.startsWith(kByteOrderMark), {}};
}

std::optional<QString> WriteScriptFile(const QString& path, const QString& text, bool byteOrderMark) {
    if (QFileInfo(path).isDir())
        return SaveError(path, QStringLiteral("a folder of that name is in the way"));
    QSaveFile file(path);
    // Unbuffered: a text that fits the device's buffer would otherwise reach the disk only inside commit(),
    // which does not notice that this last write failed and puts the cut-off file in place of the old one.
    constexpr QIODevice::OpenMode kMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    std::optional<QByteArray> old;
    if (!file.open(kMode)) {
        // The folder may refuse the temporary file while the file itself can be written: then it is
        // written in place, which empties it first, so its bytes are kept to put back.
        old = OldBytes(path);
        file.setDirectWriteFallback(true);
        if (!file.open(kMode)) return SaveError(path, file.errorString());
    }
    const QByteArray bytes = (byteOrderMark ? QByteArray(kByteOrderMark) : QByteArray()) + text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        PutBack(path, old);
        return SaveError(path, reason);
    }
    if (!file.commit()) {
        const QString reason = file.errorString();
        PutBack(path, old);
        return SaveError(path, reason);
    }
    return std::nullopt;
}

}  // namespace motion
