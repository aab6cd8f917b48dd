#pragma once

// The "Long packet MOTION" window: the motion editor. A list of script documents on the left, the script
// text on the right, buttons that take torque and pose lines from the pose panel and put a pose line back
// on it, and the playback of a script as timed long packets. It closes together with the pose panel.

#include <QList>
#include <array>
#include <optional>

#include "motion/document_dialogs.hpp"
#include "motion/script.hpp"
#include "motion/script_documents.hpp"
#include "motion/script_edit.hpp"
#include "platform/appwindow.hpp"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class QUrl;

class Window9 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window9.Window9";
    static Window9* ImplicitInstance();

    Window9();

    // Index 1 "ON", index 0 "OFF": the index is the torque mode.
    std::array<QPushButton*, 2> TorquePB{};
    QPushButton* PosePB = nullptr;
    motion::ScriptEdit* mEF = nullptr;
    QPushButton* StartPB = nullptr;
    // The start delay of a playback, then its step: one shot per arming.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QPushButton* PosePB1 = nullptr;
    QLabel* TrqLv = nullptr;
    QListWidget* flb = nullptr;
    QLabel* TrqLv1 = nullptr;
    QToolButton* BevelButton2 = nullptr;
    QToolButton* BevelButton1 = nullptr;
    QToolButton* SaveBB = nullptr;
    QLabel* filenamelv = nullptr;

    // The playback queue, front first: what "Start" parsed and the steps have not sent yet. Always whole
    // entries: "Start" builds a new queue completely before it replaces this one.
    QList<motion::QueueEntry> mQueue;

    // Event handlers; a handler of a control array takes the member's index. Public so tests can run the
    // timers' handlers directly.
    void TorquePB_Action(int index);
    void PosePB_Action();
    void StartPB_Action();
    void Timer1_Action();
    void Timer2_Action();
    void PosePB1_Action();
    void flb_Open();
    void flb_Change();
    // Opens the dropped files in their order, each as a new document selected in turn; folders and items
    // that are not local files are skipped.
    void flb_DropObject(const QList<QUrl>& items);
    void BevelButton2_Action();
    void BevelButton1_Action();
    void SaveBB_Action();

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();
    bool _FileSave_Action();

    // Writes a Move line of the pose panel's ticked rows and move time in place of mEF's selection.
    void DoReadPose();
    // Appends a new untitled document and selects it.
    void MakeNewData();
    // Reads the file, or the one chosen in the open dialog when none is given, into a new document and
    // selects it. A file that cannot be read is reported and adds nothing.
    void OpenData(const std::optional<QString>& path = std::nullopt);
    // Writes the current document to its file, asking for one when it has none.
    void SaveData();
    // Before the pair closes: an edited document with a file is written, and each document whose text is
    // on no disk is offered to be saved, discarded, or kept by going back. False when the user goes back
    // (or a save fails): the pair is then not to close.
    bool CloseDocuments();

protected:
    bool Event_CancelClose() override;
    void Event_Close() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void Event_Open();
    // mEF keeps its left and top and follows the right edge and the bottom edge (20 pixels above it).
    void FollowResize();
    // Puts a line from the pose panel in place of mEF's selection, unless the script would then be beyond
    // the bounds of a file: then says why.
    void InsertLine(const QString& line);
    // Puts the text parsed by "Start" into the editor where it differs from what the editor holds.
    void WriteBackScript(const QString& text);
    // Selects a script line, from its first character for its length, as far as the present text holds
    // it, and scrolls so that about four lines stand above it.
    void HighlightLine(qsizetype line, qsizetype length);
    // Leaves the current document (writing it when it was edited) and shows `row` (-1: none). Runs only
    // from flb_Change, so the list always shows the row this makes current.
    void ChangeData(int row);
    // Brings flb's rows up to the documents: new rows appended in their colour, changed names shown.
    void ShowRows();
    // The rows, and the label the current document's name, as a document is named after its file.
    void ShowNames();

    motion::ScriptDocuments mDocuments;
    motion::DialogDocumentIo mDocumentIo;
};
