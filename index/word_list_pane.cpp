#include "index/word_list_pane.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "core/cp1251.h"
#include "index/headword_model.h"
#include "ui/wait_cursor.h"

namespace kelmar::ui {
namespace {

using render::DictionaryMode;

constexpr struct {
    int command;
    DictionaryMode mode;
    const char* name;
} kDictionaryCommands[] = {
    {kCommandParadigm, DictionaryMode::Paradigm, "Парадигма"},
    {kCommandTranscription, DictionaryMode::Transcription, "Транскрипція"},
    {kCommandPhraseology, DictionaryMode::Phraseology, "Фразеологія"},
    {kCommandSynonyms, DictionaryMode::Synonyms, "Синонімія"},
    {kCommandAntonyms, DictionaryMode::Antonyms, "Антонімія"},
};

constexpr int kMarkColumnWidth = 23;
// The pane's layout in dialog units: tree 39 wide, list from x = 39.
constexpr int kTreeWidthDlu = 39;
constexpr int kListWidthDlu = 48;
constexpr int kPaneHeightDlu = 56;

// Dialog units of the pane's 8-point form font, at the screen's resolution.
int dluToPixels(const QWidget* w, int dlu) { return dlu * 3 * w->logicalDpiX() / (2 * 96); }

// The list: a virtual table whose geometry can be brought up to date on demand,
// so a scroll right after a change of size or rows lands where it should. It
// moves as a list of rows does: Home and End go to the first and last row,
// Left and Right stay on the row; typed text is handed on (no type-ahead
// through the whole list).
class WordListView : public QTableView {
public:
    WordListView(QWidget* parent, std::function<void(const QString&)> typed)
        : QTableView(parent), m_typed(std::move(typed)) {}
    void refreshGeometry() { updateGeometries(); }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const int rows = model() ? model()->rowCount() : 0;
        switch (action) {
            case MoveHome:
                return rows > 0 ? model()->index(0, 0) : QModelIndex();
            case MoveEnd:
                return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
            case MoveLeft:
            case MoveRight:
                return currentIndex();
            default:
                return QTableView::moveCursor(action, modifiers);
        }
    }
    void keyboardSearch(const QString& text) override {
        if (m_typed && !text.isEmpty()) m_typed(text);
    }

private:
    std::function<void(const QString&)> m_typed;
};

}  // namespace

bool DictionaryOfCommand(int commandId, render::DictionaryMode& mode) {
    for (const auto& c : kDictionaryCommands)
        if (c.command == commandId) {
            mode = c.mode;
            return true;
        }
    return false;
}

QString DictionaryName(render::DictionaryMode mode) {
    for (const auto& c : kDictionaryCommands)
        if (c.mode == mode) return QString::fromUtf8(c.name);
    return {};
}

void ReportError(const PaneContext& ctx, const std::exception& error) {
    if (ctx.reportError) {
        ctx.reportError(error);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("tavena"), QString::fromUtf8(error.what()));
}

CTrGr::CTrGr(PaneContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("alphabetTree"));
    m_tree->setAccessibleName(QStringLiteral("Абетка"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* list = new WordListView(this, [this](const QString& text) { emit textTyped(text); });
    m_list = list;
    // One tab stop: Tab leaves the list instead of walking its cells.
    m_list->setTabKeyNavigation(false);
    m_list->setObjectName(QStringLiteral("wordList"));
    m_list->setAccessibleName(QStringLiteral("Реєстр"));
    m_model = new HeadwordModel(
        m_ctx.index, m_ctx.road, m_ctx.mode,
        [this](const std::exception& e) { ReportError(m_ctx, e); }, this);
    m_model->setDictionaryName(&DictionaryName);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->setWordWrap(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as high as the text, as in a report-style list.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->horizontalHeader()->setMinimumSectionSize(kMarkColumnWidth);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fresh list starts without both; the first update switches them on.
    m_list->setShowGrid(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectItems);

    m_tree->setGeometry(0, 0, dluToPixels(this, kTreeWidthDlu), dluToPixels(this, kPaneHeightDlu));
    m_list->setGeometry(dluToPixels(this, kTreeWidthDlu), 0, dluToPixels(this, kListWidthDlu),
                        dluToPixels(this, kPaneHeightDlu));

    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CTrGr::onCurrentChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTrGr::onSelectionChanged);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CTrGr::onTreeSelection);

    // The road's composers turn the program's wait cursor on; the view ends it.
    m_ctx.road.setWaitCursor(&WaitCursor);
}

CTrGr::~CTrGr() = default;

void CTrGr::initialUpdate(const render::ShowPageFn& viewNavigate) {
    // The alphabet tree: the root and the 33 letters with their numbers.
    auto* root = new QTreeWidgetItem(QStringList{QStringLiteral("Абетка")});
    root->setData(0, Qt::UserRole, 0);
    m_tree->addTopLevelItem(root);
    for (int n = 1; n <= index::kLetterCount; ++n) {
        const char32_t letter = cp1251::ToUnicode(index::kAlphabetCapitals[n - 1]);
        auto* item = new QTreeWidgetItem(root, QStringList{QString::fromUcs4(&letter, 1)});
        item->setData(0, Qt::UserRole, n);
    }
    m_tree->expandItem(root);

    measureColumns();

    if (m_ctx.storedListFont)
        if (const std::optional<QFont> font = m_ctx.storedListFont(m_list->logicalDpiY()))
            applyListFont(*font);

    // Each is toggled, so a fresh list gets both.
    m_list->setShowGrid(!m_list->showGrid());
    m_list->setSelectionBehavior(m_list->selectionBehavior() == QAbstractItemView::SelectRows
                                     ? QAbstractItemView::SelectItems
                                     : QAbstractItemView::SelectRows);

    db::OpenParadigmSets(m_ctx.records);
    m_model->setRows(m_ctx.index.rowCount());
    static_cast<WordListView*>(m_list)->refreshGeometry();

    if (viewNavigate) viewNavigate(m_ctx.cdRoot + "UDorvik.html");
}

