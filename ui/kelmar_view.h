// The article view: shows page files by path, the start page at its first
// update, ends the wait cursor when a page has loaded, and follows a
// double-clicked cross-reference into the word list.
//
// Every page goes through our page scheme (one origin); the view loads what
// its page policy allows and nothing else. The user's clipboard is never used.
#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <optional>
#include <string>

#include "index/pane_context.h"
#include "ui/page_policy.h"

class QMenu;
class QWebChannel;

namespace kelmar::ui {

class CTrGr;
class CrossReferenceBridge;

class CKelmarView : public QWebEngineView {
    Q_OBJECT
public:
    explicit CKelmarView(PaneContext& context, QWidget* parent = nullptr);
    // Calls the context's writeSettings (the settings are stored on the way out).
    ~CKelmarView() override;

    // The list reference, for following cross-references.
    void setWordList(CTrGr* list) { m_list = list; }

    // First update: shows cdRoot + "k.htm". The caller then sets the view
    // reference (PageFiles::setView with Navigate).
    void initialUpdate();

    // Shows the page file at path (asynchronous; loadFinished ends the wait cursor).
    void Navigate(const std::string& path);
    // Gives every page these @font-face rules (the web engine does not see
    // Qt's application fonts); the font files they name become loadable.
    void installWebFonts(const std::string& css);

    // The file of the page shown (whatever URL carries it); empty for none.
    QString pagePath() const;
    // The page asked for that has not finished loading yet; empty for none.
    QUrl pendingUrl() const { return m_pending ? m_pending->url : QUrl(); }

    // The cross-reference lookup on the HTML of a selection and its enclosing
    // element: the marked row scrolled to second place and selected. Returns
    // whether a reference was followed. Database errors go to the error report.
    bool followCrossReference(const std::string& html);

    // The context menu while it is open (for tests); null otherwise.
    QMenu* contextMenu() const { return m_contextMenu; }
    // The context menu's "Шукати «text»": the selection looked up as a
    // double-click does; text that follows nothing is searched instead.
    void lookUpSelection(const QString& text);

signals:
    // A double-click was looked at (followed or not), for tests and the frame.
    void crossReferenceChecked(bool followed);
    // Text of the context menu's look-up that led nowhere: the frame searches it.
    void searchRequested(const QString& text);
    // The page last asked for (Navigate) has ended its load; a load that a
    // newer one replaced reports nothing.
    void navigationFinished(const QUrl& url, bool ok);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CrossReferenceBridge;
    void installDoubleClickScript();

    void installPage();
    // The wait-cursor level of a navigation ends exactly once: when its load
    // ends (loaded, failed, stopped) or a newer navigation replaces it.
    void beginNavigation(const QUrl& url);
    // "word — dictionary" for a page of the ring; empty for other pages.
    QString pageTitleFor(const QUrl& url) const;
    void endNavigation(const QUrl& url, bool ok);

    struct PendingNavigation {
        QUrl url;
        bool ownsLevel = false;
    };
    std::optional<PendingNavigation> m_pending;

    PaneContext& m_ctx;
    PagePolicy m_policy;
    CTrGr* m_list = nullptr;
    QWebChannel* m_channel = nullptr;
    CrossReferenceBridge* m_bridge = nullptr;
    QMenu* m_contextMenu = nullptr;
};

}  // namespace kelmar::ui
