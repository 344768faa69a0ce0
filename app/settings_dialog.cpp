#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <iterator>

#include "setup/dialog_units.h"

namespace kelmar {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString idName(int id) { return QString::number(id); }

// A text control is never narrower than its whole text.
void fitWidth(QWidget* w) {
    if (w->width() < w->sizeHint().width()) w->resize(w->sizeHint().width(), w->height());
}

}  // namespace

// An unknown face has no styles and gets an empty list, which leaves the size box without entries.
std::vector<int> SizesForFace(const QString& face) {
    std::vector<int> sizes;
    if (face.isEmpty() || QFontDatabase::styles(face).isEmpty()) return sizes;
    if (QFontDatabase::isSmoothlyScalable(face)) {
        sizes.assign(settings::kStandardSizes.begin(), settings::kStandardSizes.end());
        return sizes;
    }
    // A bitmap family reports its sizes once per style; each report counts.
    for (const QString& style : QFontDatabase::styles(face)) {
        for (int points : QFontDatabase::pointSizes(face, style)) {
            // The limit covers all styles together, so the whole search ends here and not just the
            // current style.
            if (static_cast<int>(sizes.size()) == kMaxSizes) return sizes;
            sizes.push_back(points);
        }
    }
    return sizes;
}

QStringList CyrillicFaces() {
    // Qt names a family offered by several foundries "Name [foundry]", once
    // per foundry; the user chooses a face, so each family appears once.
    QStringList faces;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Cyrillic)) {
        // "Name [a]" and "Name [b]" both become "Name", and the second is then skipped as a
        // duplicate. A bracket at position 0 would leave an empty name, so such a family is kept
        // whole.
        const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
        const QString face = bracket > 0 ? family.left(bracket) : family;
        if (faces.contains(face)) continue;
        // Only distinct faces count towards the limit, since repeats have already been skipped.
        if (faces.size() == kMaxFaces) break;
        faces.push_back(face);
    }
    return faces;
}

CSettingsDlg::CSettingsDlg(QWidget* parent, ListFontHook applyListFont)
    : QDialog(parent), m_applyListFont(std::move(applyListFont)) {
    const DialogUnits du = SetUpFixedDialog(this, QStringLiteral("settingsDialog"),
                                            QStringLiteral("Настроювання"), 253, 85);

    // Created in tab order.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(idName(kSettingsOkId));
    m_ok->setGeometry(du.rect(74, 63, 50, 14));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(idName(kSettingsCancelId));
    cancel->setGeometry(du.rect(132, 63, 50, 14));
    const struct {
        int x, y, w, h;
        const char* text;
    } labels[] = {{7, 28, 110, 10, "Шрифт словникової статті:"},
                  {7, 10, 89, 8, "Шрифт списку слів:"},
                  {180, 9, 26, 8, "Розмір:"},
                  {180, 27, 26, 8, "Розмір:"}};
    QLabel* made[std::size(labels)];
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const auto& l = labels[i];
        made[i] = new QLabel(QString::fromUtf8(l.text), this);
        made[i]->setGeometry(du.rect(l.x, l.y, l.w, l.h));
        fitWidth(made[i]);
    }
    // A drop-down box's height in units is the height of its open list; the
    // closed box is one line high.
    const int boxHeight = du.y(12);
    m_faceBox = new QComboBox(this);
    m_faceBox->setObjectName(idName(kFaceBoxId));
    m_faceBox->setGeometry(du.x(100), du.y(7), du.x(71), boxHeight);
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(idName(kSizeBoxId));
    m_sizeBox->setGeometry(du.x(213), du.y(7), du.x(33), boxHeight);
    m_articleBox = new QComboBox(this);
    m_articleBox->setObjectName(idName(kArticleSizeBoxId));
    m_articleBox->setGeometry(du.x(213), du.y(25), du.x(33), boxHeight);
    m_articleBox->setEnabled(false);
    m_defaults = new QCheckBox(QStringLiteral("Встановити початкові значення"), this);
    m_defaults->setObjectName(idName(kDefaultsCheckId));
    m_defaults->setGeometry(du.rect(7, 46, 127, 10));
    // The style's box and gap before the text may need more than the units give.
    fitWidth(m_defaults);
    // Each label names its box, for the keyboard and for a screen reader.
    made[0]->setBuddy(m_articleBox);
    made[1]->setBuddy(m_faceBox);
    made[2]->setBuddy(m_sizeBox);
    made[3]->setBuddy(m_articleBox);
    for (QWidget* w : std::initializer_list<QWidget*>{m_faceBox, m_sizeBox, m_articleBox}) {
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    StoredSettings& stored = storedSettings();
    m_sizeText = stored.fontSize;
    m_articleText = stored.articleTextSize;

    // The article box shows the first label that begins with the stored text.
    for (std::string_view label : settings::kArticleSizeLabels)
        m_articleBox->addItem(fromView(label));
    m_articleBox->setCurrentIndex(-1);
    for (int i = 0; i < m_articleBox->count(); ++i) {
        if (m_articleBox->itemText(i).startsWith(m_articleText, Qt::CaseInsensitive)) {
            m_articleBox->setCurrentIndex(i);
            break;
        }
    }
    // Wide enough for its longest label beside the style's arrow; the dialog
    // grows with it so the box keeps its right margin.
    const int articleWidth = std::max(du.x(33), m_articleBox->sizeHint().width());
    m_articleBox->resize(articleWidth, boxHeight);
    const int rightEdge = m_articleBox->geometry().right() + 1 + du.x(7);
    if (rightEdge > width()) setFixedWidth(rightEdge);

    // These defaults stay stored even when the dialog is cancelled.
    if (stored.faceName.isEmpty()) stored.faceName = fromView(settings::kDefaultFaceName);
    if (stored.fontSize.isEmpty()) {
        stored.fontSize = fromView(settings::kDefaultFontSize);
        m_sizeText = stored.fontSize;
    }

    // The face box keeps its entries sorted, as the list has always shown them.
    QStringList faces = CyrillicFaces();
    std::stable_sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_faceBox->addItems(faces);
    selectExact(m_faceBox, stored.faceName);
    fillSizeBox(stored.faceName);

    connect(m_faceBox, &QComboBox::currentIndexChanged, this, &CSettingsDlg::onFaceSelected);
    connect(m_defaults, &QCheckBox::clicked, this, &CSettingsDlg::onDefaultsClicked);
    connect(m_ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);
}