void CTrGr::onDictionaryCommand(int commandId) {
    DictionaryMode mode;
    if (!DictionaryOfCommand(commandId, mode) || m_ctx.mode == mode) return;
    m_ctx.mode = mode;
    // Column 2 shows the new dictionary's marks before the page comes.
    m_list->viewport()->repaint();
    emit dictionaryChanged(mode);
    // Re-selecting the current record's row runs the road in the new dictionary.
    // The list stays where it is: a focused row is not scrolled to here.
    const int row = m_ctx.road.currentRecordRow();
    const bool autoScroll = m_list->hasAutoScroll();
    m_list->setAutoScroll(false);
    clearRowState(row);
    setRowState(row);
    m_list->setAutoScroll(autoScroll);
    // The row's description names the dictionary: told last, it is heard.
    announceCurrentRow();
}

void CTrGr::announceCurrentRow() {
    if (!QAccessible::isActive() || !m_list->hasFocus()) return;
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_list);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell = cells ? cells->cellAt(current.row(), 0) : nullptr;
    if (!cell) return;
    QAccessibleEvent event(m_list, QAccessible::Focus);
    event.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

bool CTrGr::isDictionaryChecked(int commandId) const {
    DictionaryMode mode;
    return DictionaryOfCommand(commandId, mode) && m_ctx.mode == mode;
}

void CTrGr::scrollRowToTop(int row) {
    auto* list = static_cast<WordListView*>(m_list);
    list->refreshGeometry();
    // Per-item scrolling: the bar's value is the top row, and it stops at the ends.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->minimum());
    list->verticalScrollBar()->setValue(std::max(0, row));
}

void CTrGr::setRowState(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    QItemSelectionModel* sm = m_list->selectionModel();
    if (sm->currentIndex().row() == row && sm->isRowSelected(row, {})) return;
    sm->setCurrentIndex(m_model->index(row, 0),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CTrGr::clearRowState(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    QItemSelectionModel* sm = m_list->selectionModel();
    if (sm->currentIndex().row() == row)
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    else
        sm->select(m_model->index(row, 0),
                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (m_ranRow == row) m_ranRow = -1;
}

void CTrGr::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    const int row = current.isValid() ? current.row() : -1;
    // Another cell of the row just selected: the row's state is unchanged.
    if (row >= 0 && previous.isValid() && previous.row() == row && m_ranRow == row) return;
    m_ranRow = -1;
    m_focusedRow = row;
    if (row >= 0) selectRow(row);
}

void CTrGr::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    for (const QModelIndex& i : deselected.indexes())
        if (i.row() == m_ranRow) m_ranRow = -1;
    // The focused row regaining its selection (the focus itself did not move).
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (current.isValid() && current.row() == m_focusedRow && m_ranRow != current.row() &&
        selected.contains(current))
        selectRow(current.row());
}

void CTrGr::selectRow(int row) {
    m_ranRow = row;
    const bool hadFocus = m_list->hasFocus();
    m_list->setFocus();
    try {
        m_ctx.road.SelectRow(row, m_ctx.mode);
    } catch (const std::exception& e) {
        // The road has taken back its own wait-cursor levels; a level still
        // on belongs to whoever asked for the selection (the search).
        ReportError(m_ctx, e);
    }
    // The list took the focus after its row did (a search, a cross-reference):
    // the row is told again, last.
    if (!hadFocus) announceCurrentRow();
}

void CTrGr::onTreeSelection() {
    const QList<QTreeWidgetItem*> items = m_tree->selectedItems();
    if (items.isEmpty()) return;
    scrollToLetter(items.first()->data(0, Qt::UserRole).toInt());
}

void CTrGr::scrollToLetter(int letterNumber) {
    if (letterNumber <= 0 || letterNumber > index::kLetterCount ||
        letterNumber == index::kSoftSignLetter)
        return;
    WaitCursor(true);
    scrollRowToTop(m_ctx.index.letterPosition(letterNumber) - 2);
    WaitCursor(false);
}

void CTrGr::applyListFont(const QFont& font) {
    m_list->setFont(font);
    // Rows follow the font's height, as a list control's do.
    m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    m_list->viewport()->update();
}

int CTrGr::topRow() const { return m_list->rowAt(0); }

int CTrGr::currentRow() const {
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CTrGr::measureColumns() {
    layoutChildren(size());
    // Column 1 takes the list's width less a scroll bar and the mark column.
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    m_list->setColumnWidth(
        0, std::max(0, m_list->contentsRect().width() - scrollBar - kMarkColumnWidth));
    m_list->setColumnWidth(1, kMarkColumnWidth);
    m_columnsMeasured = true;
}

void CTrGr::showEvent(QShowEvent* event) {
    // A frame that runs the first update while hidden lays its panes out only
    // when it is shown: the columns are measured again then, once.
    if (m_columnsMeasured && !m_shownOnce) measureColumns();
    m_shownOnce = true;
    QWidget::showEvent(event);
}

void CTrGr::layoutChildren(const QSize& size) {
    m_tree->setGeometry(0, 0, m_tree->width(), size.height());
    const int x = m_list->x();
    m_list->setGeometry(x, 0, std::max(0, size.width() - x), size.height());
}

void CTrGr::resizeEvent(QResizeEvent* event) {
    layoutChildren(event->size());
    QWidget::resizeEvent(event);
}

}  // namespace kelmar::ui
