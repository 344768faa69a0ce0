#include "ui/page_policy.h"

#include <QFileInfo>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "ui/page_scheme.h"

namespace kelmar::ui {
namespace {

// The file a URL of ours names: a page-scheme or file URL; empty otherwise.
QString localPath(const QUrl& url) {
    if (const std::optional<QString> path = PageSchemePath(url)) return *path;
    if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

// Links resolved, so that a link inside a folder cannot lead out of it.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// In the page's own world, in every frame, before any script of the page:
// the engine opens no UDP for WebRTC, and a page does not even get a peer
// connection to try with.
constexpr char kNoPeersScript[] = R"JS(
(function () {
  ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCSessionDescription',
   'RTCIceCandidate', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'RTCDtlsTransport',
   'RTCIceTransport', 'RTCSctpTransport', 'RTCCertificate', 'RTCPeerConnectionIceEvent',
   'RTCDataChannelEvent'].forEach(function (name) {
    try {
      Object.defineProperty(window, name, {value: undefined, writable: false, configurable: false});
    } catch (e) {}
  });
})();
)JS";

}  // namespace

void PagePolicy::allowPage(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return;  // no such folder: nothing to load from it
    // The root is no page's folder: it would open every file; nor is the
    // working folder, where a page named without its folder would land.
    if (info.isAbsolute() && folder != QLatin1String("/")) {
        const QString prefix = folder + QLatin1Char('/');
        if (!m_folders.contains(prefix)) m_folders.append(prefix);
    }
    // The page itself may not exist yet (a ring file is written first, but a
    // start page may be missing): kept by its cleaned absolute path too.
    m_pages.insert(info.absoluteFilePath());
    const QString page = canonical(path);
    if (!page.isEmpty()) m_pages.insert(page);
}

void PagePolicy::allowFile(const QString& path) {
    const QString file = canonical(path);
    if (!file.isEmpty()) m_files.insert(file);
}

bool PagePolicy::allowsPage(const QUrl& url) const {
    const QString path = localPath(url);
    if (path.isEmpty()) return false;
    return m_pages.contains(QFileInfo(path).absoluteFilePath()) ||
           m_pages.contains(canonical(path));
}

bool PagePolicy::allowsFile(const QString& path) const {
    const QString file = canonical(path);
    if (file.isEmpty()) return false;
    if (m_files.contains(file)) return true;
    for (const QString& folder : m_folders)
        if (file.startsWith(folder)) return true;
    return false;
}

bool PagePolicy::allowsRequest(const QUrl& url) const {
    const QString path = localPath(url);
    return !path.isEmpty() && allowsFile(path);
}

void PageRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!m_policy.allowsRequest(info.requestUrl())) info.block(true);
}

CKelmarPage::CKelmarPage(const PagePolicy& policy, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_policy(policy) {
    QWebEngineSettings* s = settings();
    // A page that names no charset is read as the Cyrillic code page would.
    s->setDefaultTextEncoding(QStringLiteral("windows-1251"));
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QWebEngineScript noPeers;
    noPeers.setName(QStringLiteral("kelmar-no-peers"));
    noPeers.setSourceCode(QString::fromLatin1(kNoPeersScript));
    noPeers.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noPeers.setWorldId(QWebEngineScript::MainWorld);
    noPeers.setRunsOnSubFrames(true);
    scripts().insert(noPeers);
}

bool CKelmarPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (type == NavigationTypeFormSubmitted) return false;
    if (!isMainFrame) return m_policy.allowsRequest(url);
    // Only the program moves the view (its loads arrive as typed): a link or
    // a script of a page never does, not even to another page it may read.
    if (type != NavigationTypeTyped) return false;
    // The program's own content call (pages without the scheme) arrives as data.
    if (url.scheme() == QLatin1String("data")) return true;
    return m_policy.allowsPage(url);
}

}  // namespace kelmar::ui
