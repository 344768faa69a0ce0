#include "ui/kelmar_view.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "index/word_list_pane.h"
#include "ui/cross_reference.h"
#include "ui/page_scheme.h"
#include "ui/wait_cursor.h"
#include "ui/web_engine_setup.h"

namespace kelmar::ui {
namespace {

// Runs in its own script world, so page scripts neither see nor disturb it.
// On a double-click it hands over the HTML of the selected word, what follows
// it up to the next word (a mark right after the word, even past closing
// tags), and the enclosing element when the word is all of its text.
constexpr const char* kDoubleClickScript = R"JS(
(function () {
  function fragmentHtml(range) {
    var box = document.createElement('div');
    box.appendChild(range.cloneContents());
    return box.innerHTML;
  }
  // Tags and comments pass; the first other letter or digit ends the text.
  function upToNextWord(html) {
    var i = 0;
    while (i < html.length) {
      if (html.startsWith('<!--', i)) {
        var end = html.indexOf('-->', i + 4);
        i = end < 0 ? html.length : end + 3;
      } else if (html[i] === '<') {
        var close = html.indexOf('>', i);
        i = close < 0 ? html.length : close + 1;
      } else if (/[\p{L}\p{N}]/u.test(html[i])) {
        break;
      } else {
        ++i;
      }
    }
    return html.substring(0, i);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects.kelmarBridge;
    document.addEventListener('dblclick', function (event) {
      if (event.button !== 0) return;
      var html = '';
      var selection = window.getSelection();
      if (selection && selection.rangeCount > 0) {
        var range = selection.getRangeAt(0);
        var element = range.commonAncestorContainer;
        if (element.nodeType !== Node.ELEMENT_NODE) element = element.parentNode;
        if (element) {
          html = fragmentHtml(range);
          var scope = element.closest('p,div,td,li,body') || element;
          var after = document.createRange();
          after.setStart(range.endContainer, range.endOffset);
          after.setEndAfter(scope.lastChild || scope);
          html += upToNextWord(fragmentHtml(after));
          if (element.textContent.trim() === selection.toString().trim())
            html += element.outerHTML;
        }
      }
      bridge.doubleClicked(html);
    }, true);
  });
})();
)JS";

// Runs in the page's own world before its scripts: a form never submits
// (the navigation would be refused anyway, but a refused navigation while
// the page is read stops the reading, and the page's script at its end).
constexpr const char* kNoFormsScript = R"JS(
(function () {
  HTMLFormElement.prototype.submit = function () {};
  HTMLFormElement.prototype.requestSubmit = function () {};
  document.addEventListener('submit', function (event) { event.preventDefault(); }, true);
})();
)JS";

bool isHtmlFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("htm"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("html"), Qt::CaseInsensitive) == 0;
}

// Adds a script of ours that every page of the view runs.
void InsertScript(QWebEnginePage* page, const char* name, const QByteArray& source,
                  QWebEngineScript::InjectionPoint at, quint32 world, bool subFrames) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(QString::fromUtf8(source));
    script.setInjectionPoint(at);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    page->scripts().insert(script);
}

}  // namespace

// The page's side of the double-click: what the script reports arrives here.
class CrossReferenceBridge : public QObject {
    Q_OBJECT
public:
    explicit CrossReferenceBridge(CKelmarView* view) : QObject(view), m_view(view) {}
    Q_INVOKABLE void doubleClicked(const QString& html) {
        const bool followed = m_view->followCrossReference(html.toStdString());
        emit m_view->crossReferenceChecked(followed);
    }

private:
    CKelmarView* m_view;
};

CKelmarView::CKelmarView(PaneContext& context, QWidget* parent)
    : QWebEngineView(parent), m_ctx(context) {
    setObjectName(QStringLiteral("articleView"));
    installPage();
    // Composers leave the wait cursor on; the end of their page's load ends it.
    connect(page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    endNavigation(info.url());
            });
    connect(this, &QWebEngineView::loadFinished, this, [this] {
        // Nothing goes back or forward here: without this every page shown
        // would stay in the engine's history for the rest of the run.
        history()->clear();
    });
    installDoubleClickScript();
}

CKelmarView::~CKelmarView() {
    if (m_ctx.writeSettings) m_ctx.writeSettings();
}

void CKelmarView::installPage() {
    // The engine reads its switches when the first page is made: now.
    ChooseCompositing();
    // A profile of the view's own, off the record: no cache, cookies or
    // history reach the disc, and its interceptor sees every request.
    auto* profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new PageRequestInterceptor(m_policy, profile));
    InstallPageSchemeHandler(profile, m_policy);
    connect(profile, &QWebEngineProfile::downloadRequested, profile,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    auto* page = new CKelmarPage(m_policy, profile, this);
    // The page goes before its profile (the engine wants it so).
    profile->setParent(page);
    setPage(page);

    InsertScript(page, "kelmar-no-forms", kNoFormsScript, QWebEngineScript::DocumentCreation,
                 QWebEngineScript::MainWorld, true);
}

