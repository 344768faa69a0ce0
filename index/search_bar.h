// The search bar: the button "Пошук" and the search box. A search finds the
// first headword not before the typed word (by letter code, in the
// database), scrolls the word list to show it second and selects it.
//
// Beside it, the form list: while the user types, when the text (two letters
// or more) is a form of headwords other than the one the search would land
// on, a list drops down under the box, one line per headword with the cells
// where the form stands. Down/Up and Enter, or a click, select that headword
// as a followed cross-reference does; Escape closes the list and every edit
// makes it anew. Enter goes to the list only when a line is highlighted. The
// list stays shut until the form index is ready.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "index/pane_context.h"

namespace kelmar::index {
class ArticleWords;
class FormIndex;
class Suggester;
}  // namespace kelmar::index

namespace kelmar::ui {

class ArticleWordsLoader;
class CTrGr;
class FormIndexLoader;

class CFindForm : public QWidget {
    Q_OBJECT
public:
    // objectNames: "searchButton", "searchBox".
    explicit CFindForm(PaneContext& context, QWidget* parent = nullptr);

    // The list reference: the word list the search scrolls and selects in.
    void setWordList(CTrGr* list) { m_list = list; }

    // First update: centres the button and the box vertically in the bar.
    void initialUpdate();

    // The search of the box's text (button or Enter). Database errors go to
    // the context's error report; the list then stays where it was.
    void search();

    // A search for text as if it were typed into the box and Enter pressed.
    void searchFor(const QString& text);

    // Text typed elsewhere (the word list) starts a new word in the box,
    // which takes the focus; the search waits for Enter or the button.
    void takeTypedText(const QString& text);

    // The text of the last search.
    const QString& searchText() const { return m_searchText; }
    QLineEdit* searchBox() const { return m_box; }
    QPushButton* searchButton() const { return m_button; }

    // Opens or builds (at idle time) the form index of the data set on the
    // disc folder, with the index files of programDir.
    void startFormIndex(const std::string& programDir);
    // The index the form list reads; null until ready. Tests may set their own.
    const index::FormIndex* formIndex() const;
    void setFormIndex(const index::FormIndex* forms) { m_forms = forms; }
    // objectName "formList"; a child of the bar's window, made on first use.
    QListWidget* formList() const { return m_formList; }
    // The rows of the lines shown, in order.
    const std::vector<int>& formListRows() const { return m_formRows; }

    // Two more groups of the list, once the form index is ready: "Можливо,
    // ви шукали: …" (up to five headwords near a typed word that is no
    // headword and gave the forms no line) and "У фразеологізмах: …" (the units holding a
    // form of the word; Enter asks for the unit with unitRequested). Their
    // headings are lines of the list with the row -1.
    void startWordAids();
    void setWordAids(const index::ArticleWords* words, const index::Suggester* suggester);
    bool wordAidsReady() const { return m_suggester != nullptr; }

signals:
    // Command 32778: the frame opens the settings dialog.
    void settingsRequested();
    // For the status bar's message pane, while the form index is built.
    void formIndexMessage(const QString& text);
    // A unit of the list chosen: its headword's row, its place among the units.
    void unitRequested(int row, int place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void switchToUkrainianLayout();
    void centreControls();
    void updateFormList();
    void closeFormList();
    // The box's accessible description follows the open list.
    void describeFormList();
    void placeFormList();
    void chooseForm(int line);
    // Keys for the open list; true when the key was the list's.
    bool formListKey(int key);
    void addWordAidLines(const std::string& code, bool formLines);
    int nextChoosableLine(int from, int step) const;

    PaneContext& m_ctx;
    CTrGr* m_list = nullptr;
    QPushButton* m_button = nullptr;
    QLineEdit* m_box = nullptr;
    QString m_searchText;
    bool m_centred = false;
    bool m_shownOnce = false;
    FormIndexLoader* m_loader = nullptr;
    const index::FormIndex* m_forms = nullptr;
    QListWidget* m_formList = nullptr;
    std::vector<int> m_formRows;
    ArticleWordsLoader* m_wordsLoader = nullptr;
    std::string m_wordsLoaderProgramDir;
    const index::ArticleWords* m_words = nullptr;
    const index::Suggester* m_suggester = nullptr;
    std::vector<int> m_unitPlaces;  // per line: the unit's place, -1 for other lines
};

}  // namespace kelmar::ui
