#include "motion/script_edit.hpp"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "motion/script_bounds.hpp"

namespace motion {

// The sums of the counts of every block of the script area. Each block's bytes take one for the break
// after it, the last one's too.
struct ScriptEdit::Totals {
    qsizetype lines = 0;
    qsizetype bytes = 0;
};

namespace {

// One block's share of the totals. The document deletes it with its block, which takes the block's share
// out of the totals: an edit that joins or removes blocks needs no count of what it took away.
class BlockTally : public QTextBlockUserData {
public:
    explicit BlockTally(std::shared_ptr<ScriptEdit::Totals> totals) : mTotals(std::move(totals)) {}
    ~BlockTally() override {
        mTotals->lines -= lines;
        mTotals->bytes -= bytes;
    }
    BlockTally(const BlockTally&) = delete;
    BlockTally& operator=(const BlockTally&) = delete;

    void Set(const LineCount& count) {
        mTotals->lines += count.lines - lines;
        mTotals->bytes += count.bytes + 1 - bytes;
        lines = count.lines;
        bytes = count.bytes + 1;
    }

    qsizetype lines = 0;
    qsizetype bytes = 0;

private:
    std::shared_ptr<ScriptEdit::Totals> mTotals;
};

BlockTally* TallyOf(const QTextBlock& block) { return dynamic_cast<BlockTally*>(block.userData()); }

// The characters of a block, its line separators among them, without the break that ends it.
qsizetype BlockLength(const QTextBlock& block) { return block.isValid() ? block.length() - 1 : 0; }

}  // namespace

ScriptEdit::ScriptEdit(QWidget* parent, std::function<void(const QString&)> report)
    : QPlainTextEdit(parent), mReport(std::move(report)), mTotals(std::make_shared<Totals>()) {
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { Tally(from, added); });
    Tally(0, document()->characterCount());
}

void ScriptEdit::Tally(int from, int added) {
    ++mEdits;
    const QTextBlock last = document()->findBlock(from + added);
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        BlockTally* tally = TallyOf(block);
        if (!tally) {
            tally = new BlockTally(mTotals);
            block.setUserData(tally);
        }
        const LineCount count = CountLines(block.text());
        tally->Set(count);
        mLongestTouched = std::max(mLongestTouched, count.longest);
        if (block == last) break;
    }
}

std::optional<QString> ScriptEdit::Breach(const Totals& before) const {
    LineCount count;
    count.lines = mTotals->lines > before.lines ? mTotals->lines : 1;
    count.longest = mLongestTouched;
    count.bytes = mTotals->bytes > before.bytes ? mTotals->bytes - 1 : 0;
    return BeyondBounds(count);
}

std::optional<QString> ScriptEdit::RefusalOfReplacing(int from, int to, QStringView text) const {
    const QTextBlock first = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(to);
    const QString firstText = first.text();
    const QString lastText = last.text();
    const LineCount region =
        Joined(Joined(CountLines(QStringView(firstText).first(from - first.position())), CountLines(text)),
               CountLines(QStringView(lastText).sliced(to - last.position())));
    // The blocks the edit replaces leave the totals; the region it makes takes their place.
    Totals replaced;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const BlockTally* tally = TallyOf(block)) {
            replaced.lines += tally->lines;
            replaced.bytes += tally->bytes;
        }
        if (block == last) break;
    }
    LineCount result = region;
    result.lines = mTotals->lines - replaced.lines + region.lines;
    // The totals hold a break after the last block as well; the region, only those between its blocks.
    result.bytes = mTotals->bytes - replaced.bytes + region.bytes;
    return BeyondBounds(result);
}

std::optional<QString> ScriptEdit::Guarded(bool alone, const std::function<void()>& edit) {
    QTextDocument* document = this->document();
    // Positions, not a cursor: a cursor would move with the edit.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    const qsizetype outerLongest = std::exchange(mLongestTouched, 0);
    // Only an edit that may be refused needs them.
    const std::vector<RedoStep> redo = alone ? RedoSteps() : std::vector<RedoStep>();
    mLongestTouched = 0;
    if (textCursor().anchor() != anchor || textCursor().position() != position) Select(anchor, position);
    const Totals before = *mTotals;
    const quint64 editsBefore = mEdits;
    const int stepsBefore = document->availableUndoSteps();
    const bool wasModified = document->isModified();
    // The editor starts a new step of the undo history after the document is marked unmodified, as after
    // a save: the edit's first change is then joined to none made before it. An edit block would do the
    // same, but the editor lays out a key's change only once the block has closed, and reads the layout
    // before that.
    if (alone) document->setModified(false);
    edit();
    std::optional<QString> breach = mEdits != editsBefore ? Breach(before) : std::nullopt;
    if (breach) {
        // Joined to the step before after all (a key thought far from any bound): only taking that back
        // too takes this one out.
        if (document->availableUndoSteps() <= stepsBefore) undo();
        while (document->availableUndoSteps() > stepsBefore) {
            const int steps = document->availableUndoSteps();
            undo();
            if (document->availableUndoSteps() == steps) break;
        }
        // Redo brings back what it had before, never the refused edit.
        document->clearUndoRedoStacks(QTextDocument::RedoStack);
        PutBackRedo(redo);
        Select(anchor, position);
    }
    if (alone && (breach || mEdits == editsBefore)) document->setModified(wasModified);
    mLongestTouched = breach ? outerLongest : std::max(outerLongest, mLongestTouched);
    return breach;
}

