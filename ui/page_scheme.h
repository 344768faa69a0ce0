// Page files reach the web engine through our own URL scheme, as UTF-8 HTML:
// QWebEngineView::setContent takes at most about 2 MB (a long stored article
// is larger) and keeps every page it was given for the rest of the run. The
// scheme serves only the files of the page-file ring, read whole.
#pragma once

#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace kelmar::ui {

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
