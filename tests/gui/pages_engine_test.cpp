// The phraseology page in the real engine: every unit's block hidden at first,
// shown by a click on its heading, hidden again by a second click; a heading
// under the pointer turns dark red with a hand cursor; a heading takes the
// keyboard focus and Enter or Space act as its click.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "render/compose_context.h"
#include "render/phraseology_page.h"
#include "tests/unit/pages_fixture.h"

namespace kelmar::testing {
namespace {

class PhraseologyInEngine : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        view = std::make_unique<QWebEngineView>();
        view->resize(800, 600);
        view->show();
    }
    void TearDown() override { view.reset(); }

    bool load(const std::string& path) {
        QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
        view->setHtml(QString::fromStdString(readFile(path)),
                      QUrl::fromLocalFile(QString::fromStdString(path)));
        return loaded.wait(60000) && loaded.first().first().toBool();
    }
    QString run(const QString& script) {
        QString result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v.toString();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000)) return QStringLiteral("timeout");
        return result;
    }
    // The display of the blocks div2, div3, ... in page order.
    QString displays() {
        return run(
            QStringLiteral("[...document.querySelectorAll('div')].map(d => d.id + '=' + "
                           "getComputedStyle(d).display).join(' ')"));
    }
    void click(int item) {
        run(QStringLiteral("document.querySelectorAll('h4[onclick]')[%1].click(); ''")
                .arg(item - 2));
    }

    std::unique_ptr<QWebEngineView> view;
};

TEST_F(PhraseologyInEngine, BlocksOpenAndCloseOnAClick) {
    render::ComposeContext context{*pages, db::Records(), env->index(), cursor};
    render::ShowPhraseology(context, 20);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(load(shown.back()));

    EXPECT_EQ(displays(), QStringLiteral("div2=none div3=none div4=none"));
    click(3);
    EXPECT_EQ(displays(), QStringLiteral("div2=none div3=block div4=none"));
    click(2);
    EXPECT_EQ(displays(), QStringLiteral("div2=block div3=block div4=none"));
    click(3);
    EXPECT_EQ(displays(), QStringLiteral("div2=block div3=none div4=none"));
    click(2);
    EXPECT_EQ(displays(), QStringLiteral("div2=none div3=none div4=none"));
    // The script was parsed and nothing failed in it.
    EXPECT_EQ(run(QStringLiteral("typeof MakeT")), QStringLiteral("function"));
}

TEST_F(PhraseologyInEngine, AHeadingUnderThePointerTurnsDarkRed) {
    render::ComposeContext context{*pages, db::Records(), env->index(), cursor};
    render::ShowPhraseology(context, 40);
    ASSERT_TRUE(load(shown.back()));
    const QString style = QStringLiteral(
        "(() => { const h = document.querySelector('h4[onclick]'); const s = getComputedStyle(h);"
        " return h.className + ' ' + s.color + ' ' + s.cursor; })()");
    EXPECT_EQ(run(style), QStringLiteral("blackT rgb(0, 0, 0) auto"));
    run(QStringLiteral(
        "document.querySelector('h4[onclick]').dispatchEvent(new MouseEvent('mouseover')); ''"));
    EXPECT_EQ(run(style), QStringLiteral("blueT rgb(128, 0, 0) pointer"));
    run(QStringLiteral(
        "document.querySelector('h4[onclick]').dispatchEvent(new MouseEvent('mouseout')); ''"));
    EXPECT_EQ(run(style), QStringLiteral("blackT rgb(0, 0, 0) auto"));
}

// Real key presses through the view, as the user types them.
TEST_F(PhraseologyInEngine, EnterAndSpaceOnAFocusedHeadingActAsItsClick) {
    render::ComposeContext context{*pages, db::Records(), env->index(), cursor};
    render::ShowPhraseology(context, 20);
    ASSERT_TRUE(load(shown.back()));
    // Short enough to scroll, so a Space that also scrolled would show.
    view->resize(800, 120);
    view->activateWindow();
    view->setFocus();
    QWidget* target = view->focusProxy();
    ASSERT_NE(target, nullptr);

    struct Key {
        Qt::Key key;
        const char* name;
    };
    for (const Key k : {Key{Qt::Key_Return, "Enter"}, Key{Qt::Key_Space, "Space"}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(
            run(QStringLiteral("(() => { const h = document.querySelectorAll('h4[onclick]')[1];"
                               " h.focus(); return String(document.activeElement === h); "
                               "})()")),
            QStringLiteral("true"));
        const QString scrolled = run(QStringLiteral("String(window.scrollY)"));
        QTest::keyClick(target, k.key);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return displays() == QStringLiteral("div2=none div3=block div4=none"); }, 60000))
            << displays().toStdString();
        QTest::keyClick(target, k.key);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return displays() == QStringLiteral("div2=none div3=none div4=none"); }, 60000))
            << displays().toStdString();
        // Space must not scroll the page on top of opening the unit.
        EXPECT_EQ(run(QStringLiteral("String(window.scrollY)")), scrolled);
    }
    // Keys elsewhere on the page leave the units alone.
    run(QStringLiteral("document.activeElement.blur(); ''"));
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_EQ(run(QStringLiteral("String(document.activeElement === document.body)")),
              QStringLiteral("true"));
    EXPECT_EQ(displays(), QStringLiteral("div2=none div3=none div4=none"));
}

}  // namespace
}  // namespace kelmar::testing

int main(int argc, char** argv) {
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
