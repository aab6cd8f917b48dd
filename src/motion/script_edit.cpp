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
#include <iterator>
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
    if (from == to && text.isEmpty()) return std::nullopt;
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
    // Judged only where they grow, as Breach judges them.
    if (result.lines <= mTotals->lines) result.lines = 1;
    if (result.bytes < mTotals->bytes) result.bytes = 0;
    return BeyondBounds(result);
}

std::optional<QString> ScriptEdit::RefusalOf(const std::optional<Replacement>& edit) const {
    return edit ? RefusalOfReplacing(edit->from, edit->to, edit->text) : std::nullopt;
}

ScriptEdit::Replacement ScriptEdit::Selected(const QTextCursor& cursor, QString text) {
    return {cursor.selectionStart(), cursor.selectionEnd(), std::move(text)};
}

ScriptEdit::Replacement ScriptEdit::AfterTakingOut(int start, int end, int from, int to, QString text) const {
    // Back in the text as it is now: the places after the stretch taken out lie its length further on.
    if (to <= start) return {from, end, text + TextBetween(to, start)};
    const int shift = end - start;
    if (from >= start) return {start, to + shift, TextBetween(end, from + shift) + text};
    return {from, to + shift, std::move(text)};
}

QString ScriptEdit::TextBetween(int from, int to) const {
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

std::optional<QString> ScriptEdit::Guarded(const std::function<void()>& edit) {
    QTextDocument* document = this->document();
    // Positions, not a cursor: a cursor would move with the edit.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    const qsizetype outerLongest = std::exchange(mLongestTouched, 0);
    const Totals before = *mTotals;
    const quint64 editsBefore = mEdits;
    const int stepsBefore = document->availableUndoSteps();
    edit();
    std::optional<QString> breach = mEdits != editsBefore ? Breach(before) : std::nullopt;
    if (breach) {
        // Every edit of the user's is judged before it lands; this holds the bounds should an editor that
        // works otherwise let one through. Joined to the step before, it goes only with that step.
        if (document->availableUndoSteps() <= stepsBefore) undo();
        while (document->availableUndoSteps() > stepsBefore) {
            const int steps = document->availableUndoSteps();
            undo();
            if (document->availableUndoSteps() == steps) break;
        }
        // Redo would bring back the edit refused.
        document->clearUndoRedoStacks(QTextDocument::RedoStack);
        Select(anchor, position);
    }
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

namespace {

// Whether the editor takes a key as text to type, as Qt's text controls do: printable characters and tabs,
// never with Ctrl (which makes shortcuts) unless with Alt as well (AltGr).
bool TypesText(const QKeyEvent* key) {
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) || c == u'\t';
}

}  // namespace

std::optional<ScriptEdit::Replacement> ScriptEdit::EditOfKey(const QKeyEvent* key) const {
    if (isReadOnly()) return std::nullopt;
    const QTextCursor cursor = textCursor();
    // The selection, or what a copy of the caret takes when moved so.
    const auto taking = [&cursor](QTextCursor::MoveOperation move) {
        QTextCursor reach = cursor;
        if (!reach.hasSelection()) reach.movePosition(move, QTextCursor::KeepAnchor);
        return Selected(reach);
    };
    // Backspace takes the character before, both halves of a surrogate pair, not all that the caret
    // steps over.
    const auto previousCharacter = [this, &cursor] {
        if (cursor.hasSelection() || cursor.position() == 0) return Selected(cursor);
        int from = cursor.position() - 1;
        if (from > 0 && document()->characterAt(from).isLowSurrogate() &&
            document()->characterAt(from - 1).isHighSurrogate()) {
            --from;
        }
        return Replacement{from, cursor.position(), {}};
    };
    // In the order the editor tries them: the first a key matches is what it does.
    if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy)) return std::nullopt;
    // Tab moves the focus on.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && tabChangesFocus() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return std::nullopt;
    }
    if (key->key() == Qt::Key_Backspace &&
        !(key->modifiers() & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier)))
        return previousCharacter();
    if (key->matches(QKeySequence::InsertParagraphSeparator)) return Selected(cursor, QStringLiteral("\n"));
    if (key->matches(QKeySequence::InsertLineSeparator))
        return Selected(cursor, QString(QChar::LineSeparator));
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return std::nullopt;
    // Judged before it runs, so that a refused cut leaves the clipboard as it was.
    if (key->matches(QKeySequence::Cut)) return Selected(cursor);
    if (key->matches(QKeySequence::Paste)) return std::nullopt;
    if (key->matches(QKeySequence::Delete)) return taking(QTextCursor::NextCharacter);
    if (key->matches(QKeySequence::Backspace)) return previousCharacter();
    if (key->matches(QKeySequence::DeleteEndOfWord)) return taking(QTextCursor::NextWord);
    if (key->matches(QKeySequence::DeleteStartOfWord)) return taking(QTextCursor::PreviousWord);
    if (key->matches(QKeySequence::DeleteEndOfLine)) {
        // From the selection's anchor, even where there is a selection; the last character of a line
        // alone, never the break after it.
        QTextCursor reach = cursor;
        const QTextBlock block = reach.block();
        reach.movePosition(reach.position() == block.position() + block.length() - 2
                               ? QTextCursor::Right
                               : QTextCursor::EndOfBlock,
                           QTextCursor::KeepAnchor);
        return Selected(reach);
    }
    if (!TypesText(key)) return std::nullopt;
    // Typed over, the character after the caret goes.
    if (overwriteMode() && !cursor.hasSelection() && !cursor.atBlockEnd()) {
        QTextCursor reach = cursor;
        reach.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        return Selected(reach, key->text());
    }
    return Selected(cursor, key->text());
}

