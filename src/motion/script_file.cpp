#include "motion/script_file.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <csignal>

#include "motion/script.hpp"

namespace motion {

namespace {

QString OpenError(const QString& path, const QString& reason) {
    return QStringLiteral("Could not open “%1”: %2.").arg(ScriptFileName(path), reason);
}

SaveFailure SaveError(const QString& path, const QString& reason, bool damaged = false) {
    QString message = QStringLiteral("Could not save “%1”: %2.").arg(ScriptFileName(path), reason);
    if (damaged) message += QStringLiteral(" The file on disk may now be incomplete; the text is still in the editor.");
    return {message, damaged};
}

ScriptRead Refused(const QString& path, const QString& reason) {
    return {false, {}, false, OpenError(path, reason)};
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Unbuffered: a text that fits the device's buffer would otherwise reach the disk only inside commit(),
// which does not notice that this last write failed and puts the cut-off file in place of the old one.
constexpr QIODevice::OpenMode kWriteMode = QIODevice::WriteOnly | QIODevice::Unbuffered;

// nullopt when every byte is written, otherwise the reason. Qt takes a write that the system cuts short (a
// full disk, the file size limit) for a success of fewer bytes and keeps no reason: the rest is written
// again, and that write fails with the system's own.
std::optional<QString> WriteAll(QFileDevice& file, const QByteArray& bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            return file.error() != QFileDevice::NoError ? file.errorString()
                                                        : QStringLiteral("the file was not written whole");
        }
        done += written;
    }
    return std::nullopt;
}

// The file's old bytes, to put back should a write in place fail; nullopt when there is no file to keep.
std::optional<QByteArray> OldBytes(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > kMaxScriptFileBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// A write in place that failed has cut the file short: its old bytes go back, unless it still holds them.
// False when the file may now hold less than it did: its bytes could not be kept, or did not all go back.
[[nodiscard]] bool PutBack(const QString& path, const std::optional<QByteArray>& old) {
    if (!old) return !QFileInfo::exists(path);
    if (OldBytes(path) == old) return true;
    QFile file(path);
    return file.open(kWriteMode | QIODevice::ExistingOnly) && !WriteAll(file, *old);
}

// Writes over the file's own bytes, for a file that cannot be replaced whole. Opening it empties it, so its
// bytes are kept first, to put back should the write fail.
std::optional<SaveFailure> WriteInPlace(const QString& path, const QByteArray& bytes) {
    const std::optional<QByteArray> old = OldBytes(path);
    QFile file(path);
    // Opened without creating: a sticky folder refuses even root a create-open of a file that another user
    // owns there (fs.protected_regular), though it lets the file itself be written.
    if (!file.open(kWriteMode | QIODevice::ExistingOnly)) return SaveError(path, file.errorString());
    const std::optional<QString> reason = WriteAll(file, bytes);
    file.close();
    if (!reason) return std::nullopt;
    return SaveError(path, *reason, !PutBack(path, old));
}

}  // namespace

LineCount CountLines(QStringView text) {
    LineCount count;
    qsizetype length = 0;  // of the block so far
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        switch (LineBreakAt(c)) {
            case LineBreak::None:
                ++length;
                break;
            case LineBreak::InBlock:
                ++count.lines;
                ++length;
                break;
            case LineBreak::NewBlock:
                ++count.lines;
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
    joined.lines = before.lines + after.lines - 1;
    joined.blocks = before.blocks + after.blocks - 1;
    joined.first = before.blocks == 1 ? before.first + after.first : before.first;
    joined.last = after.blocks == 1 ? before.last + after.last : after.last;
    joined.longest = std::max({before.longest, after.longest, before.last + after.first});
    return joined;
}

std::optional<QString> BeyondBounds(const LineCount& count) {
    if (count.longest > kMaxScriptLineLength)
        return QStringLiteral("it has a line longer than %1 characters").arg(kMaxScriptLineLength);
    if (count.lines > kMaxScriptLines)
        return QStringLiteral("it has more than %1 lines").arg(kMaxScriptLines);
    return std::nullopt;
}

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
    if (const std::optional<QString> reason = BeyondBounds(CountLines(text))) return Refused(path, *reason);
    return {true, std::move(text), bytes.startsWith(kByteOrderMark), {}};
}

std::optional<SaveFailure> WriteScriptFile(const QString& path, const QString& text, bool byteOrderMark) {
    if (QFileInfo(path).isDir())
        return SaveError(path, QStringLiteral("a folder of that name is in the way"));
    const QByteArray bytes = (byteOrderMark ? QByteArray(kByteOrderMark) : QByteArray()) + text.toUtf8();
    QSaveFile file(path);
    if (!file.open(kWriteMode)) {
        // The folder may refuse the temporary file while the file itself can be written.
        if (QFileInfo(path).isFile()) return WriteInPlace(path, bytes);
        return SaveError(path, file.errorString());
    }
    if (const std::optional<QString> reason = WriteAll(file, bytes)) {
        file.cancelWriting();
        return SaveError(path, *reason);
    }
    if (!file.commit()) {
        // A sticky folder such as /tmp lets only the owner of a file (or of the folder) replace it, though
        // the file may be open to writes from everyone.
        if (file.error() == QFileDevice::RenameError && QFileInfo(path).isFile()) {
            return WriteInPlace(path, bytes);
        }
        return SaveError(path, file.errorString());
    }
    return std::nullopt;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace motion
