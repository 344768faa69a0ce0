// The article view in a real Qt WebEngine under Xvfb: the start page, page
// files shown as HTML, the wait cursor, and the double-click cross-reference.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#include "index/word_list_pane.h"
#include "tests/gui/page_script.h"
#include "tests/gui/ui_fixture.h"
#include "tests/gui/view_window.h"
#include "ui/kelmar_view.h"
#include "ui/page_scheme.h"
#include "ui/wait_cursor.h"

using kelmar::render::DictionaryMode;
using kelmar::testing::UiWorld;
using kelmar::ui::CKelmarView;
using kelmar::ui::CTrGr;

class ArticleViewTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<kelmar::testing::ViewWindow> m_window;
    // The pane and the view belong to m_window through its layout, so both pointers dangle once
    // the window is reset.
    CTrGr* m_pane = nullptr;
    CKelmarView* m_view = nullptr;
    int m_settingsWritten = 0;

    QVariant evaluate(const QString& script) {
        return kelmar::testing::RunPageScript(m_view->page(), script);
    }
    // Shows a page through the ring and waits until it has loaded.
    bool showAndWait(const std::function<void()>& step) {
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        step();
        return loaded.wait(60000) || loaded.count() > 0;
    }
    static void endWaitCursor() {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
    // The levels of the wait cursor now on (counted by taking them off and
    // putting them back).
    static int levels() {
        int n = 0;
        for (; QGuiApplication::overrideCursor() && n < 100; ++n)
            QGuiApplication::restoreOverrideCursor();
        for (int i = 0; i < n; ++i) kelmar::ui::WaitCursor(true);
        return n;
    }
    // Selects characters from..to of the first occurrence of word in the
    // page; from == to puts the caret there. False when the word is not there.
    bool selectInWord(const QString& word, int from, int to) {
        return evaluate(QStringLiteral(R"(
            (function (word, from, to) {
              var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
              while (walker.nextNode()) {
                var at = walker.currentNode.data.indexOf(word);
                if (at < 0) continue;
                var range = document.createRange();
                range.setStart(walker.currentNode, at + from);
                range.setEnd(walker.currentNode, at + to);
                window.getSelection().removeAllRanges();
                window.getSelection().addRange(range);
                return true;
              }
              return false;
            })('%1', %2, %3))")
                            .arg(word)
                            .arg(from)
                            .arg(to))
            .toBool();
    }
    // Double-clicks the first occurrence of word in the page, as a user does.
    bool doubleClickWord(const QString& word) {
        const QVariant point = evaluate(QStringLiteral(R"(
            (function (word) {
              var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
              while (walker.nextNode()) {
                var at = walker.currentNode.data.indexOf(word);
                if (at < 0) continue;
                var range = document.createRange();
                range.setStart(walker.currentNode, at);
                range.setEnd(walker.currentNode, at + word.length);
                var r = range.getBoundingClientRect();
                return [r.left + r.width / 2, r.top + r.height / 2];
              }
              return null;
            })('%1'))")
                                            .arg(word));
        const QVariantList xy = point.toList();
        if (xy.size() != 2) return false;
        QWidget* target = m_view->focusProxy();
        const QPoint pos(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
        // QTest spaces its clicks past the double-click interval, so the two
        // clicks are sent by hand, close together in time.
        static quint64 clock = 1'000'000'000;
        clock += 100'000;
        const QPointF local(pos);
        const QPointF global(target->mapToGlobal(pos));
        int step = 0;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const bool press = type == QEvent::MouseButtonPress;
            QMouseEvent event(type, local, local, global, Qt::LeftButton,
                              press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            event.setTimestamp(clock + 20 * static_cast<quint64>(step++));
            QCoreApplication::sendEvent(target, &event);
        }
        return true;
    }

private slots:
    void initTestCase() {
        // Rows past the seven words repeat the last, so the list can scroll.
        // дім's synonyms hold a reference to an article no headword has.
        std::vector<kelmar::testing::UiWord> words = kelmar::testing::sampleWords();
        words[5].synonymHtml =
            "<p>оселя, хата<!--\x07"
            "9999--></p>";
        m_world = std::make_unique<UiWorld>("ui_article_view_test", 60, std::move(words));
        kelmar::testing::writeFile(m_world->cdRoot + "k.htm",
                                   "<html><body><p id=\"start\">Початок</p></body></html>");
        m_world->context.writeSettings = [this] { ++m_settingsWritten; };
        m_window = std::make_unique<kelmar::testing::ViewWindow>(m_world->context);
        m_pane = m_window->pane;
        m_view = m_window->view;
        QVERIFY(m_window->start());
        m_window->showPagesOf(m_world->pages, m_world->shown);
    }
    void cleanupTestCase() {
        m_window.reset();
        // Destroying the view stores the settings, once.
        QCOMPARE(m_settingsWritten, 1);
        m_world.reset();
    }

    void startPageIsKhtmFromTheDisc() {
        QCOMPARE(m_view->pagePath(), QString::fromStdString(m_world->cdRoot + "k.htm"));
        QCOMPARE(
            evaluate(QStringLiteral("document.getElementById('start').textContent")).toString(),
            QStringLiteral("Початок"));
    }

    void pageFilesShowAsHtmlAndEndTheWaitCursor() {
        // Clears levels left by earlier steps, so that the check below concerns this selection
        // alone.
        endWaitCursor();
        QVERIFY(showAndWait([this] { m_pane->setRowState(3); }));
        QVERIFY(m_world->shown.back().ends_with(".tmp"));
        // Rendered as HTML, not shown as text: the markup became elements.
        QCOMPARE(
            evaluate(QStringLiteral("document.getElementsByTagName('h4').length > 0")).toBool(),
            true);
        QVERIFY(evaluate(QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QStringLiteral("ґава")));
        // The composer turned the wait cursor on; the loaded page ended it.
        QVERIFY(!QGuiApplication::overrideCursor());
        // A page with no wait cursor on changes nothing.
        QVERIFY(showAndWait([this] { m_view->Navigate(m_world->cdRoot + "k.htm"); }));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void pageLargerThanTheEngineTakesAsContentShows() {
        // A long stored article: past what the engine takes as content.
        std::string body = std::string(kelmar::render::kPageHead) + "<p>";
        while (body.size() < 3u * 1000 * 1000) body += "довга стаття ";
        // The marked paragraph stands after the filler, so finding its text shows that the page
        // was loaded to its end and not cut off.
        body += "</p><p id=\"end\">кінець</p></body></html>";
        m_world->pages.NextPageFile();
        auto writer = m_world->pages.create();
        writer.write(body);
        // The file is closed before the view is sent to it, so that the engine reads the complete
        // page.
        writer.close();
        QVERIFY(showAndWait([this] { m_view->Navigate(m_world->pages.navigationPath()); }));
        QCOMPARE(evaluate(QStringLiteral("document.getElementById('end').textContent")).toString(),
                 QStringLiteral("кінець"));
    }

    void doubleClickFollowsTheMark() {
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied"));
        m_pane->onDictionaryCommand(kelmar::ui::kCommandSynonyms);
        QVERIFY(showAndWait([this] { m_pane->setRowState(1); }));  // абетка: "азбука" -> 506
        QVERIFY(evaluate(QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QStringLiteral("азбука")));

        QSignalSpy checked(m_view, &CKelmarView::crossReferenceChecked);
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        QVERIFY(doubleClickWord(QStringLiteral("азбука")));
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
        QCOMPARE(checked.at(0).at(0).toBool(), true);
        // дім (article 506) is row 5: selected, second from the top, its synonyms shown.
        QCOMPARE(m_pane->currentRow(), 5);
        QCOMPARE(m_pane->topRow(), 4);
        QVERIFY(kelmar::testing::readFile(m_world->shown.back()).find("оселя") !=
                std::string::npos);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 60000);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied"));
        QVERIFY(m_world->errors.empty());
    }

    void doubleClickOnAWordWithoutMarkFollowsNothing() {
        QVERIFY(showAndWait([this] { m_pane->setRowState(0); }));
        QVERIFY(showAndWait([this] { m_pane->setRowState(1); }));
        const std::size_t pages = m_world->shown.size();
        QSignalSpy checked(m_view, &CKelmarView::crossReferenceChecked);
        // "абетка" follows the marked word in the same paragraph, after the mark.
        QVERIFY(doubleClickWord(QStringLiteral("абетка")));
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        QCOMPARE(m_pane->currentRow(), 1);
        QCOMPARE(m_world->shown.size(), pages);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied"));
    }

    // A double-click that follows nothing leaves the current headword as it
    // was: a dictionary switch then shows that word's page in the new dictionary.
    void aReferenceToNoArticleThenADictionarySwitch() {
        m_pane->onDictionaryCommand(kelmar::ui::kCommandSynonyms);
        m_pane->clearRowState(m_pane->currentRow());
        QVERIFY(showAndWait([this] { m_pane->setRowState(5); }));  // дім
        QVERIFY(evaluate(QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QStringLiteral("хата")));
        QSignalSpy checked(m_view, &CKelmarView::crossReferenceChecked);
        QVERIFY(doubleClickWord(QStringLiteral("хата")));
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        QCOMPARE(m_world->road.currentRecordRow(), 5);
        const std::size_t pages = m_world->shown.size();
        QVERIFY(showAndWait(
            [this] { m_pane->onDictionaryCommand(kelmar::ui::kCommandTranscription); }));
        QCOMPARE(m_world->shown.size(), pages + 1);
        QCOMPARE(m_pane->currentRow(), 5);
        QVERIFY(m_world->lastPage().find("TR5") != std::string::npos);
        QVERIFY(!evaluate(QStringLiteral("document.body.innerText"))
                     .toString()
                     .contains(QStringLiteral("хата")));
        QVERIFY(m_world->errors.empty());
        QVERIFY(showAndWait([this] { m_pane->onDictionaryCommand(kelmar::ui::kCommandParadigm); }));
    }

    // Each level a navigation came with goes off exactly once, whether its
    // load ends, fails or is replaced by a newer one before it ends; a level
    // held by someone else stays.
    void waitCursorLevelOfEveryNavigationEndsOnce_data() {
        QTest::addColumn<QStringList>("pages");  // "page", "missing"
        QTest::newRow("load ends") << QStringList{QStringLiteral("page")};
        QTest::newRow("load fails") << QStringList{QStringLiteral("missing")};
        QTest::newRow("two changes at once")
            << QStringList{QStringLiteral("page"), QStringLiteral("page")};
        QTest::newRow("three changes at once") << QStringList{
            QStringLiteral("page"), QStringLiteral("missing"), QStringLiteral("page")};
        QTest::newRow("a failing one replaced")
            << QStringList{QStringLiteral("missing"), QStringLiteral("page")};
    }
    void waitCursorLevelOfEveryNavigationEndsOnce() {
        QFETCH(QStringList, pages);
        endWaitCursor();
        kelmar::ui::WaitCursor(true);  // someone else's level
        for (const QString& kind : pages) {
            std::string path;
            if (kind == QStringLiteral("page")) {
                path = m_world->pages.NextPageFile();
                auto writer = m_world->pages.create();
                writer.write(std::string(kelmar::render::kPageHead) +
                             "<p>сторінка</p></body></html>");
                writer.close();
            } else {
                path = m_world->dir + "no-such-page.tmp";
            }
            // As a composer does: its level on, then the page navigated to.
            kelmar::ui::WaitCursor(true);
            m_view->Navigate(path);
        }
        // Settled: nothing is pending for long, and the outer level is all that is left.
        QTRY_VERIFY_WITH_TIMEOUT(levels() == 1, 60000);
        QTest::qWait(200);
        QCOMPARE(levels(), 1);
        endWaitCursor();
    }

    // What assistive technology and the keyboard get of a page: its title
    // names the word and the dictionary, its text is an editable body that
    // nothing typed changes, and Enter on the word at the caret follows it.
    void pagesForTheKeyboardAndScreenReaders() {
        m_pane->onDictionaryCommand(kelmar::ui::kCommandSynonyms);
        m_pane->clearRowState(m_pane->currentRow());
        QVERIFY(showAndWait([this] { m_pane->setRowState(1); }));  // абетка
        QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("абетка — Синонімія"), 60000);
        QCOMPARE(evaluate(QStringLiteral("document.body.isContentEditable")).toBool(), true);
        const QString before = evaluate(QStringLiteral("document.body.innerHTML")).toString();
        m_view->setFocus();
        QWidget* target = m_view->focusProxy();
        QTest::keyClicks(target, QStringLiteral("xyz"));
        QTest::keyClick(target, Qt::Key_Backspace);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::qWait(300);
        QCOMPARE(evaluate(QStringLiteral("document.body.innerHTML")).toString(), before);

        // The caret inside "азбука" (marked 506: дім, row 5), then Enter.
        QVERIFY(selectInWord(QStringLiteral("азбука"), 2, 2));
        QSignalSpy checked(m_view, &CKelmarView::crossReferenceChecked);
        QTest::keyClick(target, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
        QCOMPARE(checked.at(0).at(0).toBool(), true);
        QCOMPARE(m_pane->currentRow(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("дім — Синонімія"), 60000);
    }

    // The view's own menu, in Ukrainian: no navigation, no page source; the
    // look-up follows the selected word as a double-click does.
    void contextMenuIsTheProgramsOwn() {
        QVERIFY(showAndWait([this] { m_pane->setRowState(1); }));  // абетка
        QVERIFY(selectInWord(QStringLiteral("азбука"), 0, 6));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->selectedText(), QStringLiteral("азбука"), 60000);
        QSignalSpy checked(m_view, &CKelmarView::crossReferenceChecked);
        QStringList texts;
        QAction* lookUp = nullptr;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QMenu* menu = m_view->contextMenu();
            if (!menu || !menu->isVisible()) return;
            poll.stop();
            for (QAction* a : menu->actions()) {
                texts << a->text();
                if (a->text().startsWith(QStringLiteral("Шукати"))) lookUp = a;
            }
            // Chosen while the menu is open, as a user does.
            if (lookUp) lookUp->trigger();
            menu->close();
        });
        poll.start();
        // A right click on the selected word: the engine asks the view for its menu.
        const QVariantList xy = evaluate(QStringLiteral(R"(
            (function () {
              var r = window.getSelection().getRangeAt(0).getBoundingClientRect();
              return [r.left + r.width / 2, r.top + r.height / 2];
            })())"))
                                    .toList();
        QCOMPARE(xy.size(), 2);
        const QPointF at(xy[0].toDouble(), xy[1].toDouble());
        QWidget* target = m_view->focusProxy();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, at, target->mapToGlobal(at), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &click);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 60000);
        QCOMPARE(texts, (QStringList{QStringLiteral("Копіювати"), QStringLiteral("Виділити все"),
                                     QStringLiteral("Шукати «азбука»")}));
        QVERIFY(lookUp);
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
        QCOMPARE(checked.at(0).at(0).toBool(), true);
        QCOMPARE(m_pane->currentRow(), 5);
        QVERIFY(m_world->errors.empty());
        endWaitCursor();
    }

    void marksThatLeadNowhere_data() {
        QTest::addColumn<QString>("html");
        QTest::newRow("question") << QStringLiteral("<b>x<!--\x07?--></b>");
        QTest::newRow("exclamation") << QStringLiteral("<b>x<!--\x07!--></b>");
        // The literal is split because a hex escape takes in all the hex digits after it, so the
        // 9999 would otherwise become part of the \x07.
        QTest::newRow("no such article") << QStringLiteral(
            "<b>x<!--\x07"
            "9999--></b>");
        // Article 506 exists, but without the \x07 character the comment is not a mark.
        QTest::newRow("no mark") << QStringLiteral("<b>x<!-- 506 --></b>");
    }
    void marksThatLeadNowhere() {
        QFETCH(QString, html);
        const int row = m_pane->currentRow();
        const std::size_t pages = m_world->shown.size();
        // Called directly with the markup, so no page, click or waiting is involved and the result
        // is known at once.
        QVERIFY(!m_view->followCrossReference(html.toStdString()));
        QCOMPARE(m_pane->currentRow(), row);
        QCOMPARE(m_world->shown.size(), pages);
        QVERIFY(m_world->errors.empty());
        endWaitCursor();
    }
};

int main(int argc, char** argv) {
    // Qt WebEngine wants custom URL schemes registered before the application object is created,
    // so this stays ahead of QApplication.
    kelmar::ui::RegisterPageScheme();
    kelmar::testing::allowWebEngineAsRoot();
    QApplication app(argc, argv);
    ArticleViewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ui_article_view_test.moc"
