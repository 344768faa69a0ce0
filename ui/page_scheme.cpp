#include "ui/page_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace kelmar::ui {
namespace {

const QByteArray kScheme = QByteArrayLiteral("kelmar-page");
bool g_registered = false;

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QString path = job->requestUrl().path();
        // Only the five page files: the scheme is no way into other files.
        static const QRegularExpression pageName(QStringLiteral("^blk\\$0[0-4]\\.tmp$"));
        if (!pageName.match(QFileInfo(path).fileName()).hasMatch()) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(file.readAll());
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }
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

void InstallPageSchemeHandler(QWebEngineProfile* profile) {
    if (!g_registered || !profile || profile->urlSchemeHandler(kScheme)) return;
    profile->installUrlSchemeHandler(kScheme, new PageSchemeHandler(profile));
}

QUrl PageSchemeUrl(const QString& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(QStringLiteral("pages"));
    url.setPath(path);
    return url;
}

}  // namespace kelmar::ui
