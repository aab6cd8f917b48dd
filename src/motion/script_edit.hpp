#pragma once

// The motion editor's script area. Text pasted or dropped into it is held to the bounds of a script file:
// the editor would freeze on a text beyond them just as on such a file.

#include <QPlainTextEdit>
#include <functional>

namespace motion {

class ScriptEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // `report` shows why a paste or a drop was refused; it may run a modal box.
    ScriptEdit(QWidget* parent, std::function<void(const QString&)> report);

protected:
    // Serves paste and drop alike. Inserts the source's plain text, never markup read from it. Refused,
    // with the text left as it was, when the script would then be beyond the bounds (BeyondBounds).
    void insertFromMimeData(const QMimeData* source) override;
    // A refused drop is ignored, so that the program the text came from keeps it.
    void dropEvent(QDropEvent* event) override;

private:
    enum class Insertion { Paste, Drop, MoveWithin };
    Insertion mInsertion = Insertion::Paste;
    bool mRefused = false;
    std::function<void(const QString&)> mReport;
};

}  // namespace motion
