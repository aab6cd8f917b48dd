#include "motion/window9.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "controller/window2.hpp"
#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "platform/text.hpp"
#include "pose/window8.hpp"

namespace {

platform::AppContext& context() { return *platform::AppContext::Instance(); }

// mEF's distance to the content area's bottom edge; it reaches the right edge.
constexpr int kEditorBottom = 20;
constexpr QRect kEditorPlace{155, 50, 595, 330};
// Lines shown above the one a playback step highlights.
constexpr int kLinesAboveHighlight = 4;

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

Window9::Window9() {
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

    mEF = platform::Placed(new QPlainTextEdit(window), "mEF", kEditorPlace);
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

    TrqLv1 = makeBoldLabel(window, "TrqLv1", {11, 6, 43, 20}, "File:", Qt::AlignLeft);

    BevelButton2 =
        platform::MakeBevelButton(window, "BevelButton2", {50, 24, 40, 22}, QStringLiteral("Open"));
    BevelButton1 = platform::MakeBevelButton(window, "BevelButton1", {5, 24, 40, 22}, QStringLiteral("New"));
    SaveBB = platform::MakeBevelButton(window, "SaveBB", {95, 24, 40, 22}, QStringLiteral("Save"));
    SaveBB->setEnabled(false);

    filenamelv = platform::MakeLabel(window, "filenamelv", {45, 7, 100, 20}, "名称未設定", Qt::AlignLeft);

    const QList<QWidget*> chain = {TorquePB[1], TorquePB[0], PosePB, mEF, StartPB, PosePB1, flb};
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool Window9::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Content() && event->type() == QEvent::Resize) FollowResize();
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

bool Window9::_FileSave_Action() { return true; }

// Documents

void Window9::MakeNewData() {
    const int row = flb->count();
    flb->addItem(QStringLiteral("名称未設定") + platform::Str(row + 1) + QStringLiteral(".txt"));
    // Selecting raises flb_Change, as a click on the row would.
    flb->setCurrentRow(row);
}

void Window9::flb_Change() {
    // After clearSelection() currentRow() still names the old row: only the selected items tell.
    const QList<QListWidgetItem*> selected = flb->selectedItems();
    SaveBB->setEnabled(!selected.isEmpty());
    filenamelv->setText(selected.isEmpty() ? QString() : selected.first()->text());
    // File > Save follows "Save" at once, so its shortcut never acts while the button cannot.
    if (QApplication::activeWindow() == this) Event_EnableMenuItems();
}

// Script parsing and playback

void Window9::StartPB_Action() {
    const QString typed = mEF->toPlainText();
    const QString text = motion::NormalizeLineEndings(typed);
    // The editor makes every carriage return a line break of its own, so this rarely writes; when it does
    // not, the undo history and the scroll position stay.
    if (text != typed) mEF->setPlainText(text);
    QTextCursor cursor = mEF->textCursor();
    cursor.setPosition(cursor.selectionStart());
    mEF->setTextCursor(cursor);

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

void Window9::Timer1_Action() {
    // A step already waiting keeps its time: the new queue goes on from there without a second delay.
    if (!Timer2->isActive()) Timer2->start();
}

void Window9::Timer2_Action() {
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
    mEF->insertPlainText(motion::TorqueLine(Window8::ImplicitInstance()->Rows(), index == 1));
}

void Window9::PosePB_Action() { DoReadPose(); }

void Window9::DoReadPose() {
    Window8* pose = Window8::ImplicitInstance();
    mEF->insertPlainText(motion::PoseLine(pose->Rows(), pose->mvtEF->text()));
}

void Window9::PosePB1_Action() {
    QString selection = mEF->textCursor().selectedText();
    // A selection comes with paragraph separators and no-break spaces where the whole text, which "Start"
    // reads, has line feeds and spaces: read it as "Start" would.
    selection.replace(QChar::ParagraphSeparator, QChar(motion::kLineEnding)).replace(QChar::Nbsp, u' ');
    if (const std::optional<motion::PoseApply> pose = motion::ReadPoseLine(selection)) {
        Window8::ImplicitInstance()->ApplyPose(*pose);
    }
}
