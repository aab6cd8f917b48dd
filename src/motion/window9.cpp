#include "motion/window9.hpp"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "controller/window2.hpp"
#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "pose/pose_rows.hpp"
#include "pose/window8.hpp"

namespace {

platform::AppContext& context() { return *platform::AppContext::Instance(); }

// mEF's distance to the content area's bottom edge; it reaches the right edge.
constexpr int kEditorBottom = 20;
constexpr QRect kEditorPlace{155, 50, 595, 330};
// Lines shown above the one a playback step highlights.
constexpr int kLinesAboveHighlight = 4;

// The editor's text as it holds it: its blocks joined by line feeds, every other character as it stands
// (a line separator, a no-break space), where toPlainText() gives line feeds and blanks.
QString heldText(const QTextDocument* document) {
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QChar(motion::kLineEnding));
    return text;
}

// Alternate rows of the document list are light blue; the selection is drawn over them.
QColor RowColour(int row) { return row % 2 == 0 ? QColor(0xD2, 0xED, 0xF5) : QColor(Qt::white); }

// Takes a drag that carries a local file, as a copy whatever the user proposes: a move would tell the
// program the files came from that they may be deleted.
bool AcceptFilesAsCopy(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!(event->possibleActions() & Qt::CopyAction) ||
        std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

QLabel* makeBoldLabel(QWidget* parent, const char* name, QRect place, const char* text,
                      Qt::Alignment alignment) {
    QLabel* label = platform::MakeLabel(parent, name, place, text, alignment);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

Window9* Window9::ImplicitInstance() { return context().Windows().Instance<Window9>(); }

Window9::Window9() : mDocumentIo(context().UserDialogs(), this, [this] { ShowNames(); }) {
    context().InstallMenuBar(this);
    SetUp(QStringLiteral("Long packet MOTION"), 750, 400, true);
    Content()->setMaximumSize(32000, 32000);
    // Resizable, with a minimise button but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
    AddMenuHandler("FileSave", [this] { return _FileSave_Action(); });
    CreateControls();
    Content()->installEventFilter(this);
}

void Window9::CreateControls() {
    QWidget* window = Content();

    TorquePB[1] = platform::MakeButton(window, "TorquePB", {315, 14, 46, 20}, "ON");
    connect(TorquePB[1], &QPushButton::clicked, this, [this] { TorquePB_Action(1); });
    TorquePB[0] = platform::MakeButton(window, "TorquePB", {373, 14, 46, 20}, "OFF");
    connect(TorquePB[0], &QPushButton::clicked, this, [this] { TorquePB_Action(0); });

    PosePB = platform::MakeButton(window, "PosePB", {169, 14, 80, 20}, "Pose (read)");
    connect(PosePB, &QPushButton::clicked, this, &Window9::PosePB_Action);

    mEF = platform::Placed(
        new motion::ScriptEdit(
            window, [this](const QString& message) { context().UserDialogs().MsgBox(this, message); }),
        "mEF", kEditorPlace);
    // The script area is in the system's default text size, not the controls' size.
    mEF->setFont(QApplication::font());
    mEF->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mEF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mEF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mEF->setTabChangesFocus(true);

    StartPB = platform::MakeButton(window, "StartPB", {650, 14, 80, 20}, "Start");
    connect(StartPB, &QPushButton::clicked, this, &Window9::StartPB_Action);

    Timer1 = MakeTimer("Timer1", 1000);
    connect(Timer1, &QTimer::timeout, this, &Window9::Timer1_Action);
    Timer2 = MakeTimer("Timer2", 300);
    connect(Timer2, &QTimer::timeout, this, &Window9::Timer2_Action);

    PosePB1 = platform::MakeButton(window, "PosePB1", {534, 14, 83, 20}, "Pose (apply)");
    connect(PosePB1, &QPushButton::clicked, this, &Window9::PosePB1_Action);

    TrqLv = makeBoldLabel(window, "TrqLv", {247, 17, 59, 20}, "Torque:", Qt::AlignRight);

    flb = platform::Placed(new QListWidget(window), "flb", {0, 49, 145, 331});
    flb->setFont(QApplication::font());
    flb->setSelectionMode(QAbstractItemView::SingleSelection);
    flb->setDragDropMode(QAbstractItemView::NoDragDrop);
    flb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flb->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(flb, &QListWidget::itemSelectionChanged, this, &Window9::flb_Change);
    flb_Open();

    TrqLv1 = makeBoldLabel(window, "TrqLv1", {11, 6, 43, 20}, "File:", Qt::AlignLeft);

    BevelButton2 =
        platform::MakeBevelButton(window, "BevelButton2", {50, 24, 40, 22}, QStringLiteral("Open"));
    BevelButton1 = platform::MakeBevelButton(window, "BevelButton1", {5, 24, 40, 22}, QStringLiteral("New"));
    SaveBB = platform::MakeBevelButton(window, "SaveBB", {95, 24, 40, 22}, QStringLiteral("Save"));
    SaveBB->setEnabled(false);
    connect(BevelButton2, &QToolButton::clicked, this, &Window9::BevelButton2_Action);
    connect(BevelButton1, &QToolButton::clicked, this, &Window9::BevelButton1_Action);
    connect(SaveBB, &QToolButton::clicked, this, &Window9::SaveBB_Action);

    filenamelv = platform::MakeLabel(window, "filenamelv", {45, 7, 100, 20}, "名称未設定", Qt::AlignLeft);

    const QList<QWidget*> chain = {TorquePB[1], TorquePB[0], PosePB, mEF, StartPB, PosePB1, flb};
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool Window9::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Content() && event->type() == QEvent::Resize) FollowResize();
    // Drops are the window's, not the list's own: the list would otherwise take them as rows of its own.
    if (watched == flb->viewport()) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                AcceptFilesAsCopy(static_cast<QDropEvent*>(event));
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!AcceptFilesAsCopy(drop)) return true;
                // Opened once the drop has ended: a dialog of the opening (a save dialog, a failure) must
                // not hold the program the files were dragged from.
                QMetaObject::invokeMethod(
                    this, [this, items = drop->mimeData()->urls()] { flb_DropObject(items); },
                    Qt::QueuedConnection);
                return true;
            }
            default:
                break;
        }
    }
    return platform::AppWindow::eventFilter(watched, event);
}

