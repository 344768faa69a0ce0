/*
 * Runs the search bar: a button and a text box whose word is looked up on Enter or a click, and a
 * drop-down list that is rebuilt at each edit. The list shows other headwords having the typed
 * form, then suggestions and phraseological units once the loaders have delivered their data;
 * until then those parts are left out. Two arrays run parallel to the list's lines: m_formRows
 * holds the headword row and m_unitPlaces the unit's place, with -1 for none. The box keeps the
 * focus throughout, so its event filter steers the list, and a chosen line ends in the word list
 * or in unitRequested.
 */
#include "index/search_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "core/text_input.h"
#include "db/data_source.h"
#include "index/article_words.h"
#include "index/article_words_loader.h"
#include "index/form_index.h"
#include "index/form_index_loader.h"
#include "index/suggestions.h"
#include "index/word_list_pane.h"
#include "platform/platform.h"
#include "render/page_text.h"
#include "ui/wait_cursor.h"

namespace kelmar::ui {
namespace {

constexpr std::uint16_t kUkrainianLanguageId = 0x0422;
// XKB offers at most four groups; the bound only guards a platform that
// never comes round.
constexpr int kMaxLayoutSteps = 64;

// The list opens from two letters on, and shows at most this many lines at once.
constexpr std::size_t kMinFormLetters = 2;
constexpr int kMaxVisibleLines = 10;
constexpr int kMinListWidth = 360;

// Scales dialog units by 3/2 across and 13/8 down at 96 dots per inch, multiplying before the
// integer division: 38 units across give 57 pixels, 12 units down give 19 (19.5 cut off).
int dluX(const QWidget* w, int dlu) { return dlu * 3 * w->logicalDpiX() / (2 * 96); }
int dluY(const QWidget* w, int dlu) { return dlu * 13 * w->logicalDpiY() / (8 * 96); }

}  // namespace

CFindForm::CFindForm(PaneContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    m_button = new QPushButton(QStringLiteral("Пошук"), this);
    m_button->setObjectName(QStringLiteral("searchButton"));
    m_button->setDefault(true);
    m_button->setGeometry(dluX(this, 6), dluY(this, 4), dluX(this, 38), dluY(this, 12));

    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("searchBox"));
    m_box->setAccessibleName(QStringLiteral("Пошук слова"));
    m_box->setGeometry(dluX(this, 54), dluY(this, 4), dluX(this, 158), dluY(this, 12));
    m_box->installEventFilter(this);
    // No length limit: a long pasted text is searched from all its letters
    // (the letter code keeps its own bound).
    m_box->setMaxLength(std::numeric_limits<int>::max());

    connect(m_button, &QPushButton::clicked, this, &CFindForm::search);
    // Enter in the box presses the default button.
    connect(m_box, &QLineEdit::returnPressed, m_button, &QPushButton::click);
    // Typed or pasted, not set by the program.
    connect(m_box, &QLineEdit::textEdited, this, &CFindForm::updateFormList);
}

void CFindForm::startFormIndex(const std::string& programDir) {
    // A second call changes nothing. m_forms stays null until the loader reports ready, and it
    // points into the loader, so it must not be used after the loader is gone.
    if (m_loader) return;
    m_loader = new FormIndexLoader(this);
    connect(m_loader, &FormIndexLoader::message, this, &CFindForm::formIndexMessage);
    connect(m_loader, &FormIndexLoader::ready, this, [this] { m_forms = m_loader->formIndex(); });
    m_loader->start(m_ctx.cdRoot + db::kDatabaseFileName, programDir, m_ctx.index.rowCount());
    m_wordsLoaderProgramDir = programDir;
}

const index::FormIndex* CFindForm::formIndex() const { return m_forms; }

void CFindForm::startWordAids() {
    // Needs startFormIndex first: without its loader the call does nothing and may be repeated
    // later.
    if (m_wordsLoader || !m_loader) return;
    m_wordsLoader = new ArticleWordsLoader(this);
    connect(m_wordsLoader, &ArticleWordsLoader::ready, this,
            [this] { setWordAids(m_wordsLoader->articleWords(), m_wordsLoader->suggester()); });
    // The article words are built on the form index, so their loader starts at once if that index
    // is ready and otherwise on its ready signal. If the index never opens, the signal never comes
    // and both word aids stay null.
    auto begin = [this] {
        if (const index::FormIndex* forms = m_loader->formIndex())
            m_wordsLoader->start(*forms, m_ctx.cdRoot + db::kDatabaseFileName,
                                 m_wordsLoaderProgramDir);
    };
    if (m_loader->formIndex())
        begin();
    else
        connect(m_loader, &FormIndexLoader::ready, this, begin);
}

