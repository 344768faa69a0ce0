// The settings dialog driven as a user would: defaults, face and size boxes,
// the check box, OK and Cancel against a real list widget.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/settings_dialog.h"
#include "dialogs_bitmap_font.h"

using namespace kelmar;

namespace {

// Scratch folder for the font files written by installBitmapFace; initTestCase empties it so that
// no file of an earlier run is picked up.
const QString kDir = QStringLiteral(ORVELIA_TEST_TMP "/dialogs_settings_dialog_test");
const QString kBitmapFace = QStringLiteral("MS Sans Serif");  // made here, as a bitmap face
const QString kScalableFace = QStringLiteral("DejaVu Sans");

// Returns the entries in row order and keeps repeats, which matters for the bitmap face: its size
// box is expected to hold 8, 10, 8, 10.
QStringList items(QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    return list;
}

// The size list expected for a scalable face, as decimal text so that it compares directly with
// items().
QStringList standardSizes() {
    QStringList list;
    for (int s : settings::kStandardSizes) list << QString::number(s);
    return list;
}

// Plain pointers into one dialog. The dialog owns the controls, so a Controls value must not be
// used after its dialog is gone.
struct Controls {
    QComboBox* face;
    QComboBox* size;
    QComboBox* article;
    QCheckBox* defaults;
    QPushButton* ok;
    QPushButton* cancel;
};

// Looks the controls up by object name, which here is a number written as text. findChild gives
// null for a name that is not there; resourceLayout checks all six pointers, while the other tests
// use them directly.
Controls controlsOf(QDialog& dialog) {
    return {dialog.findChild<QComboBox*>(QStringLiteral("1022")),
            dialog.findChild<QComboBox*>(QStringLiteral("1024")),
            dialog.findChild<QComboBox*>(QStringLiteral("1025")),
            dialog.findChild<QCheckBox*>(QStringLiteral("1026")),
            dialog.findChild<QPushButton*>(QStringLiteral("1")),
            dialog.findChild<QPushButton*>(QStringLiteral("2"))};
}

// Chooses an entry the way the user does, with the keyboard on the closed box.
void choose(QComboBox* box, const QString& text) {
    // findText gives the first match, so with 8, 10, 8, 10 the text "10" means row 1, not row 3. A
    // missing text gives -1 and fails here, before the key loops. That failure leaves choose() but
    // not the test that called it.
    const int target = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(target >= 0, qPrintable(text));
    // Key presses go through the user path of the box, unlike setCurrentIndex, and need it to have
    // the focus. The box steps through the entries in between, so they become current for a moment
    // too.
    box->setFocus();
    while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), text);
}

// Pixel height expected for a point size, rounded to nearest: 14 points at 96 dpi are 18.67, so
// 19, and 8 points are 10.67, so 11. Dividing by 72.0 keeps the fraction until lround sees it.
int pixelsFor(int points, int dpi) { return int(std::lround(points * dpi / 72.0)); }

}  // namespace

