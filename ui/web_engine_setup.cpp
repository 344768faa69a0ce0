#include "ui/web_engine_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <iterator>

#include "ui/page_scheme.h"

namespace kelmar::ui {
namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// Adds a switch to the engine's command line unless the user gave it.
void addEngineFlag(const QByteArray& flag) {
    QByteArray flags = qgetenv(kFlagsVariable);
    const qsizetype equals = flag.indexOf('=');
    const QByteArray name = equals < 0 ? flag : flag.left(equals);
    if (flags.contains(name)) return;
    if (!flags.isEmpty()) flags += ' ';
    flags += flag;
    qputenv(kFlagsVariable, flags);
}

// The renderer string of the GL the application got; empty without GL.
QString glRenderer() {
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context) return {};
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
    const auto* text =
        reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(text ? text : "");
    context->doneCurrent();
    return renderer;
}

// Neither the engine nor the view's scene draws through GL: the engine
// refuses software GL and composites in software anyway, and the scene
// would only copy each frame through it. No GPU thread (whose start-up
// complains on stderr under Xvfb), no GL frame copies in the program.
void drawWithoutGl() {
    addEngineFlag("--disable-gpu");
    // No display to keep pace with: a page's frame goes out when it is ready,
    // not at the next tick of a 60 Hz clock (a look-up's page came a frame
    // late about half the time).
    addEngineFlag("--disable-frame-rate-limit");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
}

bool drawsWithoutGl() { return qgetenv(kFlagsVariable).contains("--disable-gpu"); }

// Without GL in the window system the engine still makes its shared GL
// context at start and says, on stderr, that it could not: expected here,
// so those two lines stay unsaid. Everything else goes on as before.
QtMessageHandler g_nextHandler = nullptr;  // Qt's own when none was installed
void quietWithoutGl(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static const QString expected[] = {
        QStringLiteral("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor "
                       "EGL are enabled"),
        QStringLiteral("No suitable graphics backend found")};
    if (type == QtWarningMsg && std::find(std::begin(expected), std::end(expected),
                                          message.trimmed()) != std::end(expected))
        return;
    g_nextHandler(type, context, message);
}

}  // namespace

bool HasRenderNode(const QString& driFolder) {
    const QDir dri(driFolder);
    for (const QString& name :
         dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)) {
        const int fd =
            ::open(QFile::encodeName(dri.filePath(name)).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        ::close(fd);
        return true;
    }
    return false;
}

void PrepareWebEngine() {
    // Without a GPU the user may draw with, every GL is a software one: the
    // software path is taken at once, without a GL context made only to ask,
    // and with no GL in the window system either (no GL libraries loaded).
    if (!HasRenderNode(QStringLiteral("/dev/dri"))) {
        drawWithoutGl();
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        // The application need not make a shared GL context only to fail.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        if (!g_nextHandler) g_nextHandler = qInstallMessageHandler(quietWithoutGl);
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    RegisterPageScheme();
    // The engine reports its GL set-up on stderr; the program stays quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0) addEngineFlag("--no-sandbox");
    // Pages have no peers: the request filter never sees WebRTC's own
    // sockets (STUN, TURN). This engine cannot switch WebRTC off, so it gets
    // no UDP, and its TCP goes to a proxy that is not there (a port only root
    // may listen on, loopback included). The pages load from our scheme and
    // files, which never use a proxy; the view's page also takes the
    // constructors away.
    addEngineFlag("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    addEngineFlag("--proxy-server=http://127.0.0.1:1");
    addEngineFlag("--proxy-bypass-list=<-loopback>");
    // The renderer then keeps its caches and script heap small: without it
    // it grows by tens of MiB over a thousand pages, with it by a few; the
    // pages look and behave the same.
    addEngineFlag("--enable-low-end-device-mode");
}

bool IsSoftwareRenderer(const QString& renderer) {
    for (const char* name :
         {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return renderer.isEmpty();
}

void ChooseCompositing() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    // Taken already without a GPU; with one, its GL may still be a software one.
    if (drawsWithoutGl() || !IsSoftwareRenderer(glRenderer())) return;
    drawWithoutGl();
}

}  // namespace kelmar::ui