void Window9::FollowResize() {
    const QSize size = Content()->size();
    // Below 155 x 70 the area would have no room left: it shrinks to nothing rather than turn negative.
    mEF->setGeometry(kEditorPlace.left(), kEditorPlace.top(), std::max(0, size.width() - kEditorPlace.left()),
                     std::max(0, size.height() - kEditorBottom - kEditorPlace.top()));
}

// Window events

void Window9::RunOpenEvents() { Event_Open(); }

void Window9::Event_Open() {
    context().PoseMotionOpen = true;
    MakeNewData();
}

bool Window9::CloseDocuments() {
    // Whichever window of the pair is closing, neither acts on a timer while the questions are up: no
    // playback step and no move of the pose panel. Going back lets both go on.
    const QList<QPointer<platform::AppWindow>> pair = {this, context().Windows().Existing<Window8>()};
    for (const QPointer<platform::AppWindow>& window : pair) {
        if (window) window->HoldTimers();
    }
    const bool closing = mDocuments.CloseData(mEF->toPlainText(), mDocumentIo);
    for (const QPointer<platform::AppWindow>& window : pair) {
        if (window) window->ReleaseTimers();
    }
    return closing;
}

bool Window9::Event_CancelClose() { return !CloseDocuments(); }

void Window9::Event_Close() {
    context().PoseMotionOpen = false;
    Window8::ImplicitInstance()->close();
}

void Window9::Event_EnableMenuItems() {
    FileClose()->setEnabled(true);
    FileSave()->setEnabled(SaveBB->isEnabled());
}

bool Window9::_FileClose_Action() {
    close();
    return true;
}

bool Window9::_FileSave_Action() {
    SaveData();
    return true;
}

// Documents