void CFindForm::setWordAids(const index::ArticleWords* words, const index::Suggester* suggester) {
    // Only the pointers are kept; their owner must keep the objects alive. A null one switches off
    // its group of lines.
    m_words = words;
    m_suggester = suggester;
}

// The groups after the forms' lines: the suggestions for a word that is no
// headword and leads to no other headword's form (a form of the headword the
// search lands on, but for its apostrophe, is such a word), then the units
// holding a form of it.
void CFindForm::addWordAidLines(const std::string& code, bool formLines) {
    const std::string typed = m_box->text().toStdString();
    auto heading = [this](const char* text) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text));
        // Enabled but not selectable. The row of -1 pushed below is what makes the arrow keys and
        // chooseForm pass over a heading.
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        m_formList->addItem(item);
        m_formRows.push_back(-1);
        m_unitPlaces.push_back(-1);
    };
    auto line = [this](const std::string& text, int row, int place) {
        m_formList->addItem(QString::fromStdString(text));
        m_formRows.push_back(row);
        m_unitPlaces.push_back(place);
    };
    // The form lines were added to m_formRows alone, so the places are filled up to the same
    // length first. After two form lines this gives {-1, -1}, and the next heading or line lands
    // at index 2 in both arrays.
    m_unitPlaces.resize(m_formRows.size(), -1);
    if (m_suggester && !formLines && !m_suggester->FindHeadword(typed)) {
        const std::vector<index::Suggestion> near = m_suggester->Suggest(typed);
        if (!near.empty()) heading("Можливо, ви шукали: …");
        for (const index::Suggestion& s : near) line(render::UkrToUtf8(s.headword), s.row, -1);
    }
    if (m_words && m_forms && !code.empty()) {
        constexpr std::size_t kMaxUnits = 10;
        std::vector<index::ArticleHit> units;
        // The limit counts phraseological hits only; hits of other dictionaries are passed over
        // without using up a place.
        for (index::ArticleHit& hit : m_words->Find(*m_forms, typed))
            if (hit.dictionary == index::Dictionary::Phraseology && units.size() < kMaxUnits)
                units.push_back(std::move(hit));
        if (!units.empty()) heading("У фразеологізмах: …");
        for (const index::ArticleHit& hit : units) {
            std::string text = render::UkrToUtf8(hit.title);
            // When the headword cannot be had, the unit is still listed, by its title alone.
            if (const std::optional<index::FormHeadword> w = m_forms->Headword(hit.row))
                text += " \u2014 " + render::UkrToUtf8(w->text);
            line(text, hit.row, hit.place);
        }
    }
}

// Returns from itself when no line with a row lies that way, so the highlight stays put at either
// end. With rows {5, 9, -1, 12}, going down from 1 skips the heading and gives 3; from -1 it gives
// 0.
int CFindForm::nextChoosableLine(int from, int step) const {
    for (int i = from + step; i >= 0 && i < static_cast<int>(m_formRows.size()); i += step)
        if (m_formRows[static_cast<std::size_t>(i)] >= 0) return i;
    return from;
}

