#pragma once

// The motion editor's script area. It holds the bounds that Open checks of a file (lines, line length,
// size) for every edit, however it is made: typed, pasted, dropped, dragged within, put in by a button or
// run from the Edit menu or the area's own context menu. The area keeps a count of every block it holds,
// brought up to date as each edit lands; an edit that takes the script past a bound is taken back whole,
// with Undo and Redo left as they were, so that every script saved opens again. A text put in from outside,
// and a selection cut or deleted, are measured before the edit, so that a refused one costs nothing.

#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/edit_commands.hpp"

namespace motion {

class ScriptEdit : public QPlainTextEdit, public platform::EditCommandTarget {
    Q_OBJECT
public:
    // `report` shows why a paste or a drop was refused; it may run a modal box.
    ScriptEdit(QWidget* parent, std::function<void(const QString&)> report);

    // Puts `text` in place of the selection, as typing does, unless the script would then be beyond its
    // bounds: then nothing changes, and the reason comes back ("it has more than 100000 lines").
    [[nodiscard]] std::optional<QString> Insert(const QString& text);

    void RunEditCommand(const QString& itemName, const std::function<void()>& command) override;

    struct Totals;

protected:
    // Keys and input methods.
    bool event(QEvent* event) override;
    // Mouse buttons (the middle one pastes), drags and drops.
    bool viewportEvent(QEvent* event) override;
    // The mouse's and the keyboard's alike. The menu stays up after the event has been handled, so its
    // commands are checked when they are chosen.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Serves paste and drop alike. Inserts the source's plain text, never markup read from it. Refused,
    // with the text left as it was, when the script would then be beyond its bounds.
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Runs `edit`, an edit of the user's; one that takes the script past a bound is taken back, and the
    // reason returned. `alone`: the edit is kept apart from those before it in the undo history, so that
    // taking it back takes back nothing else, and Redo is kept for it to be put back should it be taken
    // back.
    std::optional<QString> Guarded(bool alone, const std::function<void()>& edit);
    // How a command of a menu is held to the bounds.
    enum class Check {
        // It takes the selection out, which is judged before it runs.
        Selection,
        // Undo or Redo: kept in the undo history as it is.
        History,
        // Judged once it has landed; a paste judges its own text first.
        Landed,
    };
    // A command of a menu, named by `verb` ("cut") in the message that says why it was refused; without a
    // verb, it says why itself (a paste).
    void RunMenuCommand(const QString& verb, Check check, const std::function<void()>& command);
    // Puts the selection back where an edit or the record of Redo may have moved it.
    void Select(int anchor, int position);
    // Why taking the selection out would take the script past a bound (only joining lines can).
    std::optional<QString> RefusalOfTakingSelection() const;
    // What Redo would do, a step each: the text it puts in place of a stretch of the script. An edit
    // clears Redo; one that is taken back puts the steps back (PutBackRedo).
    struct RedoStep {
        int from = 0;
        int removed = 0;
        QString added;
    };
    std::vector<RedoStep> RedoSteps();
    void PutBackRedo(const std::vector<RedoStep>& steps);
    // Whether a key could take the script past a bound: only then is it kept apart in the undo history,
    // which otherwise joins a word typed into one step.
    bool KeyNearBounds(const QKeyEvent* key) const;
    // Why the script would be beyond its bounds with the text from `from` to `to` replaced by `text`.
    std::optional<QString> RefusalOfReplacing(int from, int to, QStringView text) const;
    // The counts of the blocks that an edit from `from` with `added` characters has changed.
    void Tally(int from, int added);
    // Why the script as it now stands is beyond its bounds, judged by the blocks changed since
    // mLongestTouched was last reset and against the totals it had before: a script beyond a bound (only
    // code puts one there) may still be cut down.
    std::optional<QString> Breach(const Totals& before) const;

    std::function<void(const QString&)> mReport;
    std::shared_ptr<Totals> mTotals;
    // The longest block that an edit changed, since a guarded edit began.
    qsizetype mLongestTouched = 0;
    // Counts the edits that have landed, so that a guard knows whether one landed under it.
    quint64 mEdits = 0;
    enum class Insertion { Paste, Drop, MoveWithin };
    Insertion mInsertion = Insertion::Paste;
    // Why the insertion under way was refused.
    std::optional<QString> mRefusal;
};

}  // namespace motion
