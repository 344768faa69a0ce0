#include "ui/web_engine_setup.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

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

}  // namespace

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterPageScheme();
    // The engine reports its GL set-up on stderr; the program stays quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0) addEngineFlag("--no-sandbox");
    // Pages have no peers: the request filter never sees WebRTC's own
    // sockets (STUN, TURN), so none are opened. Without a proxy this leaves
    // WebRTC no UDP at all; the view's page also takes the constructors away.
    addEngineFlag("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
}

bool IsSoftwareRenderer(const QString& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return renderer.isEmpty();
}

void ChooseCompositing() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (!IsSoftwareRenderer(glRenderer())) return;
    // The engine itself refuses software GL and composites in software; the
    // view's scene would still draw each frame through it. Both draw without
    // GL then: no GPU thread (whose start-up complains on stderr under Xvfb)
    // and no GL frame copies in the program.
    addEngineFlag("--disable-gpu");
    // No display to keep pace with: a page's frame goes out when it is ready,
    // not at the next tick of a 60 Hz clock (a look-up's page came a frame
    // late about half the time).
    addEngineFlag("--disable-frame-rate-limit");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
}

}  // namespace kelmar::ui