// Each test fills storedSettings(), builds a dialog on it, works the controls through controlsOf()
// and choose(), then compares the boxes, the stored record and the font handed to the callback. Qt
// Test runs the slots in the order they are declared, and that order counts here: the first test
// needs the default face to be absent, and installBitmapFace then adds it for all the tests after
// it. The stored record is shared by the whole process, so init() clears it before each test
// function.
class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QDir(kDir).removeRecursively();
        QDir().mkpath(kDir);
        QDir().mkpath(QStringLiteral(ORVELIA_E2E_DIR));
        // The scalable face has to be installed on the machine and cover Cyrillic. When
        // initTestCase fails, Qt Test runs none of the tests, so a missing font shows up here and
        // not as a row of odd failures later.
        QVERIFY(QFontDatabase::families(QFontDatabase::Cyrillic).contains(kScalableFace));
    }

    // Runs first, while the display has no face of the default name.
    void firstStartWithoutTheDefaultFace() {
        // Guards the order of the slots: a font added with addApplicationFont stays for the
        // process, so this test cannot run after installBitmapFace.
        QVERIFY(!QFontDatabase::families().contains(kBitmapFace));
        CSettingsDlg dialog;
        const Controls c = controlsOf(dialog);
        // The record was empty, so the dialog fills in its defaults even though the face is not on
        // offer. The face box then has no current entry and the size box stays empty, while the
        // record holds the default face and size 8.
        QCOMPARE(c.face->currentIndex(), -1);
        QCOMPARE(c.size->count(), 0);
        QCOMPARE(storedSettings().faceName, kBitmapFace);
        QCOMPARE(storedSettings().fontSize, QStringLiteral("8"));

        // The fields go in the order article label, list font size, face name. The other tests
        // that fill the record rely on the same order.
        storedSettings() = {QStringLiteral("2 (10pt)"), QStringLiteral("10"), kScalableFace};
        CSettingsDlg shown;
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QVERIFY(shown.grab().save(QStringLiteral(ORVELIA_E2E_DIR "/settings_dialog.png")));
    }

    // From here on the display offers the default face, as a bitmap face in
    // two styles and two sizes (11 and 13 pixels).
    void installBitmapFace() {
        int n = 0;
        // Two heights in two weights give four files, bitmap0 to bitmap3: 11 regular, 11 bold, 13
        // regular, 13 bold. The running number keeps one from overwriting another.
        for (int pixels : {11, 13}) {
            for (bool bold : {false, true}) {
                const QString path = kDir + QStringLiteral("/bitmap%1.bdf").arg(n++);
                QVERIFY(dialogs_test::writeBitmapFont(path, kBitmapFace, pixels, bold));
                // addApplicationFont gives -1 when the file cannot be loaded.
                QVERIFY(QFontDatabase::addApplicationFont(path) >= 0);
            }
        }
        QVERIFY(QFontDatabase::families(QFontDatabase::Cyrillic).contains(kBitmapFace));
        // The size tests need Qt to take this face as not scalable. For such a face the size box
        // lists the sizes of the font itself; for a scalable one it lists the standard sizes.
        QVERIFY(!QFontDatabase::isSmoothlyScalable(kBitmapFace));
    }

    // Called by Qt Test before each test function. An empty record makes the next dialog start
    // from its defaults, and nothing a test stores reaches the one after it.
    void init() { storedSettings() = {}; }

    void resourceLayout() {
        CSettingsDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настроювання"));
        const Controls c = controlsOf(dialog);
        // The other tests follow these pointers without a check, so a renamed control is best
        // looked for here first.
        QVERIFY(c.face && c.size && c.article && c.defaults && c.ok && c.cancel);
        QCOMPARE(c.ok->text(), QStringLiteral("OK"));
        QVERIFY(c.ok->isDefault());
        QCOMPARE(c.cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(c.defaults->text(), QStringLiteral("Встановити початкові значення"));
        QVERIFY(!c.defaults->isChecked());
        // findChildren lists the labels in the order they were made, not by their place on screen:
        // the article label comes first although its row is the lower one. The expected array in
        // labelsNameTheirBoxes depends on the same order.
        QStringList labels;
        for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
        QCOMPARE(labels, (QStringList{QStringLiteral("Шрифт словникової статті:"),
                                      QStringLiteral("Шрифт списку слів:"),
                                      QStringLiteral("Розмір:"), QStringLiteral("Розмір:")}));
        // Two rows: the list font with face and size, the article with size only.
        QCOMPARE(c.face->y(), c.size->y());
        QVERIFY(c.article->y() > c.size->y());
        QCOMPARE(c.article->x(), c.size->x());
        QVERIFY(!c.article->isEnabled());
        QStringList article;
        // A string_view need not end in a null character, so its length is passed along.
        for (std::string_view l : settings::kArticleSizeLabels)
            article << QString::fromUtf8(l.data(), qsizetype(l.size()));
        QCOMPARE(items(c.article), article);
        // Tab order is the order of the controls.
        const QList<QWidget*> order{c.ok, c.cancel, c.face, c.size, c.article, c.defaults};
        // Six controls give five pairs. From each control the walk follows the focus chain past
        // widgets that Tab does not stop at, such as the labels, and must arrive at the next
        // control in the list. What follows the last control is not compared.
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }
    }

    // The labels and the check box show their whole text (the check box was
    // cut at its last letter), and no label runs into a box.
    void everyTextIsShownWhole() {
        CSettingsDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const Controls c = controlsOf(dialog);
        QList<QWidget*> texts{c.defaults};
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label;
        for (QWidget* w : texts) {
            // Labels and check boxes share no base class with a text() method, but both have a
            // "text" property, so one loop serves them all.
            const QString name = w->property("text").toString();
            // The size hint is the room the widget asks for to show its text in the current font;
            // a narrower widget would cut it.
            QVERIFY2(w->width() >= w->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(name)
                                    .arg(w->width())
                                    .arg(w->sizeHint().width())));
            // right() is the last column inside the widget, so less than the dialog width is the
            // exact test: a widget at x 10 that is 90 wide ends at 99 and just fits a width of
            // 100.
            QVERIFY2(w->geometry().right() < dialog.width(), qPrintable(name));
            for (QWidget* box : {static_cast<QWidget*>(c.face), static_cast<QWidget*>(c.size),
                                 static_cast<QWidget*>(c.article)})
                QVERIFY2(!w->geometry().intersects(box->geometry()), qPrintable(name));
        }
    }

    // Each label is its box's buddy: a screen reader finds the box's label
    // (label-for from the label, labelled-by from the box; on Linux a
    // drop-down box's own name is its value).
    void labelsNameTheirBoxes() {
        CSettingsDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const Controls c = controlsOf(dialog);
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // The count must hold before the loop, which uses the label index to read the array of
        // four boxes. The article box is in it twice because two labels belong to it, the one with
        // its name and the one for its size.
        QCOMPARE(labels.size(), 4);
        // In the order the dialog makes them.
        const QComboBox* expected[] = {c.article, c.face, c.size, c.article};
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QString text = labels[i]->text();
            QAccessibleInterface* label = QAccessible::queryAccessibleInterface(labels[i]);
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(const_cast<QComboBox*>(expected[i]));
            QVERIFY2(label && box, qPrintable(text));
            // The link is checked from both ends, since a screen reader may start at the label or
            // at the box. The flags are gathered with |=, so further relations to other widgets do
            // no harm.
            bool labelFor = false, labelledBy = false;
            for (const auto& [other, relation] : label->relations(QAccessible::Labelled))
                labelFor |= other->object() == expected[i];
            for (const auto& [other, relation] : box->relations(QAccessible::Label))
                labelledBy |= other->object() == labels[i];
            QVERIFY2(labelFor, qPrintable(text + QStringLiteral(": no label-for relation")));
            QVERIFY2(labelledBy, qPrintable(text + QStringLiteral(": no labelled-by relation")));
        }
    }

    void articleBoxShowsItsWholeLabel() {
        CSettingsDlg dialog;
        QComboBox* box = controlsOf(dialog).article;
        // The option describes the box to the style as it would be painted, and the edit field is
        // what remains for text after the frame and the arrow. Comparing with the full width of
        // the box would let a label run under the arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        option.frame = box->hasFrame();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i) {
            const int advance = box->fontMetrics().horizontalAdvance(box->itemText(i));
            QVERIFY2(field.width() >= advance, qPrintable(QStringLiteral("%1: %2 < %3")
                                                              .arg(box->itemText(i))
                                                              .arg(field.width())
                                                              .arg(advance)));
        }
        // The wider box still lies inside the dialog, beside the size box's column.
        QVERIFY(box->geometry().right() < dialog.width());
        QCOMPARE(box->x(), controlsOf(dialog).size->x());
    }

    void firstStartDefaultsStayOnCancel() {
        CSettingsDlg dialog;
        const Controls c = controlsOf(dialog);
        QCOMPARE(c.face->currentText(), kBitmapFace);
        // Every style's sizes, repeats kept: 11 px and 13 px are 8 and 10 points at 96 dpi.
        QCOMPARE(dialog.logicalDpiY(), 96);
        // 11 * 72 / 96 = 8.25 gives 8 and 13 * 72 / 96 = 9.75 gives 10. The regular and the bold
        // style bring both, style after style, hence four rows and not two.
        QCOMPARE(items(c.size), (QStringList{QStringLiteral("8"), QStringLiteral("10"),
                                             QStringLiteral("8"), QStringLiteral("10")}));
        QCOMPARE(c.size->currentText(), QStringLiteral("8"));
        QCOMPARE(c.article->currentIndex(), 0);  // empty stored label: the first
        dialog.show();
        QTest::mouseClick(c.cancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Cancel does not take the defaults back: they went into the record when the dialog was
        // built.
        QCOMPARE(storedSettings().faceName, kBitmapFace);
        QCOMPARE(storedSettings().fontSize, QStringLiteral("8"));
    }

    void faceBoxIsSortedAndCyrillic() {
        CSettingsDlg dialog;
        const QStringList faces = items(controlsOf(dialog).face);
        QVERIFY(faces.size() <= kMaxFaces);
        const QStringList offered = CyrillicFaces();
        // The sets compare which faces are there without regard to order; the order is checked
        // apart, against a sorted copy.
        QCOMPARE(QSet<QString>(faces.begin(), faces.end()),
                 QSet<QString>(offered.begin(), offered.end()));
        QStringList sorted = faces;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(faces, sorted);
        // One entry per family: no foundry in brackets, no repeats.
        QCOMPARE(QSet<QString>(faces.begin(), faces.end()).size(), faces.size());
        for (const QString& face : faces) QVERIFY2(!face.contains(u'['), qPrintable(face));
        // A family Qt lists by foundry is still offered, and has its sizes.
        for (const QString& family : QFontDatabase::families(QFontDatabase::Cyrillic)) {
            // For "Name [Maker]" the bracket index is 4, so left(4) is "Name" without the space. A
            // family without a foundry gives -1 and is skipped. On a machine with no such family
            // the loop checks nothing.
            const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
            if (bracket <= 0) continue;
            QVERIFY(faces.contains(family.left(bracket)));
            QVERIFY(!SizesForFace(family.left(bracket)).empty());
        }
    }

    void storedLabelAndSizeShown() {
        storedSettings() = {QStringLiteral("3 (12pt)"), QStringLiteral("12"), kScalableFace};
        CSettingsDlg dialog;
        const Controls c = controlsOf(dialog);
        QCOMPARE(c.article->currentText(), QStringLiteral("3 (12pt)"));
        QCOMPARE(c.face->currentText(), kScalableFace);
        // A scalable face gets the standard sizes, and the stored 12 is picked out of them.
        QCOMPARE(items(c.size), standardSizes());
        QCOMPARE(c.size->currentText(), QStringLiteral("12"));
    }

    void faceChangeRefillsSizes() {
        storedSettings() = {QString(), QStringLiteral("9"), kBitmapFace};
        CSettingsDlg dialog;
        dialog.show();
        const Controls c = controlsOf(dialog);
        // A stored size that the face does not offer leaves the box with no current entry but
        // stays in the record. That is what lets it be selected again after the change to a face
        // that has it.
        QCOMPARE(c.size->currentIndex(), -1);  // the bitmap face has no 9
        choose(c.face, kScalableFace);
        QCOMPARE(storedSettings().faceName, kScalableFace);  // at once
        QCOMPARE(items(c.size), standardSizes());
        QCOMPARE(c.size->currentText(), QStringLiteral("9"));  // offered again: selected
        choose(c.face, kBitmapFace);
        QCOMPARE(items(c.size).size(), 4);
        QCOMPARE(c.size->currentIndex(), -1);
        QCOMPARE(storedSettings().fontSize, QStringLiteral("9"));  // the stored size stays
    }

    void unknownFaceGivesEmptySizeBox() {
        // The size 8 is a usual one, so the empty size box comes from the unknown face and not
        // from the size.
        storedSettings() = {QString(), QStringLiteral("8"), QStringLiteral("No Such Face 1234")};
        CSettingsDlg dialog;
        const Controls c = controlsOf(dialog);
        QCOMPARE(c.face->currentIndex(), -1);
        QCOMPARE(c.size->count(), 0);
        QVERIFY(SizesForFace(QStringLiteral("No Such Face 1234")).empty());
        QVERIFY(SizesForFace(QString()).empty());
    }

    void checkBoxRestoresDefaults() {
        storedSettings() = {QString(), QStringLiteral("12"), kScalableFace};
        CSettingsDlg dialog;
        dialog.show();
        const Controls c = controlsOf(dialog);
        QTest::mouseClick(c.defaults, Qt::LeftButton);
        QVERIFY(c.defaults->isChecked());
        QCOMPARE(storedSettings().faceName, kBitmapFace);
        QCOMPARE(storedSettings().fontSize, QStringLiteral("8"));
        QCOMPARE(c.face->currentText(), kBitmapFace);
        // The tick puts the default face into the face box but leaves the size list of the former
        // face in place. That is why 14, which the bitmap face lacks, can still be chosen below.
        QCOMPARE(items(c.size), standardSizes());  // not refilled
        QCOMPARE(c.size->currentText(), QStringLiteral("8"));
        // Unticking changes nothing.
        choose(c.size, QStringLiteral("14"));
        QTest::mouseClick(c.defaults, Qt::LeftButton);
        QVERIFY(!c.defaults->isChecked());
        QCOMPARE(c.size->currentText(), QStringLiteral("14"));
        QCOMPARE(storedSettings().faceName, kBitmapFace);
        // Choosing 14 changed the box alone. A size reaches the record with OK, while a face is
        // stored as soon as it is chosen.
        QCOMPARE(storedSettings().fontSize, QStringLiteral("8"));
    }

    void okAppliesTheListFontAtOnce() {
        storedSettings() = {QString(), QStringLiteral("8"), kBitmapFace};
        QListWidget list;
        list.addItems({QStringLiteral("абетка"), QStringLiteral("ґанок")});
        // The callback stands in for the main window and receives the new list font. The list is
        // declared before the dialog, so it outlives the reference held by the callback.
        CSettingsDlg dialog(nullptr, [&list](const QFont& f) { list.setFont(f); });
        dialog.show();
        const Controls c = controlsOf(dialog);
        choose(c.face, kScalableFace);
        choose(c.size, QStringLiteral("14"));
        QTest::mouseClick(c.ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(list.font().families().value(0), kScalableFace);
        QCOMPARE(list.font().pixelSize(), pixelsFor(14, dialog.logicalDpiY()));
        // font() repeats what was asked for; QFontInfo tells which face was really found, so a
        // silent substitute would fail here.
        QCOMPARE(QFontInfo(list.font()).family(), kScalableFace);
        QCOMPARE(storedSettings().faceName, kScalableFace);
        QCOMPARE(storedSettings().fontSize, QStringLiteral("14"));
    }

    void tickAndOkGivesDefaultFont() {
        storedSettings() = {QString(), QStringLiteral("12"), kScalableFace};
        QFont applied;
        int calls = 0;
        // Counts the calls as well as keeping the font: the tick and OK together must hand over a
        // font exactly once.
        CSettingsDlg dialog(nullptr, [&](const QFont& f) {
            applied = f;
            ++calls;
        });
        dialog.show();
        const Controls c = controlsOf(dialog);
        QTest::mouseClick(c.defaults, Qt::LeftButton);
        QTest::mouseClick(c.ok, Qt::LeftButton);
        QCOMPARE(calls, 1);
        QCOMPARE(applied.families().value(0), kBitmapFace);
        // 8 points at 96 dpi are 10.67, so 11 pixels, the smaller height that the bitmap face was
        // made in.
        QCOMPARE(applied.pixelSize(), pixelsFor(8, 96));
    }

    void cancelKeepsTheListFont() {
        storedSettings() = {QString(), QStringLiteral("10"), kScalableFace};
        QListWidget list;
        const QFont before = list.font();
        CSettingsDlg dialog(nullptr, [&list](const QFont& f) { list.setFont(f); });
        dialog.show();
        const Controls c = controlsOf(dialog);
        // This face must be installed as well; if it is not, choose() fails on its lookup.
        choose(c.face, QStringLiteral("Liberation Serif"));
        choose(c.size, QStringLiteral("20"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(list.font(), before);
        // The face chosen is kept for the next start; the size is not.
        QCOMPARE(storedSettings().faceName, QStringLiteral("Liberation Serif"));
        QCOMPARE(storedSettings().fontSize, QStringLiteral("10"));
    }

    void okWithNothingSelectedChangesNothing() {
        // An unknown face leaves both the face and the size box without a current entry, so OK has
        // nothing to build a font from. It must then leave the callback alone and keep the stored
        // name.
        storedSettings() = {QString(), QStringLiteral("8"), QStringLiteral("No Such Face 1234")};
        int calls = 0;
        CSettingsDlg dialog(nullptr, [&](const QFont&) { ++calls; });
        dialog.show();
        QTest::mouseClick(controlsOf(dialog).ok, Qt::LeftButton);
        QCOMPARE(calls, 0);
        QCOMPARE(storedSettings().faceName, QStringLiteral("No Such Face 1234"));
    }

    void listFontRule() {
        // 12 * 96 / 72 is 16 with nothing to round.
        const QFont f = ListFont(QStringLiteral("Arial"), QStringLiteral("12"), 96);
        QCOMPARE(f.families().value(0), QStringLiteral("Arial"));
        QCOMPARE(f.pixelSize(), 16);
        QCOMPARE(f.weight(), QFont::Normal);
        QVERIFY(!f.italic() && !f.underline() && !f.strikeOut());
        // 10 * 120 / 72 = 16.67 becomes 17, which shows rounding to nearest. The notice font of
        // the setup launcher cuts the same value to 16.
        QCOMPARE(ListFont(QStringLiteral("Arial"), QStringLiteral("10"), 120).pixelSize(), 17);
        // A space in front and a unit behind the number are let through: 9 points at 96 dpi are 12
        // pixels.
        QCOMPARE(ListFont(QStringLiteral("Arial"), QStringLiteral(" 9pt"), 96).pixelSize(), 12);
        // No number, no face: the system's choice.
        const QFont system = ListFont(QString(), QStringLiteral("x"), 96);
        // A QFont holds its size either in pixels or in points and reports -1 for the other, so
        // both are compared with a default font.
        QCOMPARE(system.pixelSize(), QFont().pixelSize());
        QCOMPARE(system.pointSizeF(), QFont().pointSizeF());
        QCOMPARE(system.families(), QFont().families());
    }

    void commandRunsModally() {
        storedSettings() = {QString(), QStringLiteral("8"), kScalableFace};
        QWidget frame;
        frame.show();
        // Declared after its parent, the list is destroyed first and takes itself off the frame.
        // The other way round the frame would delete an object that lives on the stack.
        QListWidget list(&frame);
        const QFont before = list.font();
        // Answer from inside the dialog's own loop.
        QTimer::singleShot(0, [] {
            // The cast gives null when there is no modal widget or it is of another class, so this
            // also shows that the command opened this very dialog.
            auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(runSettingsDialog(&frame, [&list](const QFont& f) { list.setFont(f); }),
                 int(QDialog::Rejected));
        QCOMPARE(list.font(), before);
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "dialogs_settings_dialog_test.moc"
