/*
 * Replaces the {{...}} references in page text with spans that carry the target's article number.
 * ResolvePageReferences cuts a page into lines and passes on those that hold "{{" or are not valid
 * UTF-8; ResolveReferences parses each reference there and asks HeadwordFinder for the article.
 * The finder reads the number from the row at lookup time, so the rows need their article numbers
 * before the first lookup. Zero means failure throughout.
 */
#include "tools/tavena_build/cross_references.h"

#include <algorithm>

#include "core/strings.h"
#include "tools/tavena_build/stored_text.h"

namespace kelmar::builder {
namespace {

// At least one part always comes back, even for empty input, so callers may read parts[0]. "a||b"
// gives "a", "" and "b". The views point into the caller's text.
std::vector<std::string_view> splitBar(std::string_view s) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t bar = s.find('|');
        parts.push_back(s.substr(0, bar));
        if (bar == std::string_view::npos) break;
        s.remove_prefix(bar + 1);
    }
    return parts;
}

std::string mark(std::string_view shown, std::string_view target) {
    std::string out = "<span>";
    out += shown;
    out += "<!--\x07";
    out += target;
    out += "--></span>";
    return out;
}

}  // namespace

// Dropping the stress from the key puts homonyms and words that differ in stress alone into one
// bucket, which find then narrows down.
HeadwordFinder::HeadwordFinder(const std::vector<Row>& rows) {
    m_byText.reserve(rows.size());
    for (const Row& r : rows) m_byText[WithoutStress(r.headword)].push_back(&r);
}

std::int32_t HeadwordFinder::find(std::string_view target, int homonym, std::string& error) const {
    std::string stored;
    const std::string why = ToStored(target, stored);
    if (!why.empty()) {
        error = "reference «" + std::string(target) + "»: " + why;
        return 0;
    }
    const auto it = m_byText.find(WithoutStress(stored));
    std::vector<const Row*> fits;
    if (it != m_byText.end())
        for (const Row* r : it->second) {
            // Stress is compared only when the reference writes it.
            if (stored.find('"') != std::string::npos && r->headword != stored) continue;
            // Homonym 0 is compared like any other number; a negative value alone skips the test.
            if (homonym >= 0 && r->homonym != homonym) continue;
            fits.push_back(r);
        }
    const std::string name =
        "«" + std::string(target) + (homonym >= 0 ? "|" + std::to_string(homonym) : "") + "»";
    if (fits.empty()) {
        error = "cross-reference to " + name + ": no such headword";
        return 0;
    }
    // With homonyms 1 and 2 of one word, {{word}} fits both rows and is refused, while {{word|2}}
    // fits one.
    if (fits.size() > 1) {
        error = "cross-reference to " + name + " fits " + std::to_string(fits.size()) +
                " headwords; give the homonym number";
        return 0;
    }
    return fits.front()->article;
}

std::string ResolveReferences(std::string_view line, const HeadwordFinder& finder,
                              const std::string& file, int lineNumber, Diagnostics& diags) {
    std::string out;
    if (!IsValidUtf8(line)) diags.add(file, lineNumber, "not valid UTF-8");
    while (true) {
        const std::size_t open = line.find("{{");
        if (open == std::string_view::npos) break;
        out += line.substr(0, open);
        const std::size_t close = line.find("}}", open + 2);
        // An unclosed reference ends the line's work: the result holds just what came before it.
        if (close == std::string_view::npos) {
            diags.add(file, lineNumber, "«{{» without «}}» on the same line");
            return out;
        }
        const std::string_view inner = line.substr(open + 2, close - open - 2);
        // Moving line forward leaves inner valid, since both are views of the same text.
        line.remove_prefix(close + 2);
        const std::vector<std::string_view> parts = splitBar(inner);
        std::string_view shown = parts[0], target = parts[0];
        int homonym = -1;
        bool bad = parts.size() > 3 ||
                   std::any_of(parts.begin(), parts.end(), [](auto p) { return p.empty(); });
        // These two marks stand in place of an article number and need no lookup.
        if (!bad && parts.size() == 2 && (parts[1] == "?" || parts[1] == "!")) {
            out += mark(shown, parts[1]);
            continue;
        }
        if (!bad && parts.size() == 2) {
            // Digits in second place are a homonym number, anything else is the headword to look
            // up. Passing at most six digits to stoi keeps a long number from overflowing int and
            // throwing.
            if (AllDigits(parts[1]))
                homonym = std::stoi(std::string(parts[1].substr(0, 6)));
            else
                target = parts[1];
        } else if (!bad && parts.size() == 3) {
            target = parts[1];
            bad = !AllDigits(parts[2]);
            if (!bad) homonym = std::stoi(std::string(parts[2].substr(0, 6)));
        }
        // A refused reference adds nothing to out, and the scan goes on after its "}}", so later
        // mistakes on the line are reported too.
        if (bad) {
            diags.add(file, lineNumber,
                      "malformed cross-reference «{{" + std::string(inner) + "}}»");
            continue;
        }
        std::string error;
        const std::int32_t article = finder.find(target, homonym, error);
        if (article == 0) {
            diags.add(file, lineNumber, error);
            continue;
        }
        out += mark(shown, std::to_string(article));
    }
    out += line;
    return out;
}

std::string ResolvePageReferences(const SourcePage& page, const HeadwordFinder& finder,
                                  Diagnostics& diags) {
    std::string out;
    std::string_view text = page.text;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The length takes in the line feed: "a\nb" is cut into "a\n" and "b".
        const std::size_t len = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(0, len);
        text.remove_prefix(len);
        ++number;
        if (line.find("{{") == std::string_view::npos && IsValidUtf8(line))
            out += line;
        else
            out += ResolveReferences(line, finder, page.file, number, diags);
    }
    return out;
}

}  // namespace kelmar::builder