void ScriptEdit::Select(int anchor, int position) {
    const int last = document()->characterCount() - 1;
    QTextCursor cursor(document());
    cursor.setPosition(std::min(anchor, last));
    cursor.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool ScriptEdit::KeyNearBounds(const QKeyEvent* key) const {
    // A key that moves the caret or the selection changes no text.
    if (key->text().isEmpty()) {
        switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                return false;
            default:
                break;
        }
    }
    // Undo and Redo only go between texts that were within the bounds, and add no step of their own.
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return false;
    // A key puts its text in place of the selection, or takes out a character or a word next to it,
    // which may join its line to the one before or after.
    const qsizetype inserted = key->text().size() + 1;
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    qsizetype joined =
        inserted + BlockLength(first.previous()) + BlockLength(first) + BlockLength(last.next());
    if (last != first) joined += BlockLength(last);
    // A character takes at most four bytes, a break one.
    return joined > kMaxScriptLineLength || mTotals->lines + inserted > kMaxScriptLines ||
           mTotals->bytes - 1 + 4 * inserted > kMaxScriptTextBytes;
}

std::optional<QString> ScriptEdit::Insert(const QString& text) {
    const QTextCursor cursor = textCursor();
    if (std::optional<QString> reason =
            RefusalOfReplacing(cursor.selectionStart(), cursor.selectionEnd(), text)) {
        return reason;
    }
    return Guarded(false, [this, &text] { insertPlainText(text); });
}

std::vector<ScriptEdit::RedoStep> ScriptEdit::RedoSteps() {
    QTextDocument* document = this->document();
    std::vector<RedoStep> steps;
    if (!document->isRedoAvailable()) return steps;
    // A step's changes, as one stretch of the text before it replaced by one of the text after it. Qt
    // reports a step as one change; should it report more, the whole text stands for them.
    struct Change {
        int from = 0, removed = 0, added = 0;
    };
    Change change;
    int changes = 0;
    const auto record = [&change, &changes](int from, int removed, int added) {
        change = {from, removed, added};
        ++changes;
    };
    const QMetaObject::Connection watch = connect(document, &QTextDocument::contentsChange, this, record);
    int redone = 0;
    while (document->isRedoAvailable()) {
        // Counted by Undo's steps: Qt 6.4 counts those of Redo as none.
        const int done = document->availableUndoSteps();
        const int lengthBefore = document->characterCount() - 1;
        changes = 0;
        document->redo();
        if (document->availableUndoSteps() == done) break;
        ++redone;
        const int last = document->characterCount() - 1;
        if (changes == 0) continue;
        if (changes > 1) change = {0, lengthBefore, last};
        QTextCursor cursor(document);
        cursor.setPosition(std::min(change.from, last));
        cursor.setPosition(std::min(change.from + change.added, last), QTextCursor::KeepAnchor);
        steps.push_back({change.from, change.removed, cursor.selectedText()});
    }
    disconnect(watch);
    for (; redone > 0; --redone) document->undo();
    return steps;
}

void ScriptEdit::PutBackRedo(const std::vector<RedoStep>& steps) {
    QTextDocument* document = this->document();
    int made = 0;
    for (const RedoStep& step : steps) {
        const int stepsBefore = document->availableUndoSteps();
        // A step of its own, as it was, never joined to the one before.
        document->setModified(false);
        const int last = document->characterCount() - 1;
        QTextCursor cursor(document);
        cursor.setPosition(std::min(step.from, last));
        cursor.setPosition(std::min(step.from + step.removed, last), QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.insertText(step.added);
        cursor.endEditBlock();
        if (document->availableUndoSteps() != stepsBefore) ++made;
    }
    for (; made > 0; --made) document->undo();
}

std::optional<QString> ScriptEdit::RefusalOfTakingSelection() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return std::nullopt;
    return RefusalOfReplacing(cursor.selectionStart(), cursor.selectionEnd(), {});
}

void ScriptEdit::RunMenuCommand(const QString& verb, Check check, const std::function<void()>& command) {
    // Judged first, a refused cut leaves the clipboard as it was.
    std::optional<QString> refusal = check == Check::Selection ? RefusalOfTakingSelection() : std::nullopt;
    if (!refusal) refusal = Guarded(check != Check::History, command);
    if (refusal && !verb.isEmpty()) mReport(QStringLiteral("Could not %1: %2.").arg(verb, *refusal));
}

