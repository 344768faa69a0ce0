#include "index/search_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/text_input.h"
#include "index/word_list_pane.h"
#include "platform/platform.h"
#include "ui/wait_cursor.h"

namespace kelmar::ui {
namespace {

constexpr std::uint16_t kUkrainianLanguageId = 0x0422;
// XKB offers at most four groups; the bound only guards a platform that
// never comes round.
constexpr int kMaxLayoutSteps = 64;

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
    m_box->setGeometry(dluX(this, 54), dluY(this, 4), dluX(this, 158), dluY(this, 12));
    m_box->installEventFilter(this);

    connect(m_button, &QPushButton::clicked, this, &CFindForm::search);
    // Enter in the box presses the default button.
    connect(m_box, &QLineEdit::returnPressed, m_button, &QPushButton::click);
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

void CFindForm::search() {
    WaitCursor(true);
    m_searchText = m_box->text();
    const std::string text = text::TypedToWindows1251(m_searchText.toStdU16String());
    try {
        const bool scroll = !render::SearchCode(text).empty();
        const std::optional<int> row = m_ctx.road.SearchRow(text);
        if (row && m_list) {
            // The found headword is shown second (first when it is row 0).
            if (scroll) m_list->scrollRowToTop(*row - 1);
            m_list->setRowState(*row);
        }
    } catch (const std::exception& e) {
        WaitCursor(false);
        ReportError(m_ctx, e);
        return;
    }
    WaitCursor(false);
}

void CFindForm::switchToUkrainianLayout() {
    platform::Keyboard* keyboard = platform::platform().keyboard;
    if (!keyboard) return;
    const std::optional<platform::KeyboardLayout> first = keyboard->activeLayout();
    if (!first) return;
    // Once round the layouts at most: stop on Ukrainian or back where we began.
    for (int step = 0; step < kMaxLayoutSteps; ++step) {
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
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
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
