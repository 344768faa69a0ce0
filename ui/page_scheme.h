// Large page files reach the web engine through our own URL scheme:
// QWebEngineView::setContent takes at most about 2 MB, and a page may be
// larger (a long stored article). The scheme serves only the files of the
// page-file ring, read whole, as UTF-8 HTML.
#pragma once

#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace kelmar::ui {

// Pages below this many bytes go in with setContent, as before.
inline constexpr qint64 kSetContentLimit = 2 * 1000 * 1000;

// Registers the scheme; must run before the QApplication is made.
void RegisterPageScheme();
// Whether RegisterPageScheme ran in this process.
bool PageSchemeRegistered();
// Installs the handler on the profile once (a no-op after the first call or
// when the scheme is not registered).
void InstallPageSchemeHandler(QWebEngineProfile* profile);
// The scheme URL for a page file.
QUrl PageSchemeUrl(const QString& path);

}  // namespace kelmar::ui
