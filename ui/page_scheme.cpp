#include "ui/page_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "ui/page_policy.h"

namespace kelmar::ui {
namespace {

const QByteArray kScheme = QByteArrayLiteral("kelmar-page");
const QString kHost = QStringLiteral("pages");
bool g_registered = false;

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Ring files are ours, UTF-8 HTML. A start or help page that is UTF-8 is
// served as such; any other says its charset itself or gets the view's
// default (the Cyrillic code page).
QByteArray mimeType(const QString& path, const QByteArray& bytes) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tmp")) return QByteArrayLiteral("text/html;charset=utf-8");
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return isUtf8(bytes) ? QByteArrayLiteral("text/html;charset=utf-8")
                             : QByteArrayLiteral("text/html");
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    PageSchemeHandler(const PagePolicy& policy, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_policy(policy) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const std::optional<QString> path = PageSchemePath(job->requestUrl());
        // The scheme is no way into other files.
        if (!path || !m_policy.allowsFile(*path)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(file.readAll());
        body->open(QIODevice::ReadOnly);
        job->reply(mimeType(*path, body->data()), body);
    }

private:
    const PagePolicy& m_policy;
};

}  // namespace

void RegisterPageScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    // One host for every page: one origin, so pages share their renderer.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local like a file: the pages may use the phonetic font's file URL.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    g_registered = true;
}

bool PageSchemeRegistered() { return g_registered; }

void InstallPageSchemeHandler(QWebEngineProfile* profile, const PagePolicy& policy) {
    if (!g_registered || !profile || profile->urlSchemeHandler(kScheme)) return;
    profile->installUrlSchemeHandler(kScheme, new PageSchemeHandler(policy, profile));
}

QUrl PageSchemeUrl(const QString& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(kHost);
    url.setPath(path);
    return url;
}

std::optional<QString> PageSchemePath(const QUrl& url) {
    if (url.scheme() != QLatin1String(kScheme) || url.host() != kHost) return std::nullopt;
    return url.path();
}

}  // namespace kelmar::ui
