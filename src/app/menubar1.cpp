#include "app/menubar1.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/appwindow.hpp"
#include "platform/edit_commands.hpp"

namespace {

// Marks an entry that gets no shortcut at all (the separators), as opposed to an empty one.
const QString kNoShortcut = QStringLiteral("\x01");

// Linux has no first responder to send the Edit commands to: they go to the text widget with the focus.
// `clear` deletes the selection, the one command the widgets name differently.
template <class Edit, class Clear>
void runOnTextEdit(Edit* edit, const QString& item, Clear clear) {
    // The widgets' own commands change even a read-only text; only the user's typing is kept out of it.
    // A read-only field lets its text be selected and copied, nothing more.
    if (edit->isReadOnly() && item != u"EditCopy" && item != u"EditSelectAll") return;
    if (item == u"EditUndo")
        edit->undo();
    else if (item == u"EditCut")
        edit->cut();
    else if (item == u"EditCopy")
        edit->copy();
    else if (item == u"EditPaste")
        edit->paste();
    else if (item == u"EditClear")
        clear(edit);
    else if (item == u"EditSelectAll")
        edit->selectAll();
}

void removeSelection(auto* edit) { edit->textCursor().removeSelectedText(); }

MenuBar1* gMenuBar = nullptr;

}  // namespace

MenuBar1::MenuBar1() {
    gMenuBar = this;
    // File menu, then Edit menu: the order in which they stand in the bar.
    build("FileMenu", QStringLiteral("ファイル"),
          {{"FilePacketMakeWindow", "Open PacketMaker", ""},
           {"FilePacketControllerWindow", "Open PacketController", ""},
           {"FileOpenLongpacketPOSEMOTION", "Open Long packet POSE/MOTION", ""},
           {"FileClose", "Close", "Ctrl+W"},
           {"UntitledSeparator0", "-", kNoShortcut},
           {"FileSave", "Save", "Ctrl+S"},
           {"UntitledSeparator", "-", kNoShortcut},
           {"FileQuit", "Quit", "Ctrl+Q"}});
    build("EditMenu", QStringLiteral("編集"),
          {{"EditUndo", "Undo", "Ctrl+Z"},
           {"UntitledMenu1", "-", kNoShortcut},
           {"EditCut", "Cut", "Ctrl+X"},
           {"EditCopy", "Copy", "Ctrl+C"},
           {"EditPaste", "Paste", "Ctrl+V"},
           {"EditClear", "Clear", ""},
           {"UntitledMenu0", "-", kNoShortcut},
           {"EditSelectAll", "Select All", "Ctrl+A"}});

    mItems["FileQuit"]->setMenuRole(QAction::QuitRole);
    connect(mItems["FileClose"], &QAction::triggered, this, [this] { routeToFront("FileClose"); });
    connect(mItems["FileSave"], &QAction::triggered, this, [this] { routeToFront("FileSave"); });
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
        connect(mItems[name], &QAction::triggered, this,
                [this, name] { editAction(QString::fromLatin1(name)); });
    }
}

MenuBar1::~MenuBar1() {
    if (gMenuBar == this) gMenuBar = nullptr;
}

MenuBar1* MenuBar1::Instance() { return gMenuBar; }

void MenuBar1::build(const QString& menuName, const QString& menuText,
                     const QList<std::tuple<QString, QString, QString>>& entries) {
    auto* menu = new QAction(menuText, this);
    menu->setObjectName(menuName);
    menu->setShortcut(QKeySequence());
    mItems.insert(menuName, menu);
    mMenuOrder.append(menuName);
    QStringList names;
    for (const auto& [name, text, shortcut] : entries) {
        auto* item = new QAction(text, this);
        item->setObjectName(name);
        item->setMenuRole(QAction::NoRole);
        if (text == u"-") item->setSeparator(true);
        if (shortcut != kNoShortcut) item->setShortcut(QKeySequence(shortcut));
        mItems.insert(name, item);
        names.append(name);
    }
    mMenus.insert(menuName, names);
}

void MenuBar1::InstallIn(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    bar->clear();
    for (const QString& menuName : std::as_const(mMenuOrder)) {
        QMenu* menu = bar->addMenu(mItems[menuName]->text());
        menu->setObjectName(menuName);
        for (const QString& name : mMenus[menuName]) menu->addAction(mItems[name]);
        connect(menu, &QMenu::aboutToShow, this, &MenuBar1::AboutToShow);
    }
}

QAction* MenuBar1::Item(const QString& name) const { return mItems.value(name); }

QStringList MenuBar1::EntryNames(const QString& menuName) const { return mMenus.value(menuName); }

void MenuBar1::ResetFileItems(platform::AppWindow* front) {
    // Windows that do not name the Close item leave it as "Close", so it never names another window.
    mItems["FileClose"]->setText(QStringLiteral("Close"));
    mItems["FileClose"]->setEnabled(front && front->HasMenuHandler("FileClose"));
    mItems["FileSave"]->setEnabled(false);
}

void MenuBar1::routeToFront(const QString& itemName) {
    if (auto* front = qobject_cast<platform::AppWindow*>(QApplication::activeWindow())) {
        front->RunMenuHandler(itemName);
    }
}

void MenuBar1::editAction(const QString& itemName) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus)) focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // Without a selection del() would delete the character after the cursor: Clear deletes only a
        // selection.
        runOnTextEdit(line, itemName, [](QLineEdit* edit) {
            if (edit->hasSelectedText()) edit->del();
        });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        const auto command = [plain, &itemName] {
            runOnTextEdit(plain, itemName, [](QPlainTextEdit* edit) { removeSelection(edit); });
        };
        if (auto* target = dynamic_cast<platform::EditCommandTarget*>(plain)) {
            target->RunEditCommand(itemName, command);
        } else {
            command();
        }
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        runOnTextEdit(rich, itemName, [](QTextEdit* edit) { removeSelection(edit); });
    }
}

QAction* FileOpenLongpacketPOSEMOTION() { return MenuBar1::Instance()->Item("FileOpenLongpacketPOSEMOTION"); }
QAction* FilePacketControllerWindow() { return MenuBar1::Instance()->Item("FilePacketControllerWindow"); }
QAction* FilePacketMakeWindow() { return MenuBar1::Instance()->Item("FilePacketMakeWindow"); }