// findText returns -1 when nothing matches, which clears the selection. The blocker keeps either
// change from reaching onFaceSelected, and releases the signals on return.
void CSettingsDlg::selectExact(QComboBox* box, const QString& text) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Rebuilds the list for the face and then selects the stored size by its decimal text; a size the
// face lacks leaves nothing selected but stays stored.
void CSettingsDlg::fillSizeBox(const QString& face) {
    const QSignalBlocker blocker(m_sizeBox);
    m_sizeBox->clear();
    for (int size : SizesForFace(face)) {
        // A size of 0 ends the list, even if more sizes follow it.
        if (size == 0) break;
        m_sizeBox->addItem(QString::number(size));
    }
    selectExact(m_sizeBox, storedSettings().fontSize);
}

void CSettingsDlg::onFaceSelected(int index) {
    // A cleared selection arrives as -1 and must not replace the stored face with an empty text.
    if (index < 0) return;
    StoredSettings& stored = storedSettings();
    stored.faceName = m_faceBox->itemText(index);
    // The stored size stays and is selected again when the new face offers it.
    fillSizeBox(stored.faceName);
}

// m_check starts at 0 like the unticked box and flips with each click. Only ticking sets the
// defaults; unticking leaves the values as they are and does not bring back the earlier ones.
void CSettingsDlg::onDefaultsClicked() {
    m_check = m_check ? 0 : 1;
    if (m_check == 0) return;
    StoredSettings& stored = storedSettings();
    stored.faceName = fromView(settings::kDefaultFaceName);
    selectExact(m_faceBox, stored.faceName);
    stored.fontSize = fromView(settings::kDefaultFontSize);
    selectExact(m_sizeBox, stored.fontSize);
}

// With nothing selected in either box, the font and the stored texts stay untouched and the dialog
// just closes.
void CSettingsDlg::accept() {
    const bool faceChosen = m_faceBox->currentIndex() >= 0;
    const bool sizeChosen = m_sizeBox->currentIndex() >= 0;
    if (faceChosen || sizeChosen) {
        if (faceChosen) m_faceText = m_faceBox->currentText();
        if (sizeChosen) m_sizeText = m_sizeBox->currentText();
        // The hook runs before the stored texts are updated, so it has to use the font it receives
        // and not storedSettings().
        if (m_applyListFont) m_applyListFont(ListFont(m_faceText, m_sizeText, logicalDpiY()));
        StoredSettings& stored = storedSettings();
        stored.faceName = m_faceText;
        stored.fontSize = m_sizeText;
    }
    m_articleText = m_articleBox->currentText();
    QDialog::accept();
}

// The dialog lives on this stack frame, and its hook with it, until exec() has returned.
int runSettingsDialog(QWidget* parent, ListFontHook applyListFont) {
    CSettingsDlg dialog(parent, std::move(applyListFont));
    return dialog.exec();
}

}  // namespace kelmar
