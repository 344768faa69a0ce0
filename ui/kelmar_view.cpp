#include "ui/kelmar_view.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "core/cp1251.h"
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
  // The selected word, what follows it up to the next word, and the
  // enclosing element when the word is all of its text.
  function selectionHtml() {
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
    return html;
  }
  // Selects the word the caret stands in or touches, as a double-click would.
  function selectWordAtCaret() {
    var selection = window.getSelection();
    if (!selection || selection.rangeCount === 0) return false;
    if (!selection.isCollapsed) return true;
    var node = selection.focusNode, at = selection.focusOffset;
    if (!node || node.nodeType !== Node.TEXT_NODE) return false;
    var letter = /[\p{L}\p{M}\p{N}'\u2019]/u, text = node.data, start = at, end = at;
    while (start > 0 && letter.test(text[start - 1])) --start;
    while (end < text.length && letter.test(text[end])) ++end;
    if (start === end) return false;
    var range = document.createRange();
    range.setStart(node, start);
    range.setEnd(node, end);
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }
  // The article reads as text to assistive technology and takes a caret
  // (caret browsing) only as an editable body; nothing typed changes it.
  function readableBody() {
    var body = document.body;
    if (!body || body.isContentEditable) return;
    body.contentEditable = 'true';
    body.spellcheck = false;
    body.setAttribute('aria-readonly', 'true');
  }
  readableBody();
  document.addEventListener('DOMContentLoaded', readableBody);
  ['beforeinput', 'drop', 'paste', 'cut', 'dragstart'].forEach(function (type) {
    document.addEventListener(type, function (event) { event.preventDefault(); }, true);
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects.kelmarBridge;
    if (bridge.pageTitle) document.title = bridge.pageTitle;
    document.addEventListener('dblclick', function (event) {
      if (event.button !== 0) return;
      bridge.doubleClicked(selectionHtml());
    }, true);
    // Enter on the word at the caret does what a double-click on it does;
    // a phraseology heading keeps Enter for itself.
    document.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter' || event.repeat || event.ctrlKey || event.altKey) return;
      var target = event.target;
      if (target && target.closest && target.closest('[onclick]')) return;
      event.preventDefault();
      // The caret on a heading's text: Enter opens or closes it, as a click.
      var caret = window.getSelection().focusNode;
      var element = caret && (caret.nodeType === Node.ELEMENT_NODE ? caret : caret.parentNode);
      var heading = element && element.closest('[onclick]');
      if (heading) heading.click();
      else if (selectWordAtCaret()) bridge.doubleClicked(selectionHtml());
    }, true);
    // The context menu's look-up: the selection's HTML, as a double-click reads it.
    window.addEventListener('kelmar-lookup', function () {
      bridge.lookedUp(selectWordAtCaret() ? selectionHtml() : '');
    });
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
    // The title of the page loading now (read once, when the page's channel opens).
    Q_PROPERTY(QString pageTitle READ pageTitle CONSTANT)
public:
    explicit CrossReferenceBridge(CKelmarView* view) : QObject(view), m_view(view) {}
    Q_INVOKABLE void doubleClicked(const QString& html) {
        const bool followed = m_view->followCrossReference(html.toStdString());
        emit m_view->crossReferenceChecked(followed);
    }
    // The context menu's look-up: a marked word is followed; any other text
    // goes to the search.
    Q_INVOKABLE void lookedUp(const QString& html) {
        const bool followed = !html.isEmpty() && m_view->followCrossReference(html.toStdString());
        emit m_view->crossReferenceChecked(followed);
        if (!followed && !m_lookupText.isEmpty()) emit m_view->searchRequested(m_lookupText);
    }
    QString pageTitle() const { return m_title; }
    void setPageTitle(const QString& title) { m_title = title; }
    void setLookupText(const QString& text) { m_lookupText = text; }

private:
    CKelmarView* m_view;
    QString m_title;
    QString m_lookupText;
};

CKelmarView::CKelmarView(PaneContext& context, QWidget* parent)
    : QWebEngineView(parent), m_ctx(context) {
    setObjectName(QStringLiteral("articleView"));
    setAccessibleName(QStringLiteral("Стаття"));
    installPage();
    // Composers leave the wait cursor on; the end of their page's load ends it.
    connect(page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    endNavigation(info.url(),
                                  info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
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
    // The page and its profile outlive this object's members; a request that
    // arrives while they go must not reach the policy that is gone by then.
    if (QWebEnginePage* shown = page()) {
        shown->profile()->removeAllUrlSchemeHandlers();
        shown->profile()->setUrlRequestInterceptor(nullptr);
    }
}

void CKelmarView::installPage() {
    // The engine reads its switches when the first page is made: now. It
    // hands its pages to the accessibility tree only when told so, and then
    // builds that tree only while an assistive technology asks for it.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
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
    if (m_bridge) m_bridge->setPageTitle(pageTitleFor(url));
}

QString CKelmarView::pageTitleFor(const QUrl& url) const {
    // Pages of the ring are the selected headword's, in the current
    // dictionary; start and help pages keep their own titles.
    const std::optional<QString> path = PageSchemePath(url);
    const QString file = path ? *path : url.toLocalFile();
    if (isHtmlFile(file)) return {};
    try {
        const int row = m_ctx.road.currentRecordRow();
        if (row < 0 || row >= m_ctx.index.rowCount()) return {};
        const QString word =
            QString::fromStdU16String(cp1251::ToUtf16(m_ctx.index.ReadHeadwordText(row).text));
        return QStringLiteral("%1 \u2014 %2").arg(word, DictionaryName(m_ctx.mode));
    } catch (const std::exception&) {
        return {};  // a page without our title is still the page
    }
}

void CKelmarView::contextMenuEvent(QContextMenuEvent* event) {
    // Our own menu: copying and looking up, no navigation and no page source.
    const QString selected = selectedText().simplified();
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Копіювати"), this,
                                   [this] { triggerPageAction(QWebEnginePage::Copy); });
    copy->setEnabled(!selected.isEmpty());
    menu.addAction(QStringLiteral("Виділити все"), this,
                   [this] { triggerPageAction(QWebEnginePage::SelectAll); });
    if (!selected.isEmpty()) {
        constexpr int kShownLetters = 40;
        const QString shown = selected.size() > kShownLetters
                                  ? selected.left(kShownLetters) + QStringLiteral("\u2026")
                                  : selected;
        menu.addAction(QStringLiteral("Шукати «%1»").arg(shown), this,
                       [this, selected] { lookUpSelection(selected); });
    }
    m_contextMenu = &menu;
    menu.exec(event->globalPos());
    m_contextMenu = nullptr;
}

void CKelmarView::lookUpSelection(const QString& text) {
    if (!m_bridge) return;
    m_bridge->setLookupText(text);
    page()->runJavaScript(QStringLiteral("window.dispatchEvent(new Event('kelmar-lookup'));"),
                          QWebEngineScript::ApplicationWorld);
}

void CKelmarView::endNavigation(const QUrl& url, bool ok) {
    // Loaded, failed or stopped alike; a late report of a replaced load, or
    // of a load the page began itself, ends nothing.
    if (!m_pending || (url != m_pending->url && !m_pending->url.isLocalFile())) return;
    const PendingNavigation ended = *m_pending;
    m_pending.reset();
    if (ended.ownsLevel) WaitCursor(false);
    emit navigationFinished(ended.url, ok);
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
