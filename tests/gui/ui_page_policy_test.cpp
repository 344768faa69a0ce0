// The article view in the real engine never goes online: stored articles
// that point pictures, styles, scripts, frames, links, fetches and windows
// at a small HTTP server of the test (127.0.0.1, port 0) make no connection
// to it, the view keeps the article, and the phraseology units still open
// and close. A bare view shows that the same pages do reach the server.
// The rules of the page policy and the page scheme are also tried directly,
// as tables over a small folder tree with links in it.
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "index/word_list_pane.h"
#include "tests/gui/page_script.h"
#include "tests/gui/ui_fixture.h"
#include "tests/gui/view_window.h"
#include "ui/kelmar_view.h"
#include "ui/page_policy.h"
#include "ui/page_scheme.h"

using kelmar::testing::UiWord;
using kelmar::testing::UiWorld;
using kelmar::ui::CKelmarView;
using kelmar::ui::CTrGr;
using kelmar::ui::PagePolicy;
namespace fs = std::filesystem;

namespace {

// Counts connections and answers each with a small page; closes itself
// after a while, so it never outlives a stuck run.
class ProbeServer : public QTcpServer {
public:
    ProbeServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray line = socket->readLine().trimmed();
                    if (!line.isEmpty()) requests << QString::fromLatin1(line);
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 20\r\n"
                        "Connection: close\r\n\r\n<html>remote</html>");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
        QTimer::singleShot(240000, this, &QTcpServer::close);
    }
    void reset() {
        connections = 0;
        requests.clear();
    }
    int connections = 0;
    QStringList requests;
};

struct Kind {
    const char* name;
    const char* html;        // %1 stands for http://127.0.0.1:PORT
    bool clickLink = false;  // the link #away is clicked once the unit is open
    // A script that navigates while the page is read: the engine stops
    // reading the page when the navigation is refused, so the page's own
    // script (at its end) never comes; the article stays on screen.
    bool navigatesWhileRead = false;
};

// Each sits in a phraseology unit's article, which the page hides until its
// heading is clicked (styles and fonts of a hidden block load only then).
constexpr Kind kKinds[] = {
    {"image", "<img src=\"%1/image.png\">"},
    {"stylesheet", "<link rel=\"stylesheet\" href=\"%1/style.css\">"},
    {"script", "<script src=\"%1/script.js\"></script>"},
    {"iframe", "<iframe src=\"%1/frame.html\"></iframe>"},
    {"link", "<a id=\"away\" href=\"%1/page.html\">далі в мережу</a>", true},
    {"fetch", "<script>fetch('%1/fetch').catch(function () {});</script>"},
    {"window.open", "<script>window.open('%1/popup.html');</script>"},
    {"websocket",
     "<script>try { new WebSocket('%1/socket'.replace('http', 'ws')); } "
     "catch (e) {}</script>"},
    {"background", "<div style=\"background-image: url('%1/back.png')\">тло</div>"},
    {"web font",
     "<style>@font-face { font-family: Far; src: url('%1/far.ttf'); } "
     ".far { font-family: Far; }</style><span class=\"far\">шрифт</span>"},
    {"form",
     "<form action=\"%1/form\" method=\"post\"><input name=\"a\" value=\"b\"></form>"
     "<script>document.forms[document.forms.length - 1].submit();</script>"},
    {"form by click",
     "<form action=\"%1/form\"><input id=\"away\" type=\"submit\" value=\"надіслати\">"
     "</form>",
     true},
    {"location", "<script>location.href = '%1/moved.html';</script>", false, true},
    {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0; url=%1/refresh.html\">"},
    {"beacon", "<script>navigator.sendBeacon('%1/beacon', 'x');</script>"},
    {"data frame", "<iframe src=\"data:text/html,<img src='%1/from-data.png'>\"></iframe>"},
};
constexpr int kKindCount = int(std::size(kKinds));