void CFindForm::updateFormList() {
    closeFormList();
    if (!m_forms || !m_list) return;
    const std::string code =
        render::SearchCode(text::TypedToWindows1251(m_box->text().toStdU16String()));
    // The code has two digits per letter, so two letters make four characters.
    if (code.size() < 2 * kMinFormLetters) return;
    // The headword the search would land on needs no line of its own.
    const int landing = code.starts_with("31") ? -1 : m_forms->SearchRow(code);
    // Each entry of rows has its list of cells at the same index. Hits (7, 2), (7, 5), (9, 1)
    // become rows {7, 9} and cells {{2, 5}, {1}}. Only neighbouring hits are joined, so this
    // relies on the hits of one row coming together.
    std::vector<int> rows;
    std::vector<std::vector<int>> cells;
    for (const index::FormHit& hit : m_forms->Find(code)) {
        if (hit.row == landing) continue;
        if (rows.empty() || rows.back() != hit.row) {
            rows.push_back(hit.row);
            cells.emplace_back();
        }
        cells.back().push_back(hit.cell);
    }
    if (rows.empty() && !m_words && !m_suggester) return;
    if (!m_formList) {
        // A child of the window, not of the bar: a child widget is clipped to its parent, and the
        // list has to reach below the bar.
        m_formList = new QListWidget(window());
        m_formList->setObjectName(QStringLiteral("formList"));
        // The box keeps the keyboard; the list only shows and takes clicks.
        m_formList->setFocusPolicy(Qt::NoFocus);
        m_formList->setSelectionMode(QAbstractItemView::SingleSelection);
        m_formList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(m_formList, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { chooseForm(m_formList->row(item)); });
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<index::FormHeadword> word = m_forms->Headword(rows[i]);
        // A skipped word adds neither an item nor a row, which keeps line numbers and m_formRows
        // in step.
        if (!word) continue;
        std::string line = render::UkrToUtf8(word->text);
        if (word->homonym != 0) line += " " + std::to_string(word->homonym);
        line += " \u2014 ";
        for (std::size_t k = 0; k < cells[i].size(); ++k)
            line += (k ? "; " : "") + index::FormCellName(word->type, cells[i][k], word->feminine);
        m_formList->addItem(QString::fromStdString(line));
        m_formRows.push_back(rows[i]);
    }
    addWordAidLines(code, !rows.empty());
    if (m_formRows.empty()) return;
    // No line starts out highlighted, so Enter still means the search until an arrow key picks
    // one.
    m_formList->setCurrentRow(-1);
    placeFormList();
    m_formList->show();
    m_formList->raise();
    // Comes after show(), since the description is left empty for a list that is not visible.
    describeFormList();
}

void CFindForm::describeFormList() {
    // The box keeps the keyboard while the list is open: its description
    // tells a screen reader that the list appeared and which line is lit.
    QString text;
    if (m_formList && m_formList->isVisible()) {
        const int current = m_formList->currentRow();
        text = current >= 0 ? m_formList->item(current)->text()
                            : QStringLiteral("Форми інших слів: %1").arg(m_formList->count());
    }
    if (m_box->accessibleDescription() != text) m_box->setAccessibleDescription(text);
}

void CFindForm::placeFormList() {
    QWidget* top = window();
    // The list is placed in the window's coordinates, right under the box, and cut at the window's
    // right and bottom edges. With the box at x = 81 in a window 400 wide, the minimum of 360
    // shrinks to 319. The inner max keeps a box beyond the edge from giving a negative size.
    const QPoint at = m_box->mapTo(top, QPoint(0, m_box->height()));
    const int lines = std::min(m_formList->count(), kMaxVisibleLines);
    const int height = lines * m_formList->sizeHintForRow(0) + 2 * m_formList->frameWidth();
    const int width = std::max(m_box->width(), kMinListWidth);
    m_formList->setGeometry(at.x(), at.y(), std::min(width, std::max(0, top->width() - at.x())),
                            std::min(height, std::max(0, top->height() - at.y())));
}

void CFindForm::closeFormList() {
    // Cleared even when no list widget exists yet; updateFormList counts on starting with both
    // arrays empty.
    m_formRows.clear();
    m_unitPlaces.clear();
    if (!m_formList) return;
    m_formList->hide();
    m_formList->clear();
    describeFormList();
}

void CFindForm::chooseForm(int line) {
    if (line < 0 || line >= static_cast<int>(m_formRows.size())) return;
    // Row and place are copied out before closeFormList, which empties both arrays.
    const int row = m_formRows[static_cast<std::size_t>(line)];
    if (row < 0) return;  // a group's heading
    const int place = line < static_cast<int>(m_unitPlaces.size())
                          ? m_unitPlaces[static_cast<std::size_t>(line)]
                          : -1;
    closeFormList();
    // A place marks a unit's line, which goes out as a signal and needs no word list; form lines
    // and suggestions go on to m_list.
    if (place >= 0) {
        emit unitRequested(row, place);
        return;
    }
    if (!m_list) return;
    // As a followed cross-reference: shown second, selected, its page in the
    // current dictionary.
    m_list->scrollRowToTop(row - 1);
    m_list->setRowState(row);
}

