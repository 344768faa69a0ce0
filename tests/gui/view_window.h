// The word list and the article view side by side in one window, as the
// frame lays them out, over a pane context of the test's own.
#pragma once

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "index/word_list_pane.h"
#include "render/page_files.h"
#include "ui/kelmar_view.h"

namespace kelmar::testing {

class ViewWindow {
public:
    explicit ViewWindow(ui::PaneContext& context) : window(std::make_unique<QWidget>()) {
        auto* layout = new QHBoxLayout(window.get());
        pane = new ui::CTrGr(context);
        view = new ui::CKelmarView(context);
        layout->addWidget(pane);
        layout->addWidget(view, 1);
        view->setWordList(pane);
        window->resize(900, 600);
    }

    // Shows the window and its start page; false when either did not come
    // within a minute.
    bool start() {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), 60000)) return false;
        pane->initialUpdate();
        QSignalSpy started(view, &QWebEngineView::loadFinished);
        view->initialUpdate();
        return started.wait(60000);
    }

    // From now on the ring's pages show in the view, each one's path kept in shown.
    void showPagesOf(render::PageFiles& pages, std::vector<std::string>& shown) {
        pages.setView([this, &shown](const std::string& path) {
            shown.push_back(path);
            view->Navigate(path);
        });
    }

    std::unique_ptr<QWidget> window;
    ui::CTrGr* pane = nullptr;
    ui::CKelmarView* view = nullptr;
};

}  // namespace kelmar::testing
