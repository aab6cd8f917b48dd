#pragma once

// The motion editor's script area. It holds the bounds that Open checks of a file (lines, line length,
// size) for every edit, however it is made: typed, pasted, dropped, dragged within, put in by a button or
// run from the Edit menu or the area's own context menu, so that every script saved opens again. The area
// keeps a count of every block it holds, brought up to date as each edit lands, and judges each edit
// against it before the edit lands: a refused one changes nothing, Undo, Redo and the clipboard included,
// and costs no more however long the undo history is.

#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>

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
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    // What an edit does to the script, known before it lands: the text from `from` to `to` replaced by
    // `text`.
    struct Replacement {
        int from = 0;
        int to = 0;
        QString text;
    };
    // Runs `edit`, an edit of the user's judged before it runs wherever its result can be known. Should it
    // take the script past a bound all the same, it is taken back and the reason returned.
    std::optional<QString> Guarded(const std::function<void()>& edit);
    // How a command of a menu is held to the bounds.
    enum class Check {
        // It takes the selection out, which is judged before it runs.
        Selection,
        // Undo or Redo: they move between texts that were all within the bounds.
        History,
        // A paste: it judges the text it puts in before it lands.
        Insertion,
    };
    // A command of a menu, named by `verb` ("cut") in the message that says why it was refused.
    void RunMenuCommand(const QString& verb, Check check, const std::function<void()>& command);
    // Puts the selection back where an edit taken back may have moved it.
    void Select(int anchor, int position);
    // The selection replaced by `text`, taken out where there is none.
    static Replacement Selected(const QTextCursor& cursor, QString text = {});
    // Taking the text from `start` to `end` out, then putting `text` in place of the stretch from `from` to
    // `to` of the text as it is then, as one replacement in the text as it is now.
    Replacement AfterTakingOut(int start, int end, int from, int to, QString text) const;
    // What the editor would do with a key, an input method's text or a move of the selection within the
    // script: nullopt where it changes no text, or its change is judged elsewhere (a paste) or needs no
    // judging (Undo, Redo).
    std::optional<Replacement> EditOfKey(const QKeyEvent* key) const;
    std::optional<Replacement> EditOfInputMethod(const QInputMethodEvent* input) const;
    std::optional<Replacement> EditOfMoveWithin(const QDropEvent* drop) const;
    // The characters from `from` to `to`, blocks parted by paragraph separators.
    QString TextBetween(int from, int to) const;
    // Why the script would be beyond its bounds with the text from `from` to `to` replaced by `text`. Like
    // Breach, it lets a script beyond a bound be cut down, and never refuses an edit that changes nothing.
    std::optional<QString> RefusalOfReplacing(int from, int to, QStringView text) const;
    std::optional<QString> RefusalOf(const std::optional<Replacement>& edit) const;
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
    // What the text put in from outside comes from. A move within the script refused before it lands only
    // ends the drag.
    enum class Insertion { Paste, Drop, MoveWithin, Refused };
    Insertion mInsertion = Insertion::Paste;
    // Why the insertion under way was refused.
    std::optional<QString> mRefusal;
};

}  // namespace motion