std::optional<ScriptEdit::Replacement> ScriptEdit::EditOfInputMethod(const QInputMethodEvent* input) const {
    if (isReadOnly()) return std::nullopt;
    const QTextCursor cursor = textCursor();
    const QString& commit = input->commitString();
    // Only text coming in takes the selection out; a change of style alone leaves it.
    const bool typing = !commit.isEmpty() || input->replacementLength() > 0 ||
                        input->preeditString() != cursor.block().layout()->preeditAreaText();
    if (!typing) return std::nullopt;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (commit.isEmpty() && input->replacementLength() == 0) return Selected(cursor);
    // The stretch the text replaces, counted from the caret once the selection is out, in the text as it
    // is then; the editor does not move to a place beyond it.
    const int last = document()->characterCount() - 1 - (end - start);
    int from = start + input->replacementStart();
    if (from < 0 || from > last) from = start;
    int to = from + input->replacementLength();
    if (to < 0 || to > last) to = from;
    if (to < from) std::swap(from, to);
    return AfterTakingOut(start, end, from, to, commit);
}

std::optional<ScriptEdit::Replacement> ScriptEdit::EditOfMoveWithin(const QDropEvent* drop) const {
    const QMimeData* source = drop->mimeData();
    if (isReadOnly() || !source || !QPlainTextEdit::canInsertFromMimeData(source)) return std::nullopt;
    // The editor takes the selection out, then puts the text in where it was dropped.
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const int at = cursorForPosition(drop->position().toPoint()).position();
    // Where it lands once the selection is out: dropped within the selection, where the selection was.
    const int landing = at < start ? at : at > end ? at - (end - start) : start;
    return AfterTakingOut(start, end, landing, landing, source->text());
}

std::optional<QString> ScriptEdit::Insert(const QString& text) {
    if (std::optional<QString> reason = RefusalOf(Selected(textCursor(), text))) return reason;
    return Guarded([this, &text] { insertPlainText(text); });
}

