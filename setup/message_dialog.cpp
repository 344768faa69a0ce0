/*
 * Paints one of three notices straight onto a small fixed dialog and gives back the user's answer
 * from a modal run. runNotice stores the kind, and each paint derives the rest from it: the text
 * rectangle from the client size, the font from the display's resolution, then the wrapped lines.
 * None of these results is cached, so a repaint is enough after a change. The steps themselves are
 * free functions that use no dialog state.
 */
#include "setup/message_dialog.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include "app/program_icon.h"
#include "setup/dialog_units.h"

namespace kelmar::setup {

namespace {

// A QRect built from two points includes both corners, so the exclusive edges move in by one: left
// 0 and right 100 give a width of 100, not 101.
QRect toQRect(const TextRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

}  // namespace

QString NoticeText(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Administrator:
            return QStringLiteral(
                "Якщо ви інсталюєте програму на MS Windows 2000 (NT), ви повинні мати права "
                "адміністратора. Інакше програма не встановиться.");
        case NoticeKind::Locale:
            return QStringLiteral(
                "Для інсталювання та роботи програми ідентифікатор мови (language identifier) "
                "регіональних установок (system locale) повинен бути UKRAINIAN або RUSSIAN або "
                "ж іншої мови, яка використовує кирилицю.");
        case NoticeKind::NoDrive:
            return QStringLiteral("Відсутній CD-пристрій!");
    }
    return {};
}

// The order matters: right is worked out from the new left, and bottom from the new top. A client
// of 400 by 200 gives left 20, right 400 - 380 / 20 = 381, top 20 and bottom 200 - 180 / 5 = 164.
TextRect NoticeTextRect(const TextRect& client) {
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    TextRect text;
    text.left = l + (r - l) / 20;
    text.right = r - (r - text.left) / 20;
    text.top = t + (b - t) / 10;
    text.bottom = b - (b - text.top) / 5;
    return text;
}

QFont NoticeFont(NoticeKind kind, int logicalDpiY) {
    // At 96 pixels per inch the locale notice, the longest text, gets 11 pixels (11.33 cut) and
    // the others 13 (13.33 cut).
    const int pixels = kind == NoticeKind::Locale ? static_cast<int>(logicalDpiY * 8.5 / 72)
                                                  : (10 * logicalDpiY) / 72;
    // No face of our own: the system's generic sans-serif picks a
    // proportional outline face with Cyrillic letters.
    QFont font{QStringLiteral("sans-serif")};
    font.setStyleHint(QFont::SansSerif,
                      QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
    // Qt accepts only pixel sizes above zero; otherwise the font keeps its default size.
    if (pixels > 0) font.setPixelSize(pixels);
    font.setWeight(QFont::Light);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QStringList NoticeLines(const QString& text, const QFont& font, int width, int height) {
    QStringList lines;
    if (width <= 0) return lines;
    const QFontMetrics metrics(font);
    const int lineHeight = qMax(1, metrics.height());
    // At least one line is allowed even when the height is too small for it; the painter's clip
    // then cuts it.
    const int room = qMax(1, height / lineHeight);

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> wrapped;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text this line takes, so it must be set before the next
        // createLine call, which goes on from where this line ends.
        line.setLineWidth(width);
        wrapped.append(line);
    }
    layout.endLayout();

    for (qsizetype i = 0; i < wrapped.size() && i < room; ++i) {
        const QTextLine& line = wrapped[i];
        // True only if lines are left over: with room for 3 and 5 wrapped lines it is index 2,
        // while exactly 3 lines need no ellipsis.
        const bool last = i == room - 1 && wrapped.size() > room;
        // The last line that fits takes the rest of the text, cut with an ellipsis.
        QString part =
            last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
        // Wrapping leaves the space at the end of a line, which would push the centred text off
        // the middle.
        part = part.trimmed();
        QString shown = metrics.elidedText(part, Qt::ElideRight, width);
        // elidedText returns text that fits unchanged, so the mark for the dropped rest is added
        // here if it is not there yet.
        if (last && !shown.endsWith(QChar(0x2026))) shown += QChar(0x2026);
        lines.append(shown);
    }
    return lines;
}

QIcon LauncherIcon() {
    // The program's own icon, at the two sizes the dialog uses.
    const QIcon program = app::ProgramIcon();
    QIcon icon;
    for (int side : {32, 16}) icon.addPixmap(program.pixmap(side, side));
    return icon;
}

MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent), m_icon(LauncherIcon()) {
    // This sets the dialog font before measuring it, so the units that place the buttons below
    // match that font.
    const DialogUnits du = SetUpFixedDialog(this, QStringLiteral("messageDialog"),
                                            QStringLiteral("Setup - \"Orvelia\""), 200, 78);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setGeometry(du.rect(32, 56, 50, 14));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setGeometry(du.rect(122, 56, 50, 14));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The kind must be stored before exec(), because both the show and the paint handler read it. One
// dialog can serve several notices in turn, so the state of OK is set afresh on each call.
bool MessageDialog::runNotice(NoticeKind kind) {
    m_kind = kind;
    setWindowIcon(m_icon);
    m_ok->setEnabled(kind == NoticeKind::Administrator);
    m_ok->setDefault(true);
    update();
    return exec() == QDialog::Accepted;
}

void MessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Sent while exec() is still running, so listeners get the kind before runNotice returns.
    emit noticeShown(m_kind);
}

void MessageDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QRect area = toQRect(NoticeTextRect({0, 0, width(), height()}));
    // The same font measures, wraps and draws the text; a different one would make the lines miss
    // the width they were broken for.
    const QFont font = NoticeFont(m_kind, logicalDpiY());
    painter.setFont(font);
    painter.setClipRect(area);
    const int lineHeight = QFontMetrics(font).height();
    int y = area.top();
    for (const QString& line : NoticeLines(NoticeText(m_kind), font, area.width(), area.height())) {
        // The lines are already broken, so single-line drawing keeps Qt from treating them as
        // several.
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

}  // namespace kelmar::setup
