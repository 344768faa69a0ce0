// Cross-references written by headword ({{word}}, {{word|2}}, {{shown|word}},
// {{shown|word|2}}, {{word|?}}, {{word|!}}) and the marks they become:
// <span>shown<!--\x07N--></span>, N the target's article number (or ? / !).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/tavena_build/dictionary.h"

namespace kelmar::builder {

// Finds rows by their headword. Holds pointers into the rows: keep them
// unchanged while the finder lives.
class HeadwordFinder {
public:
    explicit HeadwordFinder(const std::vector<Row>& rows);
    // The article number of the one headword that target (UTF-8, stress
    // optional) and homonym (-1: any) name; on failure 0 and why in error.
    std::int32_t find(std::string_view target, int homonym, std::string& error) const;

private:
    std::unordered_map<std::string, std::vector<const Row*>> m_byText;  // text without stress
};

// One line of HTML with its references replaced; mistakes go to diags.
std::string ResolveReferences(std::string_view line, const HeadwordFinder& finder,
                              const std::string& file, int lineNumber, Diagnostics& diags);
// A whole page, line by line (line ends kept as written).
std::string ResolvePageReferences(const SourcePage& page, const HeadwordFinder& finder,
                                  Diagnostics& diags);

}  // namespace kelmar::builder