void ScriptEdit::RunMenuCommand(const QString& verb, Check check, const std::function<void()>& command) {
    if (check == Check::History) {
        command();
        return;
    }
    // Judged first, a refused cut leaves the clipboard as it was.
    std::optional<QString> refusal =
        check == Check::Selection ? RefusalOf(Selected(textCursor())) : std::nullopt;
    if (!refusal) refusal = Guarded(command);
    if (refusal) mReport(QStringLiteral("Could not %1: %2.").arg(verb, *refusal));
}

void ScriptEdit::RunEditCommand(const QString& itemName, const std::function<void()>& command) {
    if (itemName == u"EditCopy" || itemName == u"EditSelectAll")
        command();
    else if (itemName == u"EditCut")
        RunMenuCommand(QStringLiteral("cut"), Check::Selection, command);
    else if (itemName == u"EditClear")
        RunMenuCommand(QStringLiteral("clear"), Check::Selection, command);
    else if (itemName == u"EditUndo")
        RunMenuCommand({}, Check::History, command);
    else
        RunMenuCommand(QStringLiteral("paste"), Check::Insertion, command);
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
        {"edit-undo", {}, Check::History, [this] { undo(); }},
        {"edit-redo", {}, Check::History, [this] { redo(); }},
        {"edit-cut", QStringLiteral("cut"), Check::Selection, [this] { cut(); }},
        {"edit-paste", QStringLiteral("paste"), Check::Insertion, [this] { paste(); }},
        {"edit-delete", QStringLiteral("delete"), Check::Selection,
         [this] { textCursor().removeSelectedText(); }},
    };
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        // Copying and selecting change no text.
        if (action->isSeparator() || name == u"edit-copy" || name == u"link-copy" || name == u"select-all")
            continue;
        const auto c = std::find_if(std::begin(commands), std::end(commands), [&name](const auto& command) {
            return name == QLatin1String(command.action);
        });
        // Anything else would change the text unchecked: an item the menu gains (one that puts in Unicode
        // control characters, say), or one that cannot be taken from its maker. The menu goes without it.
        if (c == std::end(commands) || !maker || !disconnect(action, nullptr, maker, nullptr)) {
            action->setVisible(false);
            continue;
        }
        connect(action, &QAction::triggered, this,
                [this, c = *c] { RunMenuCommand(c.verb, c.check, c.command); });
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
            // Undo and Redo move between texts that were all within the bounds.
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
                return QPlainTextEdit::event(event);
            // A key that is not taken has nothing to say.
            if (RefusalOf(EditOfKey(key))) {
                event->accept();
                return true;
            }
            Guarded(base);
            return handled;
        }
        case QEvent::InputMethod: {
            auto* input = static_cast<QInputMethodEvent*>(event);
            if (RefusalOf(EditOfInputMethod(input))) {
                // The text typed is refused, but what the input method shows as it is being composed
                // follows it.
                QInputMethodEvent composing(input->preeditString(), input->attributes());
                Guarded([this, &composing] { QPlainTextEdit::event(&composing); });
                event->accept();
                return true;
            }
            Guarded(base);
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
            if (within) mRefusal = RefusalOf(EditOfMoveWithin(drop));
            if (mRefusal) {
                // The editor only ends the drag: it finds nothing it can take.
                const QScopedValueRollback<Insertion> refused(mInsertion, Insertion::Refused);
                base();
            } else if (const std::optional<QString> breach = Guarded(base)) {
                mRefusal = breach;
            }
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
            Guarded(base);
            return handled;
        default:
            return QPlainTextEdit::viewportEvent(event);
    }
}

void ScriptEdit::insertFromMimeData(const QMimeData* source) {
    if (!source) return;
    const QString text = source->text();
    // A move within the script was judged whole before the drop.
    if (mInsertion != Insertion::MoveWithin) {
        mRefusal = RefusalOf(Selected(textCursor(), text));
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

bool ScriptEdit::canInsertFromMimeData(const QMimeData* source) const {
    return mInsertion != Insertion::Refused && QPlainTextEdit::canInsertFromMimeData(source);
}

}  // namespace motion
