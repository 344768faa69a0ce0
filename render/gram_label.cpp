#include "render/gram_label.h"

#include <array>
#include <vector>

#include "core/cp1251.h"
#include "db/record_types.h"
#include "render/page_text.h"
#include "render/paradigm_page.h"

namespace kelmar::render {
namespace {

// Base labels by type code 1..15 (type 9 is chosen by its grammar code).
constexpr std::array<const char*, 15> kBaseLabels = {
    "іменник ",
    "прізвище ",
    "прикметник ",
    "займенник ",
    "займенник ",
    "дієслово недоконаного виду ",
    "дієприкметник ",
    "дієслово доконаного виду ",
    "числівник кількісний ",
    "числівник порядковий ",
    "числівник кількісний ",
    "числівник кількісний",  // no trailing space, unlike type 11
    "дієслово недоконаного і доконаного виду ",
    "прізвище ",
    "прізвище ",
};
constexpr const char* kFractionalCode = "др";
constexpr const char* kFractionalLabel = "числівник дробовий ";

struct Addition {
    const char* code;
    const char* text;
    bool replaces;  // the whole label becomes text
};
// clang-format off
constexpr Addition kAdditions[] = {
    {"сполучен", "словосполучення", true},
    {"ч", "чоловічого роду", false}, {"ж", "жіночого роду", false},
    {"с", "середнього роду", false}, {"мн", "множинний", false},
    {"чж", "чоловічого або жіночого роду", false},
    {"жс", "жіночого  або середнього роду", false},  // two spaces, as printed
    {"чс", "чоловічого або середнього роду", false},
    {"імчпр", "чоловічого роду з прикметником", false},
    {"імжпр", "жіночого роду з прикметником", false},
    {"імспр", "середнього роду з прикметником", false},
    {"іммнпр", "множинний з прикметником", false},
    {"кф", " - коротка форма", false}, {"вщ_ст", " - вищий ступінь", false},
    {"нвщ_ст", " - найвищий ступінь", false},  // "ступінь": the Ukrainian word, mended
};
// clang-format on

// The tables above in Windows-1251, converted once.
struct Tables {
    std::vector<std::string> base;
    std::string fractionalCode, fractionalLabel;
    std::vector<std::pair<std::string, std::string>> additions;
    // Additions are converted in the order of kAdditions, because GramLabelText uses one index for
    // both tables: the texts come from here, the replaces flag from there.
    Tables() {
        for (const char* b : kBaseLabels) base.push_back(cp1251::FromUtf8(b));
        fractionalCode = cp1251::FromUtf8(kFractionalCode);
        fractionalLabel = cp1251::FromUtf8(kFractionalLabel);
        for (const Addition& a : kAdditions)
            additions.emplace_back(cp1251::FromUtf8(a.code), cp1251::FromUtf8(a.text));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

// Type 1 with "ч" gives "іменник чоловічого роду"; type 2 with "сполучен" gives just
// "словосполучення". A code found in neither table leaves the base label as it is, trailing space
// included.
std::string GramLabelText(int typeCode, std::string_view grammarCode) {
    if (typeCode < 1 || typeCode > static_cast<int>(kBaseLabels.size())) return {};
    const Tables& t = tables();
    // The fractional code counts only for type 9; it has no row among the additions, so the loop
    // below leaves that label unchanged.
    std::string label = typeCode == 9 && grammarCode == t.fractionalCode
                            ? t.fractionalLabel
                            : t.base[static_cast<std::size_t>(typeCode - 1)];
    for (std::size_t i = 0; i < t.additions.size(); ++i) {
        // Whole codes are compared, so "чж" is not taken for "ч".
        if (grammarCode != t.additions[i].first) continue;
        if (kAdditions[i].replaces)
            label = t.additions[i].second;
        else
            label += t.additions[i].second;
        break;  // the codes are distinct
    }
    return label;
}

// A type outside the table yields an empty label, so the placeholder is then replaced by nothing.
void MakeGramLabel(const db::CRecordset& nom, std::string& page) {
    const std::string label = GramLabelText(nom.Long(db::nom::Field5), nom.Text(db::nom::Field6));
    Substitute(page, "[gram]", UkrToUtf8(label));
}

}  // namespace kelmar::render
