// The Linux implementations of the services that go through Qt: the font
// table, the settings store and the keyboard (X11 XKB).
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"

namespace kelmar::platform {

// Application fonts for the widgets; the same files as @font-face rules for
// the web view, which does not see Qt's application fonts.
class QtFontTable final : public FontTable {
public:
    bool add(const std::string& path) override;
    void remove(const std::string& path) override;
    std::string webFontFaces() const override;

private:
    std::map<std::string, int> m_ids;  // path -> Qt's font id
};

// QSettings(NativeFormat, UserScope, "Zentari", "Tavena"): on Linux
// $XDG_CONFIG_HOME/Zentari/Tavena.conf (~/.config when unset).
class QtSettingsStore final : public SettingsStore {
public:
    bool keyExists() const override;
    void createKey() override;
    std::optional<std::string> read(const std::string& name) const override;
    bool write(const std::string& name, const std::string& value) override;
};

// XKB groups and indicators when the application runs on X11; no layouts and
// unknown indicators elsewhere.
class X11Keyboard final : public Keyboard {
public:
    std::optional<KeyboardLayout> activeLayout() const override;
    void activateNextLayout() override;
    LockIndicators lockIndicators() const override;
};

// The language identifier of an XKB group name ("Ukrainian", "English (US)");
// 0 when not known.
std::uint16_t LanguageIdOfLayoutName(const std::string& name);

}  // namespace kelmar::platform
