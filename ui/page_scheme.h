// Every page reaches the web engine through our own URL scheme, with one
// host, so that all pages are one origin and share one renderer. Page files
// (*.tmp) are served as UTF-8 HTML: the engine would show them as text by
// their suffix, and its content call takes at most about 2 MB (a long
// stored article is larger) and keeps every page it was given. The scheme
// serves only the files the view's page policy allows, read whole. A page
// file gets a Content-Security-Policy that lets only the page's own script
// and the handlers of its own headings run, never a script an article brings.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

class QWebEngineProfile;

namespace kelmar::ui {

class PagePolicy;

// Registers the scheme; must run before the QApplication is made.
void RegisterPageScheme();
// Whether RegisterPageScheme ran in this process.
bool PageSchemeRegistered();
// Installs the handler on the profile, serving what policy allows (a no-op
// when the scheme is not registered). The policy outlives the profile.
void InstallPageSchemeHandler(QWebEngineProfile* profile, const PagePolicy& policy);
// The scheme URL for a file.
QUrl PageSchemeUrl(const QString& path);
// The file a scheme URL names; nullopt for any other URL.
std::optional<QString> PageSchemePath(const QUrl& url);

// A page file as the view gets it: a policy in front that lets run only
// the script that closes the page (it gets nonce) and the handlers of the
// phraseology headings (by their hashes). The page itself is unchanged.
QByteArray WithScriptPolicy(const QByteArray& page, const QByteArray& nonce);
// A fresh random nonce, base64url.
QByteArray NewScriptNonce();

}  // namespace kelmar::ui
