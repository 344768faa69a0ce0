// The settings dialog (command 32778): face and size of the word-list font.
//
// OK applies the chosen font to the word list at once and keeps the choice
// in storedSettings(); Cancel changes nothing more. Nothing is written to the
// store here: the value is written only at exit (WriteSettings).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace kelmar {

// Control ids, also the controls' objectName (as decimal text).
inline constexpr int kSettingsOkId = 1;
inline constexpr int kSettingsCancelId = 2;
inline constexpr int kFaceBoxId = 1022;
inline constexpr int kSizeBoxId = 1024;
inline constexpr int kArticleSizeBoxId = 1025;
inline constexpr int kDefaultsCheckId = 1026;

// Room of the face and size tables.
inline constexpr int kMaxFaces = 200;
inline constexpr int kMaxSizes = 200;

// The sizes offered for a face: the fourteen standard sizes for a scalable
// face; a bitmap face's own sizes in points (every style's, repeats kept, at
// most kMaxSizes, up to the first 0); nothing for a face the system does not
// know.
std::vector<int> SizesForFace(const QString& face);

// The faces offered: families with Cyrillic letters, at most kMaxFaces, in
// the order the display gives them.
QStringList CyrillicFaces();

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // applyListFont receives the font on OK; it may be empty.
    explicit CSettingsDlg(QWidget* parent = nullptr, ListFontHook applyListFont = {});

protected:
    void accept() override;

private:
    void onFaceSelected(int index);
    void onDefaultsClicked();
    void fillSizeBox(const QString& face);
    static void selectExact(QComboBox* box, const QString& text);

    ListFontHook m_applyListFont;
    QComboBox* m_articleBox = nullptr;  // 1025
    QComboBox* m_sizeBox = nullptr;     // 1024
    QComboBox* m_faceBox = nullptr;     // 1022
    QCheckBox* m_defaults = nullptr;    // 1026
    QPushButton* m_ok = nullptr;
    QString m_faceText;     // selected text of 1022
    QString m_sizeText;     // selected text of 1024
    QString m_articleText;  // selected text of 1025
    int m_check = 0;        // state of 1026
};

// Runs the dialog modally over parent (the main window), as the frame, the
// word-list pane and the search bar do for command 32778. The result is of
// no use to the callers; returned for tests.
int runSettingsDialog(QWidget* parent, ListFontHook applyListFont);

}  // namespace kelmar