void Window9::flb_Open() {
    flb->setAcceptDrops(true);
    flb->viewport()->setAcceptDrops(true);
    flb->viewport()->installEventFilter(this);
}

void Window9::MakeNewData() {
    const int row = mDocuments.MakeNewData();
    ShowRows();
    // Selecting raises flb_Change, as a click on the row would; that shows the document.
    flb->setCurrentRow(row);
}

void Window9::OpenData(const std::optional<QString>& path) {
    // The open dialog comes first; the document left is written (or its save dialog shown) only when the
    // new row is selected.
    const std::optional<int> row = mDocuments.OpenFile(path, mDocumentIo);
    if (!row) return;
    ShowRows();
    flb->setCurrentRow(*row);
}

// A document saved under a file chosen for it is named after it as it is written (ShowNames).
void Window9::SaveData() { mDocuments.SaveData(mEF->toPlainText(), mDocumentIo); }

void Window9::ChangeData(int row) {
    const motion::DocumentView view = mDocuments.ChangeData(row, mEF->toPlainText(), mDocumentIo);
    filenamelv->setText(view.name);
    mEF->setPlainText(view.text);
}

void Window9::ShowNames() {
    ShowRows();
    if (mDocuments.TargetNum() >= 0) filenamelv->setText(mDocuments.Rows()[mDocuments.TargetNum()].name);
}

void Window9::ShowRows() {
    const QList<motion::ScriptDocument>& rows = mDocuments.Rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (row == flb->count()) {
            auto* item = new QListWidgetItem(rows[row].name);
            item->setBackground(RowColour(row));
            flb->addItem(item);
        } else if (flb->item(row)->text() != rows[row].name) {
            flb->item(row)->setText(rows[row].name);
        }
    }
}

void Window9::flb_Change() {
    // After clearSelection() currentRow() still names the old row: only the selected items tell.
    const QList<QListWidgetItem*> selected = flb->selectedItems();
    const int row = selected.isEmpty() ? -1 : flb->row(selected.first());
    SaveBB->setEnabled(row >= 0);
    // File > Save follows "Save" at once, so its shortcut never acts while the button cannot.
    context().RefreshMenus();
    ChangeData(row);
}

void Window9::flb_DropObject(const QList<QUrl>& items) {
    for (const QUrl& item : items) {
        // A closing window has left its documents for good; the rest of the drop is not opened.
        if (IsClosing()) return;
        if (!item.isLocalFile()) continue;
        const QString path = item.toLocalFile();
        if (QFileInfo(path).isDir()) continue;
        OpenData(path);
    }
}

void Window9::BevelButton2_Action() { OpenData(); }

void Window9::BevelButton1_Action() { MakeNewData(); }

void Window9::SaveBB_Action() { SaveData(); }

// Script parsing and playback

void Window9::StartPB_Action() {
    const QString text = motion::NormalizeLineEndings(mEF->toPlainText());
    WriteBackScript(text);

    motion::ParsedScript parsed = motion::ParseScript(text);
    // One assignment of whole entries: a step that runs while the message below is up (its box has an
    // event loop of its own) sends from the new queue, never from a half-made one.
    mQueue = std::move(parsed.entries);
    if (parsed.badLine) {
        // No playback starts; the lines before the bad one play only in one that runs already. Nothing
        // may follow the box: its event loop may have closed this window.
        context().UserDialogs().MsgBox(this, QStringLiteral("Command Error..."));
        return;
    }
    if (!mQueue.isEmpty()) Timer1->start();
}

