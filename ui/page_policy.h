// What the article view may load. A dictionary's pages have no business on
// the network: the view shows the pages the program itself asks for (the
// page-file ring, the start and help pages) and lets them load only files
// from the folders those pages live in (the ring's folder, the disc root,
// the program folder; the phonetic font is in the latter). Every other
// request is refused before it is made, and nothing a page does opens a
// window, a download, a dialog or a permission prompt.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

namespace kelmar::ui {

// The pages and folders allowed so far; both grow only by what the program
// navigates to.
class PagePolicy {
public:
    // The program is about to show the page file at path: it and the files
    // of its folder (and below) become loadable.
    void allowPage(const QString& path);
    // One more file the pages may read (a font of the program's own).
    void allowFile(const QString& path);
    // Whether a main-frame navigation to url may go ahead.
    bool allowsPage(const QUrl& url) const;
    // Whether the local file may be read for a page (a file inside an
    // allowed folder, links resolved).
    bool allowsFile(const QString& path) const;
    // Whether a request for url (any page, frame or sub-resource) may be made.
    bool allowsRequest(const QUrl& url) const;

private:
    QSet<QString> m_pages;    // canonical page paths
    QStringList m_folders;    // canonical folders, each ending with '/'
    QSet<QString> m_files;    // canonical single files
};

// Refuses, on the view's profile, every request the policy does not allow.
class PageRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    PageRequestInterceptor(const PagePolicy& policy, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_policy(policy) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const PagePolicy& m_policy;
};

// The view's page: navigations only to the pages the program showed, no new
// windows, no script dialogs, no file choosers, every permission denied,
// and console messages of page scripts kept off stderr.
class CKelmarPage final : public QWebEnginePage {
    Q_OBJECT
public:
    CKelmarPage(const PagePolicy& policy, QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    const PagePolicy& m_policy;
};

}  // namespace kelmar::ui
