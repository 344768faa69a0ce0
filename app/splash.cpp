#include "app/splash.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>

// Resources of a static library are registered by hand, outside any namespace.
static void initSplashResource() { Q_INIT_RESOURCE(splash); }

namespace kelmar {

namespace {

constexpr char kPicturePath[] = ":/kelmar/splash.png";

// Process-wide, as start-up and the pre-translation need them.
bool g_splashEnabled = false;
int g_splashMilliseconds = 2000;
CSplashWnd* g_splash = nullptr;

QPixmap loadPicture() {
    initSplashResource();
    return QPixmap(QString::fromLatin1(kPicturePath));
}

bool isButtonPress(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick: {
            const auto button = static_cast<const QMouseEvent*>(event)->button();
            return button == Qt::LeftButton || button == Qt::RightButton ||
                   button == Qt::MiddleButton;
        }
        default:
            return false;
    }
}

}  // namespace

void EnableSplash(bool on, int milliseconds) {
    g_splashEnabled = on;
    g_splashMilliseconds = milliseconds;
}

bool SplashShown() { return g_splash != nullptr; }

void ShowSplash(QWidget* owner) {
    if (!g_splashEnabled || g_splash) return;
    QPixmap picture = loadPicture();
    if (picture.isNull()) return;  // no picture, no splash; start-up goes on
    auto* splash = new CSplashWnd(owner, std::move(picture));
    splash->show();
    // Start-up is still running and the loop has not turned yet.
    splash->repaint();
}

bool SplashPreTranslate(QObject* /*receiver*/, QEvent* event) {
    if (!g_splash || !event) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so no shortcut fires; its press then closes the splash.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress || isButtonPress(event)) {
        HideSplash();
        return true;
    }
    return false;
}

void HideSplash() {
    CSplashWnd* splash = g_splash;
    if (!splash) return;
    g_splash = nullptr;
    qApp->removeEventFilter(splash);
    const QRect covered = splash->frameGeometry();
    QWidget* owner = splash->parentWidget();
    splash->close();  // deletes itself (later: we may be inside its own filter)
    if (owner && owner->isVisible()) {
        owner->repaint(QRect(owner->mapFromGlobal(covered.topLeft()), covered.size()));
        // The keyboard goes back to the owner's focus widget.
        owner->activateWindow();
    }
}

CSplashWnd::CSplashWnd(QWidget* owner, QPixmap picture)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(std::move(picture)) {
    g_splash = this;
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The picture covers every pixel: no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_picture.deviceIndependentSize().toSize());
    centre();
    m_timer.start(g_splashMilliseconds, this);
    qApp->installEventFilter(this);
}

CSplashWnd::~CSplashWnd() {
    if (g_splash == this) {
        qApp->removeEventFilter(this);
        g_splash = nullptr;
    }
}

void CSplashWnd::centre() {
    QWidget* owner = parentWidget();
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized()) {
        area = owner->frameGeometry();
    } else {
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen) area = screen->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        m_timer.stop();
        if (g_splash == this) HideSplash();
        return;
    }
    QWidget::timerEvent(event);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
    // Start-up shows the owner after the splash: the window manager would
    // stack it on top, so the splash goes back above its owner.
    if (watched == parentWidget() && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &CSplashWnd::stayAboveOwner);
    return SplashPreTranslate(watched, event);
}

void CSplashWnd::stayAboveOwner() {
    // Mapped again now that its owner is managed: the window manager then
    // takes it as the owner's transient and keeps it above the owner.
    if (!isVisible()) return;
    hide();
    show();
    raise();
    repaint();
}

}  // namespace kelmar