void ScriptEdit::RunEditCommand(const QString& itemName, const std::function<void()>& command) {
    if (itemName == u"EditCopy" || itemName == u"EditSelectAll")
        command();
    else if (itemName == u"EditCut")
        RunMenuCommand(QStringLiteral("cut"), Check::Selection, command);
    else if (itemName == u"EditClear")
        RunMenuCommand(QStringLiteral("clear"), Check::Selection, command);
    else if (itemName == u"EditUndo")
        RunMenuCommand(QStringLiteral("undo"), Check::History, command);
    else
        RunMenuCommand({}, Check::Landed, command);
}

void ScriptEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // The editor's own commands of the menu are sent to the one that makes the menu; they are taken from
    // it and run here instead.
    QObject* maker = nullptr;
    for (QObject* child : children()) {
        if (child->inherits("QWidgetTextControl")) maker = child;
    }
    const struct {
        const char* action;
        QString verb;
        Check check;
        std::function<void()> command;
    } commands[] = {
        {"edit-undo", QStringLiteral("undo"), Check::History, [this] { undo(); }},
        {"edit-redo", QStringLiteral("redo"), Check::History, [this] { redo(); }},
        {"edit-cut", QStringLiteral("cut"), Check::Selection, [this] { cut(); }},
        {"edit-paste", {}, Check::Landed, [this] { paste(); }},
        {"edit-delete", QStringLiteral("delete"), Check::Selection,
         [this] { textCursor().removeSelectedText(); }},
    };
    for (QAction* action : menu->actions()) {
        for (const auto& c : commands) {
            if (action->objectName() != QLatin1String(c.action)) continue;
            // Where the command cannot be taken from its maker, the menu goes without it.
            if (!maker || !disconnect(action, nullptr, maker, nullptr)) {
                action->setVisible(false);
                break;
            }
            connect(action, &QAction::triggered, this,
                    [this, c] { RunMenuCommand(c.verb, c.check, c.command); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool ScriptEdit::event(QEvent* event) {
    bool handled = false;
    const auto base = [this, event, &handled] { handled = QPlainTextEdit::event(event); };
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A key that is not taken has nothing to say. A cut is judged before it runs, so that a refused
            // one leaves the clipboard as it was.
            if (key->matches(QKeySequence::Cut) && RefusalOfTakingSelection()) {
                event->accept();
                return true;
            }
            Guarded(KeyNearBounds(key), base);
            return handled;
        }
        case QEvent::InputMethod: {
            const auto* input = static_cast<QInputMethodEvent*>(event);
            Guarded(!input->commitString().isEmpty() || input->replacementLength() != 0, base);
            return handled;
        }
        default:
            return QPlainTextEdit::event(event);
    }
}

bool ScriptEdit::viewportEvent(QEvent* event) {
    bool handled = false;
    const auto base = [this, event, &handled] { handled = QPlainTextEdit::viewportEvent(event); };
    switch (event->type()) {
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // A move within the script area: its drags start from its viewport.
            const bool within = drop->source() == viewport() && drop->dropAction() == Qt::MoveAction;
            const QScopedValueRollback<Insertion> insertion(mInsertion,
                                                            within ? Insertion::MoveWithin : Insertion::Drop);
            mRefusal.reset();
            // The editor takes the moved text out before it puts it in again: refused then, the move is
            // taken back whole.
            if (const std::optional<QString> breach = Guarded(true, base)) mRefusal = breach;
            if (mRefusal) {
                // Not taken: the program the text came from keeps it, this one included.
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                // Shown once the drop has ended: the box must not hold the program the text came from.
                QMetaObject::invokeMethod(
                    this,
                    [this, message = QStringLiteral("Could not drop: %1.").arg(*mRefusal)] {
                        mReport(message);
                    },
                    Qt::QueuedConnection);
            }
            return handled;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The middle button pastes, and a move may start a drag whose drop lands here.
            Guarded(false, base);
            return handled;
        default:
            return QPlainTextEdit::viewportEvent(event);
    }
}

void ScriptEdit::insertFromMimeData(const QMimeData* source) {
    if (!source) return;
    const QString text = source->text();
    // Text moved within the script was in it already, and the editor has taken it out before it goes in
    // again: the move is judged whole once it is done.
    if (mInsertion != Insertion::MoveWithin) {
        const QTextCursor at = textCursor();
        mRefusal = RefusalOfReplacing(at.selectionStart(), at.selectionEnd(), text);
        if (mRefusal) {
            // A drop says why once it has ended.
            if (mInsertion == Insertion::Paste)
                mReport(QStringLiteral("Could not paste: %1.").arg(*mRefusal));
            return;
        }
    }
    // The editor would read a source that offers Markdown first as Markdown, which is not what was counted.
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
}

}  // namespace motion
