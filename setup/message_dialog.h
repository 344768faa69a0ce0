// The launcher's one dialog: a small modal box that paints one notice above
// its OK and Cancel buttons.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStringList>

class QPushButton;

namespace kelmar::setup {

enum class NoticeKind { Administrator, Locale, NoDrive };

// The notice's text, exactly as shown.
QString NoticeText(NoticeKind kind);

// The rectangle the notice is drawn in, from the client rectangle (integer
// divisions cutting toward zero): a twentieth off each side, a tenth off the
// top and a fifth of what is left off the bottom. right/bottom of both are
// exclusive (Windows style); see toClientRect/fromClientRect.
struct TextRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const TextRect&, const TextRect&) = default;
};
TextRect NoticeTextRect(const TextRect& client);

// The notice's font: light, sans-serif, outline faces preferred, no face
// name; pixel height (10 × p) ÷ 72, or p × 8.5 ÷ 72 for the locale notice,
// cut toward zero, p being the display's vertical pixels per logical inch.
QFont NoticeFont(NoticeKind kind, int logicalDpiY);

// The notice broken into lines between words to fit `width`; when not all
// lines fit into `height`, the last line that does ends with an ellipsis,
// and so does a single word wider than the rectangle.
QStringList NoticeLines(const QString& text, const QFont& font, int width, int height);

// The launcher's icon: the program icon at 32 × 32 and 16 × 16.
QIcon LauncherIcon();

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent = nullptr);

    // Shows the notice modally; true for OK, false for Cancel, Escape or the
    // close box. OK is disabled for the locale and no-drive notices.
    bool runNotice(NoticeKind kind);

    NoticeKind noticeKind() const { return m_kind; }
    QPushButton* okButton() const { return m_ok; }

signals:
    // Emitted each time the dialog is shown (tests answer the notice here).
    void noticeShown(kelmar::setup::NoticeKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    NoticeKind m_kind = NoticeKind::Administrator;
    QPushButton* m_ok = nullptr;
    QIcon m_icon;
};

}  // namespace kelmar::setup