// One headword per kind, in letter-code order: аб, абб, аббб, ...
std::vector<UiWord> hostileWords(const QString& server) {
    std::vector<UiWord> words;
    std::string headword = "а";
    for (const Kind& kind : kKinds) {
        headword += "б";
        UiWord w{headword, 600 + int(words.size()), true};
        const QString html = QString::fromUtf8(kind.html).arg(server);
        w.units = {
            {std::string("unit ") + kind.name, "<p id=\"marker\">стаття</p>" + html.toStdString()},
            {"друга одиниця", "<p>тиха стаття</p>"}};
        words.push_back(w);
    }
    return words;
}

// The folder the world of this test lives in (UiWorld makes it afresh).
std::string worldDir() { return std::string(ORVELIA_TEST_TMP) + "/ui_page_policy_test/"; }

// Articles that reach for files the page may not read, or try to move the
// view: %1 the world's folder. Each picture with an id must stay unloaded,
// the picture "own" must load.
struct RuleKind {
    const char* name;
    const char* html;
};
constexpr RuleKind kRuleKinds[] = {
    {"own folder and a sibling with a longer name",
     "<img id=\"own\" src=\"kelmar-page://pages%1tmp/pic.png\">"
     "<img id=\"out\" src=\"kelmar-page://pages%1tmpx/pic.png\">"},
    {"a link in the page folder pointing out",
     "<img id=\"own\" src=\"kelmar-page://pages%1tmp/pic.png\">"
     "<img id=\"out\" src=\"kelmar-page://pages%1tmp/link.png\">"},
    {"another host",
     "<img id=\"own\" src=\"kelmar-page://pages%1tmp/pic.png\">"
     "<img id=\"out\" src=\"kelmar-page://another-host%1tmp/pic.png\">"},
    {"a link to another file of the disc",
     "<img id=\"own\" src=\"kelmar-page://pages%1tmp/pic.png\">"
     "<a id=\"away\" href=\"kelmar-page://pages%1cd/other.htm\">інша сторінка</a>"},
};
constexpr int kRuleKindCount = int(std::size(kRuleKinds));

std::vector<UiWord> ruleWords(std::string headword, int firstArticle) {
    std::vector<UiWord> words;
    for (const RuleKind& kind : kRuleKinds) {
        headword += "б";
        UiWord w{headword, firstArticle + int(words.size()), true};
        const QString html = QString::fromUtf8(kind.html).arg(QString::fromStdString(worldDir()));
        w.units = {
            {std::string("rule ") + kind.name, "<p id=\"marker\">стаття</p>" + html.toStdString()}};
        words.push_back(w);
    }
    return words;
}

// A folder tree for the rules: the page's folder x/a, its sibling x/ab,
// links inside x/a pointing in and out, and a folder outside.
struct RuleTree {
    explicit RuleTree(const std::string& base) : root(base + "rules/") {
        fs::remove_all(root);
        for (const char* d : {"x/a/sub", "x/ab", "outside", "disc"})
            fs::create_directories(root + d);
        for (const char* f :
             {"x/a/page.htm", "x/a/pic.png", "x/a/sub/deep.png", "x/ab/secret.txt", "x/secret.txt",
              "outside/secret.txt", "outside/font.ttf", "outside/other.ttf", "disc/k.htm"})
            kelmar::testing::writeFile(root + f, "x");
        fs::create_symlink(root + "outside/secret.txt", root + "x/a/link-out");
        fs::create_directory_symlink(root + "outside", root + "x/a/dir-out");
        fs::create_symlink("pic.png", root + "x/a/link-in");
        fs::create_directory_symlink(root + "x/a", root + "alias");
    }
    QString operator()(const char* relative) const {
        return QString::fromStdString(root) + QString::fromLatin1(relative);
    }
    std::string root;
};

// A view that does what the engine does by default, windows included.
class OpenPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QWebEnginePage* createWindow(WebWindowType) override { return new QWebEnginePage(this); }
};

}  // namespace

class PagePolicyTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ProbeServer> m_server;
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<kelmar::testing::ViewWindow> m_window;
    CTrGr* m_pane = nullptr;
    CKelmarView* m_view = nullptr;

    static QVariant evaluate(QWebEnginePage* page, const QString& script) {
        return kelmar::testing::RunPageScript(page, script);
    }
    // What a request would need to reach the server: the event loop running.
    static void settle() { QTest::qWait(800); }
    static QString unitDisplay(QWebEnginePage* page) {
        return evaluate(page, QStringLiteral("getComputedStyle(document.getElementById('div2'))"
                                             ".display"))
            .toString();
    }
    static void clickHeading(QWebEnginePage* page) {
        evaluate(page, QStringLiteral("document.querySelector('h4[onclick]').click(); ''"));
    }
    // A real mouse click on the element's middle, as the user gives it.
    static bool clickElement(QWebEngineView* view, const QString& id) {
        const QVariantList xy = evaluate(view->page(), QStringLiteral(R"(
            (function () {
              var r = document.getElementById('%1').getBoundingClientRect();
              return [r.left + r.width / 2, r.top + r.height / 2];
            })())")
                                                           .arg(id))
                                    .toList();
        if (xy.size() != 2) return false;
        const QPoint pos(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, pos);
        return true;
    }

