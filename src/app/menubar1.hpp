#pragma once

// The one set of File and Edit menu entries. On Linux a menu bar belongs to a window, so every window
// gets a menu bar built from these same actions: an entry's caption or enabled state shows alike in all.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;

namespace platform {
class AppWindow;
}

class MenuBar1 : public QObject {
    Q_OBJECT
public:
    MenuBar1();
    ~MenuBar1() override;

    // The application's one menu bar, from its construction to its destruction.
    static MenuBar1* Instance();

    // Gives the window a menu bar with the File ("ファイル") and Edit ("編集") menus of the shared entries.
    void InstallIn(QMainWindow* window);

    // The entry of that name (a menu or an item), or nullptr.
    QAction* Item(const QString& name) const;
    // The names of a menu's entries in order ("FileMenu" or "EditMenu").
    QStringList EntryNames(const QString& menuName) const;

    // Sets the File > Close caption and the Close and Save enabling that hold for the window in front
    // (nullptr when none of ours is) until its EnableMenuItems event says otherwise.
    void ResetFileItems(platform::AppWindow* front);

signals:
    // A menu is about to be shown.
    void AboutToShow();

private:
    void build(const QString& menuName, const QString& menuText,
               const QList<std::tuple<QString, QString, QString>>& entries);
    void routeToFront(const QString& itemName);
    void editAction(const QString& itemName);

    QHash<QString, QAction*> mItems;
    QHash<QString, QStringList> mMenus;
    QStringList mMenuOrder;
};

// Global accessors of the File entries that open windows, in the application's menu bar; FileClose and
// FileSave, which the windows touch, stand in platform/app_context.hpp.
QAction* FileOpenLongpacketPOSEMOTION();
QAction* FilePacketControllerWindow();
QAction* FilePacketMakeWindow();
