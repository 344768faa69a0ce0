// Dialog units: positions and sizes of our fixed dialogs are given in units
// of the dialog font, a quarter of its average letter width across and an
// eighth of its height down, so the layout follows the font.
#pragma once

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <cmath>

namespace kelmar {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& dialogFont) {
        const QFontMetrics metrics(dialogFont);
        const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // Average over the 52 letters, rounded to nearest.
        m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        m_baseY = metrics.height();
        if (m_baseX < 1) m_baseX = 1;
        if (m_baseY < 1) m_baseY = 1;
    }

    int x(int units) const { return scale(units, m_baseX, 4); }
    int y(int units) const { return scale(units, m_baseY, 8); }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    static int scale(int units, int base, int divisor) {
        return static_cast<int>(std::lround(static_cast<double>(units) * base / divisor));
    }

    int m_baseX = 1;
    int m_baseY = 1;
};

// Makes dialog one of our fixed dialogs: its name, title, the dialog font,
// a title bar with only the close button, and its size in dialog units.
// Returns the units, for placing its controls.
inline DialogUnits SetUpFixedDialog(QDialog* dialog, const QString& name, const QString& title,
                                    int width, int height) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    const DialogUnits du(dialog->font());
    dialog->setFixedSize(du.x(width), du.y(height));
    return du;
}

}  // namespace kelmar