bool CFindForm::formListKey(int key) {
    // True tells eventFilter to swallow the key. With the list hidden every key goes on to the
    // box.
    if (!m_formList || !m_formList->isVisible()) return false;
    const int current = m_formList->currentRow();
    switch (key) {
        case Qt::Key_Down:
            m_formList->setCurrentRow(nextChoosableLine(current, 1));
            describeFormList();
            return true;
        case Qt::Key_Up:
            // With nothing highlighted, a step of -1 from -1 would find no line, so Up then goes
            // to the first choosable one, as Down does.
            m_formList->setCurrentRow(nextChoosableLine(current, current < 0 ? 1 : -1));
            describeFormList();
            return true;
        case Qt::Key_Escape:
            closeFormList();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Without a highlighted line Enter is the search's.
            if (current < 0) {
                // The list closes, but false lets Enter reach the box, whose returnPressed clicks
                // the button and starts the search.
                closeFormList();
                return false;
            }
            chooseForm(current);
            return true;
        default:
            return false;
    }
}

void CFindForm::initialUpdate() {
    centreControls();
    m_centred = true;
}

void CFindForm::centreControls() {
    const int b = height();
    for (QWidget* w : {static_cast<QWidget*>(m_button), static_cast<QWidget*>(m_box)})
        w->move(w->x(), (b - w->height()) / 2);
}

void CFindForm::showEvent(QShowEvent* event) {
    // A frame updated while hidden gives the bar its height only when shown.
    if (m_centred && !m_shownOnce) centreControls();
    m_shownOnce = true;
    QWidget::showEvent(event);
}

void CFindForm::searchFor(const QString& text) {
    // setText does not emit textEdited, so filling the box this way opens no list.
    m_box->setText(text);
    search();
}

void CFindForm::search() {
    closeFormList();
    WaitCursor(true);
    m_searchText = m_box->text();
    const std::string text = text::TypedToWindows1251(m_searchText.toStdU16String());
    try {
        // Text without a single letter to search by has an empty code: the row SearchRow may give
        // is then selected without scrolling the list.
        const bool scroll = !render::SearchCode(text).empty();
        const std::optional<int> row = m_ctx.road.SearchRow(text);
        if (row && m_list) {
            // The found headword is shown second (first when it is row 0).
            if (scroll) m_list->scrollRowToTop(*row - 1);
            m_list->setRowState(*row);
        }
    } catch (const std::exception& e) {
        // Comes before ReportError, which may put up a message box that waits for the user.
        WaitCursor(false);
        ReportError(m_ctx, e);
        return;
    }
    WaitCursor(false);
}

void CFindForm::takeTypedText(const QString& text) {
    // The selected old text is replaced by the insertion, so the search starts afresh with the new
    // text.
    m_box->setFocus(Qt::OtherFocusReason);
    m_box->selectAll();
    m_box->insert(text);
}

void CFindForm::switchToUkrainianLayout() {
    platform::Keyboard* keyboard = platform::platform().keyboard;
    if (!keyboard) return;
    const std::optional<platform::KeyboardLayout> first = keyboard->activeLayout();
    if (!first) return;
    // Once round the layouts at most: stop on Ukrainian or back where we began.
    for (int step = 0; step < kMaxLayoutSteps; ++step) {
        // Layouts can only be stepped through, not picked. From English, with German and Ukrainian
        // following, two steps end on Ukrainian; with only English and German, the second step is
        // back at English and stops there.
        keyboard->activateNextLayout();
        const std::optional<platform::KeyboardLayout> now = keyboard->activeLayout();
        if (!now || now->languageId == kUkrainianLanguageId || now->languageId == first->languageId)
            return;
    }
}

bool CFindForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box) {
        if (event->type() == QEvent::FocusIn) {
            switchToUkrainianLayout();
        } else if (event->type() == QEvent::FocusOut) {
            // Clicking a line does not come through here: the list takes no focus, so its lines
            // are still there when itemClicked arrives.
            closeFormList();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The open list gets the key first; otherwise the box would act on Enter before the
            // highlighted line could be chosen.
            if (formListKey(key->key())) return true;
            const Qt::KeyboardModifiers mods = key->modifiers();
            if ((key->key() == Qt::Key_Insert && mods.testFlag(Qt::ShiftModifier)) ||
                (key->key() == Qt::Key_V && mods.testFlag(Qt::ControlModifier))) {
                // Paste here, once; the box's own binding of the keys is skipped.
                m_box->paste();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelmar::ui
