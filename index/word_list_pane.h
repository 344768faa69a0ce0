// The word-list pane: the alphabet tree beside the virtual list of all
// headwords. Selecting a row is where an article is produced; the pane also
// runs the dictionary switch.
//
// A row is "selected" when it receives the focused (current) state while
// selected, by mouse, keys or a program step; the pane then runs the lookup
// road for it in the current dictionary. Setting the state of a row that has
// it already changes nothing and produces no page.
#pragma once

#include <QFont>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>

#include "index/pane_context.h"

class QItemSelection;
class QModelIndex;

namespace kelmar::ui {

class HeadwordModel;

// Command ids of the five dictionaries, in toolbar order.
inline constexpr int kCommandParadigm = 32772;
inline constexpr int kCommandTranscription = 32773;
inline constexpr int kCommandPhraseology = 32774;
inline constexpr int kCommandSynonyms = 32775;
inline constexpr int kCommandAntonyms = 32776;
inline constexpr int kCommandSettings = 32778;

// The dictionary of a command id 32772..32776; nothing for any other id.
bool DictionaryOfCommand(int commandId, render::DictionaryMode& mode);
// The dictionary's name as its toolbar button shows it ("Транскрипція").
QString DictionaryName(render::DictionaryMode mode);

class CTrGr : public QWidget {
    Q_OBJECT
public:
    // objectNames: "alphabetTree", "wordList".
    explicit CTrGr(PaneContext& context, QWidget* parent = nullptr);
    ~CTrGr() override;

    // First update, once: tree, columns, stored font, grid and row selection
    // style, OpenParadigmSets (may throw kelmar::DatabaseError), the row count,
    // and UDorvik.html when a view is already set (viewNavigate non-empty).
    void initialUpdate(const render::ShowPageFn& viewNavigate = {});

    // Dictionary commands 32772..32776 (other ids: nothing) and their state.
    void onDictionaryCommand(int commandId);
    bool isDictionaryChecked(int commandId) const;

    // Program steps on the list, as the search and the cross-reference use them.
    // Scrolls so that row becomes the top row (clamped at the ends).
    void scrollRowToTop(int row);
    // Gives the row the focused and selected state; runs the row selection
    // when that changes the row's state.
    void setRowState(int row);
    // Takes the focused and selected state from the row (no page).
    void clearRowState(int row);

    // Gives the list a font (the list font rule's result), rows as high as
    // its text, and repaints it: the one road of the start-up font and the
    // settings dialog's.
    void applyListFont(const QFont& font);

    // Letter scroll by letter number 1..33 (0 and 31 do nothing), as the tree does.
    void scrollToLetter(int letterNumber);

    QTableView* wordList() const { return m_list; }
    QTreeWidget* alphabetTree() const { return m_tree; }
    // The first row shown, -1 when none.
    int topRow() const;
    // The focused row, -1 when none.
    int currentRow() const;

signals:
    // Command 32778: the frame opens the settings dialog.
    void settingsRequested();
    // Text typed while the list has the focus; the frame hands it to the
    // search box. The list itself does not move.
    void textTyped(const QString& text);
    // The dictionary mode changed (after the list was repainted, before the
    // re-selection), so command states can be refreshed.
    void dictionaryChanged(kelmar::render::DictionaryMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onTreeSelection();
    void selectRow(int row);
    // Tells assistive technology the focused row once more, so the last
    // event after a selection names the word.
    void announceCurrentRow();
    // Tree at the left edge with the pane's height, the list beside it.
    void layoutChildren(const QSize& size);
    void measureColumns();

    PaneContext& m_ctx;
    QTreeWidget* m_tree = nullptr;
    QTableView* m_list = nullptr;
    HeadwordModel* m_model = nullptr;
    // The row whose selection ran since it last became focused or selected, so
    // one state change gives one page whatever order Qt reports it in.
    int m_ranRow = -1;
    // The focused row as last reported; Qt reports a new selection before the
    // focus change that caused it.
    int m_focusedRow = -1;
    bool m_columnsMeasured = false;
    bool m_shownOnce = false;
};

}  // namespace kelmar::ui
