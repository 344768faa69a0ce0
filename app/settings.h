// Per-user settings: the main window's rectangle and the word-list font.
//
// They live in one text value, "Position", of the settings store
// QSettings(NativeFormat, UserScope, "Zentari", "Tavena") — on Linux
// $XDG_CONFIG_HOME/Zentari/Tavena.conf (default ~/.config). Start-up reads it
// once before the main window exists; the article view writes it when its
// window is destroyed at exit; nothing else touches the store.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings_format.h"

class QWidget;

namespace kelmar {

// The stored texts, process-wide and empty at process start. ReadSettings
// fills them, the settings dialog changes faceName and fontSize, and
// WriteSettings saves all three. Used on the UI thread only.
struct StoredSettings {
    QString articleTextSize;  // one of the seven article labels, or empty
    QString fontSize;         // decimal points of the word-list font
    QString faceName;         // face of the word-list font; empty: system's choice
};
StoredSettings& storedSettings();

// Reads "Position" (a missing, unreadable or over-long value gives the
// defaults; a missing store is created empty, the value is not written),
// fills storedSettings() and returns the stored window rectangle.
settings::WindowRect ReadSettings();

// Stores the rectangle with the three stored texts. Writes nothing when the
// store cannot be written; reports nothing.
void WriteSettings(const settings::WindowRect& windowRect);

// The form used at exit: takes mainWindow's outer rectangle, title bar and
// borders included (QWidget::frameGeometry(), the rectangle start-up places),
// in whatever state the window is. A null window writes nothing.
void WriteSettings(const QWidget* mainWindow);

// Conversions between the stored rectangle (right/bottom exclusive) and Qt's.
QRect toQRect(const settings::WindowRect& rect);
settings::WindowRect fromQRect(const QRect& rect);

// The list font rule: face f (empty: the system's default face) with a pixel
// height of n × p ÷ 72 rounded, n = ReadNumber(size) and p = logicalDpiY of
// the display (n = 0: the system's default height); normal weight, upright.
QFont ListFont(const QString& face, const QString& size, int logicalDpiY);

// The word list's first update: a stored size of "0" becomes empty, in the
// stored setting itself; then, when a face or a size is stored, the list
// font rule's font for them.
std::optional<QFont> StoredListFont(int logicalDpiY);

// Gives a font to the word list and has it repaint (CTrGr::applyListFont);
// an empty hook means there is no list to change.
using ListFontHook = std::function<void(const QFont&)>;

}  // namespace kelmar
