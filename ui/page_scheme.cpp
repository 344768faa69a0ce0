#include "ui/page_scheme.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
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

// The page's own script closes the page: the last script element, with
// nothing after it but the end of the document. Stored articles are always
// written before it. Returns the offset of its "<script>" tag, or -1.
qsizetype ownScriptTag(const QByteArray& page) {
    static const QByteArray open = QByteArrayLiteral("<script>");
    static const QByteArray close = QByteArrayLiteral("</script>");
    const qsizetype end = page.lastIndexOf(close);
    if (end < 0) return -1;
    const QByteArray rest = page.mid(end + close.size()).trimmed();
    if (rest.compare("</html>", Qt::CaseInsensitive) != 0) return -1;
    const qsizetype start = page.lastIndexOf(open, end);
    if (start < 0 || page.indexOf("<script", start + 1) >= 0) return -1;
    return start;
}

// The event handlers the page's own headings carry; an article may carry
// the same text, which does no more than the heading does.
QStringList ownHandlerHashes(const QByteArray& page) {
    static const QRegularExpression handler(
        QStringLiteral("\\bon[a-z]+=\"(MakeT\\(\\d{1,9}\\)|className='[A-Za-z]{1,32}')\""),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> seen;
    QStringList hashes;
    for (const QRegularExpressionMatch& m : handler.globalMatch(QString::fromLatin1(page))) {
        const QString source = m.captured(1);
        if (seen.contains(source)) continue;
        seen.insert(source);
        const QByteArray digest =
            QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256).toBase64();
        hashes << QStringLiteral("'sha256-%1'").arg(QString::fromLatin1(digest));
    }
    return hashes;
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
        QByteArray bytes = file.readAll();
        // Page files carry stored articles: only our own script may run.
        if (QFileInfo(*path).suffix().compare(QLatin1String("tmp"), Qt::CaseInsensitive) == 0)
            bytes = WithScriptPolicy(bytes, NewScriptNonce());
        auto* body = new QBuffer(job);
        body->setData(bytes);
        body->open(QIODevice::ReadOnly);
        job->reply(mimeType(*path, body->data()), body);
    }

private:
    const PagePolicy& m_policy;
};

}  // namespace

QByteArray NewScriptNonce() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray WithScriptPolicy(const QByteArray& page, const QByteArray& nonce) {
    QByteArray out = page;
    QString scripts = QStringLiteral("'nonce-%1'").arg(QString::fromLatin1(nonce));
    const qsizetype own = ownScriptTag(page);
    if (own >= 0)
        out.replace(own, int(sizeof("<script>")) - 1,
                    QByteArrayLiteral("<script nonce=\"") + nonce + QByteArrayLiteral("\">"));
    const QStringList handlers = ownHandlerHashes(page);
    if (!handlers.isEmpty())
        scripts += QStringLiteral(" 'unsafe-hashes' ") + handlers.join(QLatin1Char(' '));
    // Ahead of everything, so the parser puts it into the head before any
    // script of the page; no plugin, no other base for relative URLs.
    const QString policy =
        QStringLiteral(
            "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src %1; "
            "object-src 'none'; base-uri 'self'; form-action 'none'\">")
            .arg(scripts);
    return policy.toLatin1() + out;
}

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
    // One host, no user or port: one file never loads under two origins.
    if (url.scheme() != QLatin1String(kScheme) || url.host() != kHost || url.port() != -1 ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return url.path();
}

}  // namespace kelmar::ui
