/*
 * Turns a POSIX locale name into a Windows language identifier and picks that name from the
 * environment. CharacterLocaleName supplies the name, and LanguageIdFromLocaleName cuts it into
 * language, country and modifier and looks these up through findRow in a fixed table. The search
 * takes the first row that fits, so the order of the rows is part of the logic.
 */
#include "platform/locale_id.h"

#include <cstdlib>

namespace kelmar::platform {
namespace {

struct LanguageRow {
    std::string_view language;
    // A row with an empty country fits every country, so it must stand after the rows of the same
    // language that name one. With "pt", pt_BR gives 0x0416 while pt_PT falls through to 0x0816.
    std::string_view country;   // empty: any country
    std::string_view modifier;  // compared exactly; empty: no modifier
    std::uint16_t id;
};

// Script matters where glibc's default and Windows' differ: sr_RS is
// Cyrillic, az_AZ and uz_UZ are Latin unless @cyrillic.
constexpr LanguageRow kLanguages[] = {
    {"uk", "", "", 0x0422},         {"ru", "", "", 0x0419},         {"be", "", "", 0x0423},
    {"bg", "", "", 0x0402},         {"sr", "", "latin", 0x081A},    {"sr", "", "", 0x0C1A},
    {"az", "", "cyrillic", 0x082C}, {"az", "", "", 0x042C},         {"mk", "", "", 0x042F},
    {"kk", "", "", 0x043F},         {"uz", "", "cyrillic", 0x0843}, {"uz", "", "", 0x0443},
    {"tt", "", "", 0x0444},         {"en", "US", "", 0x0409},       {"en", "GB", "", 0x0809},
    {"en", "AU", "", 0x0C09},       {"en", "CA", "", 0x1009},       {"en", "", "", 0x0409},
    {"de", "", "", 0x0407},         {"fr", "", "", 0x040C},         {"es", "", "", 0x0C0A},
    {"it", "", "", 0x0410},         {"pl", "", "", 0x0415},         {"cs", "", "", 0x0405},
    {"sk", "", "", 0x041B},         {"hu", "", "", 0x040E},         {"ro", "", "", 0x0418},
    {"nl", "", "", 0x0413},         {"pt", "BR", "", 0x0416},       {"pt", "", "", 0x0816},
    {"sv", "", "", 0x041D},         {"fi", "", "", 0x040B},         {"da", "", "", 0x0406},
    {"nb", "", "", 0x0414},         {"el", "", "", 0x0408},         {"tr", "", "", 0x041F},
    {"lt", "", "", 0x0427},         {"lv", "", "", 0x0426},         {"et", "", "", 0x0425},
    {"ka", "", "", 0x0437},         {"hy", "", "", 0x042B},         {"he", "", "", 0x040D},
    {"ar", "", "", 0x0401},         {"zh", "", "", 0x0804},         {"ja", "", "", 0x0411},
    {"ko", "", "", 0x0412},
};

// Only the country has a wildcard. An empty modifier in a row fits only an empty modifier, so
// sr_RS@latin stops at 0x081A and plain sr_RS goes on to 0x0C1A.
const LanguageRow* findRow(std::string_view language, std::string_view country,
                           std::string_view modifier) {
    for (const LanguageRow& row : kLanguages)
        if (row.language == language && (row.country.empty() || row.country == country) &&
            row.modifier == modifier)
            return &row;
    return nullptr;
}

}  // namespace

std::uint16_t LanguageIdFromLocaleName(std::string_view name) {
    std::string_view modifier;
    if (auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    // The charset goes before the comparison below, so "C.UTF-8" is recognised as "C".
    if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.empty() || name == "C" || name == "POSIX") return kLanguageEnglishUs;
    std::string_view language = name, country;
    if (auto bar = name.find('_'); bar != std::string_view::npos) {
        language = name.substr(0, bar);
        country = name.substr(bar + 1);
    }
    // de_DE.UTF-8@euro finds nothing here, as no "de" row has that modifier; the second search
    // without it gives 0x0407.
    const LanguageRow* row = findRow(language, country, modifier);
    // An unknown modifier (@euro, ...) does not change the language.
    if (!row && !modifier.empty()) row = findRow(language, country, {});
    return row ? row->id : 0;
}

std::string CharacterLocaleName(const GetEnvFn& getenv) {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(variable);
        // An empty variable counts as unset, so the next one is tried.
        if (value && *value) return value;
    }
    return {};
}

}  // namespace kelmar::platform
