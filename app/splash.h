// The splash window: the program's picture in a borderless 340 × 340 window,
// shown while the main frame is being created and gone two seconds later or
// at the first key or mouse-button press anywhere in the program.
#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

class QEvent;
class QObject;

namespace kelmar {

// Switches the splash on for this run (start-up calls it with true before
// the frame is made), shown for that long. Off by default, so tests and
// tools show no splash.
void EnableSplash(bool on, int milliseconds = 2000);

// Called at the end of the main frame's creation with the frame as owner.
// Shows the splash once per run: nothing when it is not enabled, when one
// is already shown, or when the picture cannot be loaded. The window is
// painted before the call returns.
void ShowSplash(QWidget* owner);

// Whether event, about to be delivered to receiver, was taken by the splash:
// a key press or a left/right/middle button press (client or frame area of
// any window of the program) closes the splash and is used up. Moves and
// releases pass. Installed as an application event filter while the splash
// exists, so callers need not call it themselves.
bool SplashPreTranslate(QObject* receiver, QEvent* event);

// Ends the splash window (if any) and has its owner repaint at once.
void HideSplash();

// Whether a splash window exists now (for start-up and tests).
bool SplashShown();

// The window itself. Made only by ShowSplash; deletes itself when closed.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    CSplashWnd(QWidget* owner, QPixmap picture);
    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centre();
    void stayAboveOwner();

    QPixmap m_picture;
    QBasicTimer m_timer;
};

}  // namespace kelmar