void Window9::WriteBackScript(const QString& text) {
    // The editor gives its line separators (Shift+Return, pasted or read from a file) back as line feeds,
    // and only once they are line feeds in the editor too does it number the lines as the parse does, so
    // that a step highlights the line it sends. Only the stretch that differs is replaced, in one edit
    // that Undo takes back whole: a text that needs nothing is left alone, and leaves nothing to undo. The
    // caret, without a selection, and the view stay where they were.
    const int caret = mEF->textCursor().selectionStart();
    const int scroll = mEF->verticalScrollBar()->value();
    const QString held = heldText(mEF->document());
    if (held != text) {
        const qsizetype shorter = std::min(held.size(), text.size());
        qsizetype start = 0;
        while (start < shorter && held[start] == text[start]) ++start;
        qsizetype tail = 0;
        while (tail < shorter - start && held[held.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
        const int from = static_cast<int>(start);
        const int oldEnd = static_cast<int>(held.size() - tail);
        const QString stretch = text.sliced(start, text.size() - tail - start);
        // Undo puts the caret back where the edit began, unless the edit's first change is right there:
        // then after the text that undoing the change puts back. A caret there gets the new text put in
        // before the old is taken out, a change whose undo puts nothing back; the slower way, as the
        // document holds both for a moment.
        QTextCursor edit(mEF->document());
        edit.setPosition(caret);
        edit.beginEditBlock();
        edit.setPosition(from);
        if (caret == from) {
            edit.insertText(stretch);
            edit.setPosition(oldEnd + static_cast<int>(stretch.size()), QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        } else {
            edit.setPosition(oldEnd, QTextCursor::KeepAnchor);
            edit.insertText(stretch);
        }
        edit.endEditBlock();
    }
    QTextCursor cursor = mEF->textCursor();
    cursor.setPosition(std::min(caret, mEF->document()->characterCount() - 1));
    mEF->setTextCursor(cursor);
    mEF->verticalScrollBar()->setValue(scroll);
}

void Window9::Timer1_Action() {
    // A step already waiting keeps its time: the new queue goes on from there without a second delay.
    if (!Timer2->isActive()) Timer2->start();
}

void Window9::Timer2_Action() {
    // No step of a closing window comes here, also not from within the event loop of its save dialog:
    // the window base holds its timers from the moment the close is asked.
    if (mQueue.isEmpty()) return;
    const motion::QueueEntry entry = mQueue.takeFirst();
    HighlightLine(entry.line, entry.length);
    // Creates the Packet Controller, unconnected, when it is closed; returns once the packet has left, so
    // the line's period is the wait after its own packet.
    Window2::ImplicitInstance()->DoSend(entry.packet);
    platform::StartTimer(Timer2, entry.period);
}

void Window9::HighlightLine(qsizetype line, qsizetype length) {
    QTextDocument* document = mEF->document();
    // The text may have been edited since "Start": a line that is gone is not highlighted, and a
    // selection never runs past the end.
    if (line < 1 || line > document->blockCount()) return;
    const QTextBlock block = document->findBlockByNumber(static_cast<int>(line - 1));
    const int end = static_cast<int>(std::min<qint64>(qint64{block.position()} + std::max<qint64>(length, 0),
                                                      document->characterCount() - 1));
    QTextCursor cursor(document);
    cursor.setPosition(block.position());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    mEF->setTextCursor(cursor);
    // The scroll bar counts display lines, wrapped ones included.
    mEF->verticalScrollBar()->setValue(std::max(0, block.firstLineNumber() - kLinesAboveHighlight));
}

// Lines from and to the pose panel

void Window9::TorquePB_Action(int index) {
    InsertLine(pose::TorqueLine(Window8::ImplicitInstance()->Rows(), index == 1));
}

void Window9::PosePB_Action() { DoReadPose(); }

void Window9::DoReadPose() {
    Window8* panel = Window8::ImplicitInstance();
    InsertLine(pose::PoseLine(panel->Rows(), panel->MoveTimeText()));
}

void Window9::InsertLine(const QString& line) {
    if (const std::optional<QString> reason = mEF->Insert(line)) {
        context().UserDialogs().MsgBox(this, QStringLiteral("Could not add the line: %1.").arg(*reason));
    }
}

void Window9::PosePB1_Action() {
    // A selection comes with paragraph and line separators and no-break spaces where the whole text, which
    // "Start" reads, has line feeds and spaces: read it as "Start" would.
    const QString selection = motion::AsEditorShows(mEF->textCursor().selectedText());
    if (const std::optional<pose::PoseApply> applied = pose::ReadPoseLine(selection)) {
        Window8::ImplicitInstance()->ApplyPose(*applied);
    }
}
