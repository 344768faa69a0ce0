// How the web engine is started: software compositing where the only GL is
// a software rasteriser (as under Xvfb), the GPU left alone where one exists.
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QHBoxLayout>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <memory>

#include "tests/gui/ui_fixture.h"
#include "ui/kelmar_view.h"
#include "ui/web_engine_setup.h"

using kelmar::testing::UiWorld;
using kelmar::ui::CKelmarView;

class EngineSetupTest : public QObject {
    Q_OBJECT
private slots:
    void softwareRenderers_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QStringLiteral("softpipe") << true;
        QTest::newRow("swiftshader") << QStringLiteral("Google SwiftShader") << true;
        QTest::newRow("no gl") << QString() << true;
        QTest::newRow("intel") << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")
                               << false;
        // LLVM in the name is the shader compiler of a real GPU, not llvmpipe.
        QTest::newRow("radeon")
            << QStringLiteral("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)")
            << false;
        QTest::newRow("nvidia") << QStringLiteral("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
    }
    void softwareRenderers() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(kelmar::ui::IsSoftwareRenderer(renderer), software);
    }

    // A render node this user can open means a GPU; anything else in
    // /dev/dri (a card node alone, a node the user may not open) does not.
    void renderNodes_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("gpu");
        QTest::newRow("no folder") << QStringList{} << 0 << false;
        QTest::newRow("a render node")
            << QStringList{QStringLiteral("card0"), QStringLiteral("renderD128")} << 0600 << true;
        QTest::newRow("a card node alone") << QStringList{QStringLiteral("card0")} << 0600 << false;
        if (geteuid() != 0)
            QTest::newRow("a node the user may not open")
                << QStringList{QStringLiteral("renderD128")} << 0 << false;
    }
    void renderNodes() {
        QFETCH(QStringList, files);
        QFETCH(int, mode);
        QFETCH(bool, gpu);
        const std::string dir = kelmar::testing::uniqueDir("ui_engine_setup_test/dri");
        for (const QString& name : files) {
            const std::string path = dir + name.toStdString();
            kelmar::testing::writeFile(path, "");
            chmod(path.c_str(), mode_t(mode));
        }
        const QString folder = QString::fromStdString(files.isEmpty() ? dir + "none" : dir);
        QCOMPARE(kelmar::ui::HasRenderNode(folder), gpu);
    }

    // Xvfb has only Mesa's software GL: neither the engine nor the view's
    // scene uses GL, and the page is still drawn.
    void underXvfbTheViewDrawsWithoutGl() {
        UiWorld world("ui_engine_setup_test");
        kelmar::testing::writeFile(world.cdRoot + "k.htm",
                                   "<html><body style=\"background: #ff0000\"></body></html>");
        CKelmarView view(world.context);
        QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"));
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.initialUpdate();
        QVERIFY(loaded.wait(60000));
        // The view draws through a Qt Quick widget: its scene has no GL.
        auto* scene = qobject_cast<QQuickWidget*>(view.focusProxy());
        QVERIFY(scene && scene->quickWindow()->rendererInterface());
        QCOMPARE(scene->quickWindow()->rendererInterface()->graphicsApi(),
                 QSGRendererInterface::Software);
        QTRY_COMPARE_WITH_TIMEOUT(view.grab().toImage().pixelColor(200, 150), QColor(Qt::red),
                                  60000);
        // No GL context was made to learn the renderer: no GL driver is loaded.
        if (!kelmar::ui::HasRenderNode(QStringLiteral("/dev/dri"))) {
            QFile maps(QStringLiteral("/proc/self/maps"));
            QVERIFY(maps.open(QIODevice::ReadOnly));
            const QByteArray mapped = maps.readAll();
            for (const char* driver : {"_dri.so", "libLLVM", "libGLX_mesa", "libEGL_mesa"})
                QVERIFY2(!mapped.contains(driver), driver);
        }
    }
};

int main(int argc, char** argv) {
    kelmar::ui::PrepareWebEngine();
    QApplication app(argc, argv);
    EngineSetupTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ui_engine_setup_test.moc"
