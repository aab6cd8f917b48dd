#include "motion/script_edit.hpp"

#include <QDropEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>
#include <utility>

#include "motion/script_file.hpp"

namespace motion {

ScriptEdit::ScriptEdit(QWidget* parent, std::function<void(const QString&)> report)
    : QPlainTextEdit(parent), mReport(std::move(report)) {}

void ScriptEdit::insertFromMimeData(const QMimeData* source) {
    if (!source) return;
    const QString text = source->text();
    // Text moved within the script was in it already, and the editor has taken it out before it goes in
    // again: refused now, it would be lost.
    if (mInsertion != Insertion::MoveWithin) {
        // The document as it stands, a line separator still a break inside its block.
        const QString held = document()->toRawText();
        const QTextCursor at = textCursor();
        const LineCount result =
            Joined(Joined(CountLines(QStringView(held).first(at.selectionStart())), CountLines(text)),
                   CountLines(QStringView(held).sliced(at.selectionEnd())));
        if (const std::optional<QString> reason = BeyondBounds(result)) {
            mRefused = true;
            const QString message = (mInsertion == Insertion::Drop ? QStringLiteral("Could not drop: %1.")
                                                                   : QStringLiteral("Could not paste: %1."))
                                        .arg(*reason);
            if (mInsertion == Insertion::Paste) {
                mReport(message);
            } else {
                // Shown once the drop has ended: the box must not hold the program the text came from.
                QMetaObject::invokeMethod(
                    this, [this, message] { mReport(message); }, Qt::QueuedConnection);
            }
            return;
        }
    }
    // The editor would read a source that offers Markdown first as Markdown, which is not what was counted.
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
}

void ScriptEdit::dropEvent(QDropEvent* event) {
    // A move within the script area: its drags start from its viewport.
    const bool within = event->source() == viewport() && event->dropAction() == Qt::MoveAction;
    const QScopedValueRollback<Insertion> insertion(mInsertion,
                                                    within ? Insertion::MoveWithin : Insertion::Drop);
    mRefused = false;
    QPlainTextEdit::dropEvent(event);
    if (mRefused) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

}  // namespace motion
