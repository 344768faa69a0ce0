/*
 * Moves the window rectangle and three texts between the settings store and memory, and turns the
 * font texts into a QFont. ReadSettings fills storedSettings(), which the other functions then
 * share, and WriteSettings joins those texts with a rectangle from the caller. ReadSettings
 * therefore has to run first, or a write would save empty texts.
 */
#include "app/settings.h"

#include <QWidget>
#include <cmath>

#include "platform/platform.h"

namespace kelmar {

namespace {

constexpr char kValueName[] = "Position";

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

StoredSettings& storedSettings() {
    static StoredSettings stored;
    return stored;
}

// Every path without a value, whether the store is absent, the key is new or the read yields
// nothing, ends in the same defaults from ParseStoredValue.
settings::WindowRect ReadSettings() {
    platform::SettingsStore* store = platform::platform().settings;
    std::optional<std::string> value;
    if (store && store->keyExists()) {
        value = store->read(kValueName);
    } else if (store) {
        // A first start: the key is made now, the value only at exit.
        store->createKey();
    }
    const settings::PositionValue parsed =
        value ? settings::ParseStoredValue(std::string_view(*value))
              : settings::ParseStoredValue(std::nullopt);

    StoredSettings& stored = storedSettings();
    stored.articleTextSize = fromUtf8(parsed.articleTextSize);
    stored.fontSize = fromUtf8(parsed.fontSize);
    stored.faceName = fromUtf8(parsed.faceName);
    return parsed.rect;
}

void WriteSettings(const settings::WindowRect& windowRect) {
    platform::SettingsStore* store = platform::platform().settings;
    if (!store) return;
    // Only the rectangle comes from the caller; the texts are taken as they stand in memory at
    // this moment.
    const StoredSettings& stored = storedSettings();
    settings::PositionValue value;
    value.rect = windowRect;
    value.articleTextSize = toUtf8(stored.articleTextSize);
    value.fontSize = toUtf8(stored.fontSize);
    value.faceName = toUtf8(stored.faceName);
    store->write(kValueName, settings::FormatPosition(value));
}

void WriteSettings(const QWidget* mainWindow) {
    if (!mainWindow) return;
    WriteSettings(fromQRect(mainWindow->frameGeometry()));
}

QRect toQRect(const settings::WindowRect& rect) {
    return QRect(QPoint(rect.left, rect.top),
                 QSize(rect.right - rect.left, rect.bottom - rect.top));
}

// QRect::right() is left + width - 1, so the exclusive edges are computed from the size: left 10
// with width 800 gives 810, and toQRect turns that back into 800.
settings::WindowRect fromQRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QFont ListFont(const QString& face, const QString& size, int logicalDpiY) {
    QFont font;  // the application's default face and height stand for the system's choice
    if (!face.isEmpty()) font.setFamilies({face});
    // A size of 12 at 96 dpi gives 12 * 96 / 72 = 16 pixels. Text without a leading number reads
    // as 0 and leaves the default height.
    const int points = settings::ReadNumber(toUtf8(size));
    const long pixels = std::lround(static_cast<double>(points) * logicalDpiY / 72.0);
    // Windows takes a negative height as the character height, which is what
    // Qt calls the pixel size; the sign of the number is not a direction.
    const long height = std::labs(pixels);
    // The cap applies before the narrowing to int, so a huge stored number still gives a valid
    // pixel size.
    if (height > 0) font.setPixelSize(static_cast<int>(std::min(height, 32767L)));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

std::optional<QFont> StoredListFont(int logicalDpiY) {
    StoredSettings& stored = storedSettings();
    // This changes the shared setting, so a later WriteSettings saves the empty text as well.
    if (stored.fontSize == QStringLiteral("0")) stored.fontSize.clear();
    // No font at all tells the caller that nothing was chosen, unlike a font built from defaults.
    if (stored.faceName.isEmpty() && stored.fontSize.isEmpty()) return std::nullopt;
    return ListFont(stored.faceName, stored.fontSize, logicalDpiY);
}

}  // namespace kelmar