void CKelmarView::installDoubleClickScript() {
    m_channel = new QWebChannel(this);
    m_bridge = new CrossReferenceBridge(this);
    m_channel->registerObject(QStringLiteral("kelmarBridge"), m_bridge);
    page()->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);

    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QByteArray source;
    if (channelJs.open(QIODevice::ReadOnly)) source = channelJs.readAll();
    source += kDoubleClickScript;

    InsertScript(page(), "kelmar-double-click", source, QWebEngineScript::DocumentReady,
                 QWebEngineScript::ApplicationWorld, false);
}

void CKelmarView::initialUpdate() { Navigate(m_ctx.cdRoot + "k.htm"); }

void CKelmarView::Navigate(const std::string& path) {
    const QString file = QString::fromStdString(path);
    m_policy.allowPage(file);
    const QUrl url = PageSchemeRegistered() ? PageSchemeUrl(file) : QUrl::fromLocalFile(file);
    beginNavigation(url);
    if (PageSchemeRegistered()) {
        load(url);
        return;
    }
    if (!isHtmlFile(file)) {
        // The engine would show a .tmp page as plain text: it gets the bytes as HTML.
        QFile page(file);
        if (page.open(QIODevice::ReadOnly)) {
            setContent(page.readAll(), QStringLiteral("text/html;charset=utf-8"), url);
            return;
        }
        // Unreadable: let the engine report it in its own way.
    }
    load(url);
}

void CKelmarView::beginNavigation(const QUrl& url) {
    // The engine never reports the end of a load that a newer one replaced:
    // its level ends here.
    if (m_pending && m_pending->ownsLevel) WaitCursor(false);
    // A level on now is the one the page's composer turned on; pages no
    // composer made (start and help pages) come with none.
    m_pending = PendingNavigation{url, QGuiApplication::overrideCursor() != nullptr};
}

void CKelmarView::endNavigation(const QUrl& url) {
    // Loaded, failed or stopped alike; a late report of a replaced load, or
    // of a load the page began itself, ends nothing.
    if (!m_pending || (url != m_pending->url && !m_pending->url.isLocalFile())) return;
    const bool ownsLevel = m_pending->ownsLevel;
    m_pending.reset();
    if (ownsLevel) WaitCursor(false);
}

void CKelmarView::installWebFonts(const std::string& css) {
    if (css.empty()) return;
    QString literal = QString::fromStdString(css);
    static const QRegularExpression fontUrl(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
    for (const QRegularExpressionMatch& m : fontUrl.globalMatch(literal))
        m_policy.allowFile(QUrl(m.captured(1)).toLocalFile());
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    QWebEngineScript script;
    script.setName(QStringLiteral("kelmarFonts"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(
        QStringLiteral(
            "(function(){var add=function(){var s=document.createElement('style');"
            "s.textContent='%1';(document.head||document.documentElement).appendChild(s);};"
            "if(document.documentElement)add();"
            "else document.addEventListener('DOMContentLoaded',add);})();")
            .arg(literal));
    page()->scripts().insert(script);
}

QString CKelmarView::pagePath() const {
    const QUrl shown = url();
    if (const std::optional<QString> path = PageSchemePath(shown)) return *path;
    return shown.toLocalFile();
}

bool CKelmarView::followCrossReference(const std::string& html) {
    const std::optional<std::string> reference = FindCrossReference(html);
    if (!reference) return false;
    try {
        db::CRecordset& nom = m_ctx.records.CNom;
        // "?" and "!" lead nowhere; digits make a plain comparison.
        const std::optional<std::string> filter = db::referenceFilter(*reference);
        if (!filter) return false;
        std::string previous = nom.Filter();
        nom.SetFilter(*filter);
        nom.Requery();
        if (nom.IsEOF()) {
            // Nothing to follow: the current headword record stays the one it
            // was, so that a dictionary switch still finds the selected row.
            nom.SetFilter(std::move(previous));
            nom.Requery();
            return false;
        }
        const int row = nom.Long(db::nom::ID) - 1;
        if (!m_list) return false;
        // The headword shows as the second row, then its selection runs the road.
        m_list->scrollRowToTop(row - 1);
        m_list->setRowState(row);
        return true;
    } catch (const std::exception& e) {
        ReportError(m_ctx, e);
        return false;
    }
}

}  // namespace kelmar::ui

#include "kelmar_view.moc"
