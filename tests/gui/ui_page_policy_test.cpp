// The article view in the real engine never goes online: stored articles
// that point pictures, styles, scripts, frames, links, fetches and windows
// at a small HTTP server of the test (127.0.0.1, port 0) make no connection
// to it, the view keeps the article, and the phraseology units still open
// and close. A bare view shows that the same pages do reach the server.
#include <QHBoxLayout>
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
#include "ui/kelmar_view.h"
#include "ui/page_scheme.h"

using kelmar::testing::UiWorld;
using kelmar::testing::UiWord;
using kelmar::ui::CKelmarView;
using kelmar::ui::CTrGr;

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
    const char* html;  // %1 stands for http://127.0.0.1:PORT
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
    {"websocket", "<script>try { new WebSocket('%1/socket'.replace('http', 'ws')); } "
                  "catch (e) {}</script>"},
    {"background", "<div style=\"background-image: url('%1/back.png')\">тло</div>"},
    {"web font", "<style>@font-face { font-family: Far; src: url('%1/far.ttf'); } "
                 ".far { font-family: Far; }</style><span class=\"far\">шрифт</span>"},
    {"form", "<form action=\"%1/form\" method=\"post\"><input name=\"a\" value=\"b\"></form>"
             "<script>document.forms[document.forms.length - 1].submit();</script>"},
    {"form by click", "<form action=\"%1/form\"><input id=\"away\" type=\"submit\" value=\"надіслати\">"
                      "</form>", true},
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
        w.units = {{std::string("unit ") + kind.name,
                    "<p id=\"marker\">стаття</p>" + html.toStdString()},
                   {"друга одиниця", "<p>тиха стаття</p>"}};
        words.push_back(w);
    }
    return words;
}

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
    std::unique_ptr<QWidget> m_window;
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
        m_world = std::make_unique<UiWorld>("ui_page_policy_test", 0, hostileWords(server));
        kelmar::testing::writeFile(m_world->cdRoot + "k.htm",
                                   "<html><body><p>Початок</p></body></html>");
        m_window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(m_window.get());
        m_pane = new CTrGr(m_world->context);
        m_view = new CKelmarView(m_world->context);
        layout->addWidget(m_pane);
        layout->addWidget(m_view, 1);
        m_view->setWordList(m_pane);
        m_window->resize(900, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_pane->initialUpdate();
        QSignalSpy started(m_view, &QWebEngineView::loadFinished);
        m_view->initialUpdate();
        QVERIFY(started.wait(60000));
        m_world->pages.setView([this](const std::string& path) {
            m_world->shown.push_back(path);
            m_view->Navigate(path);
        });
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