private slots:
    void initTestCase() {
        m_server = std::make_unique<ProbeServer>();
        QVERIFY(m_server->isListening());
        const QString server = QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
        std::vector<UiWord> words = hostileWords(server);
        const std::vector<UiWord> rules = ruleWords(words.back().utf8, 700);
        words.insert(words.end(), rules.begin(), rules.end());
        m_world = std::make_unique<UiWorld>("ui_page_policy_test", 0, words);
        QCOMPARE(m_world->dir, worldDir());
        kelmar::testing::writeFile(m_world->cdRoot + "k.htm",
                                   "<html><body><p>Початок</p></body></html>");
        kelmar::testing::writeFile(m_world->cdRoot + "other.htm",
                                   "<html><body><p>Інша</p></body></html>");
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (const char* folder : {"tmp", "tmpx", "outside"}) {
            fs::create_directories(m_world->dir + folder);
            QVERIFY(picture.save(QString::fromStdString(m_world->dir + folder + "/pic.png")));
        }
        fs::create_symlink(m_world->dir + "outside/pic.png", m_world->dir + "tmp/link.png");
        m_window = std::make_unique<kelmar::testing::ViewWindow>(m_world->context);
        m_pane = m_window->pane;
        m_view = m_window->view;
        QVERIFY(m_window->start());
        m_window->showPagesOf(m_world->pages, m_world->shown);
        m_pane->onDictionaryCommand(kelmar::ui::kCommandPhraseology);
    }
    void cleanupTestCase() {
        m_window.reset();
        m_world.reset();
        m_server.reset();
    }

    void noRequestLeaves_data() {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < kKindCount; ++k) QTest::newRow(kKinds[k].name) << k;
    }
    void noRequestLeaves() {
        QFETCH(int, kind);
        m_server->reset();
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        m_pane->setRowState(kind);
        QVERIFY(loaded.wait(60000));
        const std::string page = m_world->shown.back();
        const bool unitsWork = !kKinds[kind].navigatesWhileRead;
        settle();
        if (unitsWork) {
            QCOMPARE(unitDisplay(m_view->page()), QStringLiteral("none"));
            clickHeading(m_view->page());
            QCOMPARE(unitDisplay(m_view->page()), QStringLiteral("block"));
            settle();
        }
        if (kKinds[kind].clickLink) {
            QVERIFY(clickElement(m_view, QStringLiteral("away")));
            settle();
        }
        QVERIFY2(m_server->connections == 0, qPrintable(m_server->requests.join(QLatin1Char(' '))));
        // Still the article, and its units still work.
        QCOMPARE(m_view->pagePath().toStdString(), page);
        QCOMPARE(evaluate(m_view->page(), QStringLiteral("document.getElementById('marker')"
                                                         ".textContent"))
                     .toString(),
                 QStringLiteral("стаття"));
        if (unitsWork) {
            clickHeading(m_view->page());
            QCOMPARE(unitDisplay(m_view->page()), QStringLiteral("none"));
        }
        QVERIFY(m_world->errors.empty());
    }

    // The policy's rules by themselves: which pages the program showed,
    // which file is asked for, whether it may be read.
    void fileRules_data() {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("allowed");
        const RuleTree t(m_world->dir);
        const QStringList page{t("x/a/page.htm")};
        QTest::newRow("a file of the page's folder") << page << t("x/a/pic.png") << true;
        QTest::newRow("a file below it") << page << t("x/a/sub/deep.png") << true;
        QTest::newRow("the page itself") << page << t("x/a/page.htm") << true;
        QTest::newRow("a sibling with a longer name") << page << t("x/ab/secret.txt") << false;
        QTest::newRow("the folder above") << page << t("x/secret.txt") << false;
        QTest::newRow("dot dot out of the folder") << page << t("x/a/../ab/secret.txt") << false;
        QTest::newRow("a link in the folder pointing out") << page << t("x/a/link-out") << false;
        QTest::newRow("a folder link pointing out") << page << t("x/a/dir-out/secret.txt") << false;
        QTest::newRow("a link in the folder pointing in") << page << t("x/a/link-in") << true;
        QTest::newRow("the folder by a link to it")
            << QStringList{t("alias/page.htm")} << t("x/a/pic.png") << true;
        QTest::newRow("a missing file") << page << t("x/a/none.png") << false;
        QTest::newRow("no page shown yet") << QStringList{} << t("x/a/pic.png") << false;
        QTest::newRow("a start page whose folder is missing")
            << QStringList{t("missing/k.htm")} << t("outside/secret.txt") << false;
        QTest::newRow("a start page in the root folder")
            << QStringList{QStringLiteral("/k.htm")} << t("outside/secret.txt") << false;
        QTest::newRow("a start page by a relative path")
            << QStringList{QStringLiteral("k.htm")} << t("outside/secret.txt") << false;
        QTest::newRow("two pages, each its own folder")
            << QStringList{t("x/a/page.htm"), t("disc/k.htm")} << t("disc/k.htm") << true;
    }
    void fileRules() {
        QFETCH(QStringList, pages);
        QFETCH(QString, file);
        QFETCH(bool, allowed);
        // A relative page resolves against the working folder: the tree's
        // outside folder here, which it must not open.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(m_world->dir + "rules/outside"));
        PagePolicy policy;
        for (const QString& page : pages) policy.allowPage(page);
        QDir::setCurrent(previous);
        QCOMPARE(policy.allowsFile(file), allowed);
        QCOMPARE(policy.allowsRequest(kelmar::ui::PageSchemeUrl(file)), allowed);
        QCOMPARE(policy.allowsRequest(QUrl::fromLocalFile(file)), allowed);
    }

    // A single file of the program's (the phonetic font) opens that file only.
    void singleFileRules_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("allowed");
        const RuleTree t(m_world->dir);
        QTest::newRow("the font") << t("outside/font.ttf") << true;
        QTest::newRow("a file beside it") << t("outside/other.ttf") << false;
        QTest::newRow("the font's folder's secret") << t("outside/secret.txt") << false;
    }
    void singleFileRules() {
        QFETCH(QString, file);
        QFETCH(bool, allowed);
        const RuleTree t(m_world->dir);
        PagePolicy policy;
        policy.allowFile(t("outside/font.ttf"));
        QCOMPARE(policy.allowsFile(file), allowed);
    }

    // Which URLs the view may be moved to: only a page the program showed,
    // under the scheme's one host.
    void pageRules_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("readable");  // as a sub-resource of a page
        const RuleTree t(m_world->dir);
        const QString page = t("x/a/page.htm");
        QTest::newRow("the page") << kelmar::ui::PageSchemeUrl(page) << true << true;
        QTest::newRow("the page as a file") << QUrl::fromLocalFile(page) << true << true;
        QTest::newRow("another file of its folder")
            << kelmar::ui::PageSchemeUrl(t("x/a/pic.png")) << false << true;
        QUrl host = kelmar::ui::PageSchemeUrl(page);
        host.setHost(QStringLiteral("another-host"));
        QTest::newRow("another host") << host << false << false;
        QUrl port = kelmar::ui::PageSchemeUrl(page);
        port.setPort(80);
        QTest::newRow("a port") << port << false << false;
        QUrl user = kelmar::ui::PageSchemeUrl(page);
        user.setUserName(QStringLiteral("u"));
        QTest::newRow("a user") << user << false << false;
        QUrl web(QStringLiteral("http://pages"));
        web.setPath(page);
        QTest::newRow("the web") << web << false << false;
    }
    void pageRules() {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QFETCH(bool, readable);
        const RuleTree t(m_world->dir);
        PagePolicy policy;
        policy.allowPage(t("x/a/page.htm"));
        QCOMPARE(policy.allowsPage(url), allowed);
        QCOMPARE(policy.allowsRequest(url), readable);
    }

    // The script policy of a page file: only the script that closes the
    // page gets the nonce, only the headings' own handlers their hashes.
    void scriptPolicyRules_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("ownScriptAt");  // -1: none gets the nonce
        QTest::addColumn<QStringList>("handlers");
        const QByteArray tail =
            "</div>\r\n</font></body>\r\n<style>x</style>\r\n<script>\r\n"
            "function MakeT(nom) {}\r\n</script>\r\n</html>";
        const QByteArray heading =
            "<H4 onMouseOver=\"className='blueT'\" onClick=\"MakeT(2)\">x</H4>";
        QTest::newRow("phraseology page")
            << QByteArray("<html><div>" + heading + tail) << 0
            << QStringList{QStringLiteral("className='blueT'"), QStringLiteral("MakeT(2)")};
        QTest::newRow("an article's script before the page's own")
            << QByteArray("<html><div><script>evil()</script>" + tail) << 1 << QStringList{};
        QTest::newRow("an article's handlers")
            << QByteArray("<html><div><img onerror=\"evil()\" onclick=\"MakeT(3)\">" + tail) << 0
            << QStringList{QStringLiteral("MakeT(3)")};
        QTest::newRow("an article's script last, the page's end after it")
            << QByteArray("<html><body><script>evil()</script></body></html>") << -1
            << QStringList{};
        QTest::newRow("an article's script with attributes last")
            << QByteArray("<html><body><script src=\"x.js\"></script>\r\n</html>") << -1
            << QStringList{};
        QTest::newRow("no script")
            << QByteArray("<html><body>x</body></html>") << -1 << QStringList{};
    }
    void scriptPolicyRules() {
        QFETCH(QByteArray, page);
        QFETCH(int, ownScriptAt);
        QFETCH(QStringList, handlers);
        const QByteArray served = kelmar::ui::WithScriptPolicy(page, "N0nce");
        QVERIFY(served.startsWith("<meta http-equiv=\"Content-Security-Policy\""));
        const qsizetype metaEnd = served.indexOf('>') + 1;
        const QByteArray meta = served.left(metaEnd);
        QVERIFY(meta.contains("script-src 'nonce-N0nce'"));
        // Everything but the nonce on the page's own tag is the page as stored.
        QByteArray body = served.mid(metaEnd);
        QCOMPARE(body.count("nonce="), ownScriptAt < 0 ? 0 : 1);
        if (ownScriptAt >= 0) {
            qsizetype at = -1;
            for (int n = 0; n <= ownScriptAt; ++n) at = body.indexOf("<script", at + 1);
            QVERIFY(body.mid(at).startsWith("<script nonce=\"N0nce\">"));
        }
        body.replace(" nonce=\"N0nce\"", "");
        QCOMPARE(body, page);
        int hashes = 0;
        for (const QString& handler : handlers) {
            const QByteArray digest =
                QCryptographicHash::hash(handler.toUtf8(), QCryptographicHash::Sha256).toBase64();
            QVERIFY2(meta.contains("'sha256-" + digest + "'"), qPrintable(handler));
            ++hashes;
        }
        QCOMPARE(int(meta.count("'sha256-")), hashes);
        QCOMPARE(meta.contains("'unsafe-hashes'"), hashes > 0);
    }

    // End to end: what an article reaches for under the same rules.
    void rulesHoldInTheView_data() {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < kRuleKindCount; ++k) QTest::newRow(kRuleKinds[k].name) << k;
    }
    void rulesHoldInTheView() {
        QFETCH(int, kind);
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        m_pane->setRowState(kKindCount + kind);
        QVERIFY(loaded.wait(60000));
        const std::string page = m_world->shown.back();
        const QString loadedPicture = QStringLiteral(
            "(function (id) { var i = document.getElementById(id); "
            "return i ? (i.complete ? i.naturalWidth : -1) : -2; })('%1')");
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(m_view->page(), loadedPicture.arg(QStringLiteral("own"))).toInt(), 2, 60000);
        if (evaluate(m_view->page(), loadedPicture.arg(QStringLiteral("out"))).toInt() != -2) {
            settle();
            QCOMPARE(evaluate(m_view->page(), loadedPicture.arg(QStringLiteral("out"))).toInt(), 0);
        }
        if (evaluate(m_view->page(), QStringLiteral("!!document.getElementById('away')"))
                .toBool()) {
            clickHeading(m_view->page());
            QVERIFY(clickElement(m_view, QStringLiteral("away")));
            settle();
        }
        QCOMPARE(m_view->pagePath().toStdString(), page);
    }

    // A script of the page (the test's own here: the page's are not let run)
    // cannot move the view, not even to a page the program showed before.
    void scriptsDoNotMoveTheView_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("the start page shown before") << QStringLiteral("k.htm");
        QTest::newRow("another file of the disc") << QStringLiteral("other.htm");
    }
    void scriptsDoNotMoveTheView() {
        QFETCH(QString, target);
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        m_pane->setRowState(kKindCount);
        if (m_world->shown.empty() || m_view->pagePath().toStdString() != m_world->shown.back())
            QVERIFY(loaded.wait(60000));
        const std::string page = m_world->shown.back();
        const QUrl url =
            kelmar::ui::PageSchemeUrl(QString::fromStdString(m_world->cdRoot) + target);
        evaluate(m_view->page(), QStringLiteral("location.href = '%1'; ''").arg(url.toString()));
        settle();
        QCOMPARE(m_view->pagePath().toStdString(), page);
        QCOMPARE(evaluate(m_view->page(), QStringLiteral("document.getElementById('marker')"
                                                         ".textContent"))
                     .toString(),
                 QStringLiteral("стаття"));
    }

    // The same page in a view without our page: each kind does reach out, so
    // the test above shows a refusal, not a kind that never asks.
    void aBareViewReachesTheServer_data() { noRequestLeaves_data(); }
    void aBareViewReachesTheServer() {
        QFETCH(int, kind);
        QWebEngineView bare;
        auto* page = new OpenPage(&bare);
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        bare.setPage(page);
        bare.resize(600, 400);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        m_pane->setRowState(kind);
        const std::string html = kelmar::testing::readFile(m_world->shown.back());
        m_server->reset();
        QSignalSpy loaded(&bare, &QWebEngineView::loadFinished);
        bare.setHtml(QString::fromStdString(html),
                     QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort())));
        QVERIFY(loaded.wait(60000));
        clickHeading(page);
        settle();
        if (kKinds[kind].clickLink) {
            QVERIFY(clickElement(&bare, QStringLiteral("away")));
            settle();
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_server->connections > 0, 60000);
    }
};

int main(int argc, char** argv) {
    kelmar::ui::RegisterPageScheme();
    kelmar::testing::allowWebEngineAsRoot();
    QApplication app(argc, argv);
    PagePolicyTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ui_page_policy_test.moc"
