#pragma once

// Base of every window of the program: a content area of the given size, menu handlers
// registered by item name, the window's timers, and a close that runs the window's Close event exactly
// once, however often it is asked for.

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

namespace platform {

class AppWindow : public QMainWindow {
    Q_OBJECT
public:
    using MenuHandler = std::function<bool()>;

    explicit AppWindow(QWidget* parent = nullptr);

    // Runs the Open events of the controls and of the window. The registry calls it once, right after the
    // window has been shown.
    virtual void RunOpenEvents() {}
    // Sets the items this window names or enables in the shared menu bar; run whenever the menus are
    // refreshed while this window is in front.
    virtual void Event_EnableMenuItems() {}

    // Make visible and bring to the front.
    void Show();

    // From the moment the window is asked to close until it has closed, or the user went back on it.
    bool IsClosing() const { return mClosing; }
    bool IsClosed() const { return mClosed; }

    bool HasMenuHandler(const QString& itemName) const;
    // Runs the handler registered under the item name; false when there is none.
    bool RunMenuHandler(const QString& itemName);

    // The area below the menu bar in which the controls are placed at their pixel positions.
    QWidget* Content() const { return mContent; }

    // While a question about closing is up, no timer of the window acts: each that comes due meanwhile is
    // held. Once the last hold is let go it runs again for its whole interval, unless the window is
    // closing or code has stopped it since (with StopTimer).
    void HoldTimers();
    void ReleaseTimers();
    // True while a timer's timeout may not reach its handler: a hold is on, or the close has begun.
    bool TimersHeld() const { return mClosing || mHolds > 0; }
    // A timer that came due while held: it runs again when the hold is let go.
    void KeepHeld(QTimer* timer);
    // Stops a timer of this window for good: one held meanwhile is not run again when the hold ends.
    void StopTimer(QTimer* timer);

signals:
    void Closed();

protected:
    void AddMenuHandler(const QString& itemName, MenuHandler handler);
    // Title, content size and whether the user may resize the window; the menu bar, when the window has
    // one, is installed first, since it takes its height from the window and not from the content.
    void SetUp(const QString& title, int width, int height, bool resizable);
    // A timer of this window: single-shot and precise (a coarse timer may be 5 % late, which a playback
    // step would feel), off until started. While the timers are held, and from the moment the window's
    // close begins, its timeout reaches no handler, also when code starts it again meanwhile (a dialog of
    // the close runs an event loop), so no timer of a closing or closed window ever acts.
    QTimer* MakeTimer(const char* name, int intervalMs);
    // Asked first when the window is to close, its timers held: true refuses the close, and the window
    // goes on as it was. Not asked again once the closing is under way.
    virtual bool Event_CancelClose() { return false; }
    // The window's Close event; runs once, while the window still counts as open to the registry.
    virtual void Event_Close() {}
    void closeEvent(QCloseEvent* event) override;

private:
    void StopTimers();

    QWidget* mContent;
    bool mClosing = false;
    bool mClosed = false;
    QHash<QString, MenuHandler> mMenuHandlers;
    QList<QPointer<QTimer>> mTimers;
    int mHolds = 0;
    QList<QPointer<QTimer>> mHeld;
    // Installed on every timer of the window; swallows their timeouts while they are held.
    QObject* mTimerGate;
};

// Starts a timer for one shot after the given time; a negative time fires at once instead of never, as Qt
// would have it.
void StartTimer(QTimer* timer, qint64 intervalMs);

}  // namespace platform
