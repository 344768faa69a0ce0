/*
 * Runs the form index commands of the tool and holds the text helpers they share with its other
 * commands. OpenFormIndex must have succeeded before RunFormCommand, which collects its result as
 * Line records, from a form search or from a scan of all rows, and hands them to print for text or
 * JSON. Typed patterns and stored headwords are compared only after both went through lowered(),
 * which works on Windows-1251 bytes, while output is UTF-8.
 */
#include "tools/kelmar_lookup/form_commands.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <ostream>
#include <vector>

#include "core/errors.h"
#include "core/text_input.h"
#include "index/form_index.h"
#include "index/index_files.h"
#include "lintova/lintova.h"
#include "render/lookup_road.h"
#include "render/page_text.h"

namespace kelmar::lookup {
namespace {

constexpr char kStressMark = '"';
constexpr std::string_view kCombiningAcute = "\xCC\x81";  // U+0301 in UTF-8

// Expects Windows-1251, one byte a letter. LargeToSmall gets only a pointer, so the text is passed
// with a terminator, which is taken off again lest it count as a character in a match. Latin
// capitals are folded by the loop here.
std::string lowered(std::string text) {
    std::erase(text, kStressMark);
    text.push_back('\0');
    LargeToSmall(text.data());
    text.pop_back();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// * any run, ? one character; iterative, with the last star to go back to.
bool globMatch(std::string_view pattern, std::string_view text) {
    // star is the place of the last star in the pattern, resume the text position its latest
    // attempt began at. With "*ка" on "каска" the first "ка" matches but text is left over, so the
    // attempt moves on from 0 to 1, 2 and 3, where "ка" reaches the end.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over here means that the text was too short: "рука?" does not match "рука",
    // while "рука*" does.
    return p == pattern.size();
}

}  // namespace

std::string ShownHeadword(const index::FormHeadword& word) {
    std::string text = render::UkrToUtf8(word.text);
    if (word.homonym != 0) text += " " + std::to_string(word.homonym);
    return text;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        // char may be signed; without the cast the bytes of Cyrillic letters could be negative and
        // pass for control characters below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

namespace {

struct Line {
    int row;
    index::FormHeadword word;
    std::vector<std::string> cells;
};

// withCells changes only the text form. JSON objects carry a cells array in either case, empty for
// --list.
void print(const std::vector<Line>& lines, bool json, bool withCells, std::ostream& out) {
    if (json) {
        out << '[';
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            out << (i ? ",\n " : "") << "{\"row\":" << l.row
                << ",\"headword\":" << JsonString(ShownHeadword(l.word))
                << ",\"article\":" << l.word.article << ",\"type\":" << l.word.type
                << ",\"cells\":[";
            for (std::size_t k = 0; k < l.cells.size(); ++k)
                out << (k ? "," : "") << JsonString(l.cells[k]);
            out << "]}";
        }
        out << "]\n";
        return;
    }
    for (const Line& l : lines) {
        if (withCells) {
            out << ShownHeadword(l.word) << " \xE2\x80\x94 ";  // " — "
            for (std::size_t k = 0; k < l.cells.size(); ++k) out << (k ? "; " : "") << l.cells[k];
        } else {
            out << l.row << '\t' << ShownHeadword(l.word);
        }
        out << '\n';
    }
}

// A bar on the terminal while the index is built; nothing elsewhere.
class ProgressBar {
public:
    // A descriptor that is no terminal is replaced by -1, which turns show() and the destructor
    // into no-ops.
    explicit ProgressBar(int fd) : m_fd(isatty(fd) ? fd : -1) {}
    void show(int percent) {
        if (m_fd < 0) return;
        constexpr int kWidth = 30;
        // percent must lie within 0 to 100, or one of the two counts below goes negative before
        // its cast to an unsigned size. 50 gives 15 marks; 99 gives 29, so the bar is full only at
        // 100.
        const int filled = percent * kWidth / 100;
        std::string line =
            "\r\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xB0\xD0\xB6\xD1\x87\xD0\xB8\xD0\xBA "
            "\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC [";  // "Покажчик форм ["
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(kWidth - filled), ' ');
        line += "] " + std::to_string(percent) + " %";
        put(line);
    }
    ~ProgressBar() {
        // Erases the bar's line, also when the build ends in an exception.
        if (m_fd >= 0) put("\r\x1B[K");
    }

private:
    void put(const std::string& s) {
        // The result is dropped on purpose: a failed write to the terminal must not stop the
        // build.
        [[maybe_unused]] ssize_t n = ::write(m_fd, s.data(), s.size());
    }
    int m_fd;
};

}  // namespace

const std::string_view kFormUsage =
    "       kelmar-lookup [--program-dir DIR] [--cd DIR] (--form WORD | --list PATTERN)\n"
    "                     [--limit N] [--json] [--out FILE]\n"
    "  --form  the headwords whose paradigm holds WORD, with the cells\n"
    "  --list  the headwords matching PATTERN (* and ?; stress and case do not count)\n"
    "  --limit at most N lines, N at least 1 (no limit without it)\n";

std::string HeadwordKey(std::string_view utf8) {
    // Stress marks go before the text becomes Windows-1251, where U+0301
    // would turn into a '?' (which, in a pattern, matches any letter).
    std::string plain(utf8);
    for (std::size_t at; (at = plain.find(kCombiningAcute)) != std::string::npos;)
        plain.erase(at, kCombiningAcute.size());
    // The conversion comes first because lowered() folds single bytes. It also drops double
    // quotes, so a quote typed in a pattern has no effect.
    return lowered(text::TypedToWindows1251Utf8(plain));
}

HeadwordPattern::HeadwordPattern(std::string_view utf8) : m_pattern(HeadwordKey(utf8)) {
    // A run of stars matches what one star does; left as it is, each star of
    // it would be retried at every letter of every headword.
    m_pattern.erase(std::unique(m_pattern.begin(), m_pattern.end(),
                                [](char a, char b) { return a == '*' && b == '*'; }),
                    m_pattern.end());
}

bool HeadwordPattern::matches(std::string_view headword) const {
    // The stored headword gets the same treatment as the pattern, so "РУК*" matches ру"ка.
    return globMatch(m_pattern, lowered(std::string(headword)));
}

std::optional<long> ParseLimit(const std::string& value) {
    long n = 0;
    // end shows how far the number reached: "12x" stops before the x and is refused, as are a
    // number too large for long and "-3", which parses but is below 1.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // At least one line: a limit of 0 would print nothing and call a form
    // that exists missing.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 1)
        return std::nullopt;
    return n;
}

std::optional<std::string> CheckFormOptions(const FormOptions& o) {
    if (o.form && o.list) return "give either --form or --list";
    // A limit of -1 means that none was given; ParseLimit cannot return it, so 0 or more shows
    // that the option was used.
    if (!o.active() && (o.json || o.limit >= 0))
        return "--json and --limit go with --form or --list";
    return std::nullopt;
}

void OpenFormIndex(index::FormIndex& forms, const index::IndexFiles& files,
                   const std::string& databasePath, const std::string& programDir, int errFd) {
    const index::FormIndexSource source = index::DescribeFormIndexSource(databasePath, programDir);
    const std::string path = index::FormIndexCachePath(source.databasePath);
    if (path.empty()) throw FileError({}, "no cache folder: set HOME or XDG_CACHE_HOME");
    if (forms.Open(path, source) == index::FormIndex::OpenResult::Ok) return;
    {
        // The inner scope ends the bar before the second Open, so an error message from there does
        // not land behind it.
        ProgressBar bar(errFd);
        index::BuildFormIndex(source, files.rowCount(), path, [&](int p) { bar.show(p); });
    }
    if (forms.Open(path, source) != index::FormIndex::OpenResult::Ok)
        throw FileError(path, "the form index just built cannot be read");
}

int RunFormCommand(const FormOptions& o, const index::FormIndex& forms, std::ostream& out) {
    std::vector<Line> lines;
    // The limit counts headwords, not cells; with -1 this is false throughout.
    const auto full = [&] { return o.limit >= 0 && static_cast<long>(lines.size()) >= o.limit; };
    if (o.form) {
        const std::string code = render::SearchCode(text::TypedToWindows1251Utf8(*o.form));
        // One line per headword, its cells in table order.
        std::map<int, std::vector<int>> cellsOfRow;
        // The map groups the hits and sorts them by row: hits (5, 2), (3, 1), (5, 7) as row and
        // cell become row 3 with cell 1, then row 5 with cells 2 and 7.
        for (const index::FormHit& hit : forms.Find(code)) cellsOfRow[hit.row].push_back(hit.cell);
        for (const auto& [row, cells] : cellsOfRow) {
            if (full()) break;
            Line line{row, *forms.Headword(row), {}};
            for (const int cell : cells)
                line.cells.push_back(index::FormCellName(line.word.type, cell, line.word.feminine));
            lines.push_back(std::move(line));
        }
    } else {
        // With form unset, list must hold a pattern, for it is read unchecked.
        const HeadwordPattern pattern(*o.list);
        for (int row = 0; row < forms.rowCount() && !full(); ++row) {
            std::optional<index::FormHeadword> word = forms.Headword(row);
            if (word && pattern.matches(word->text)) lines.push_back({row, std::move(*word), {}});
        }
    }
    print(lines, o.json, o.form.has_value(), out);
    // Only --form reports an empty result as 1; a --list that matches nothing returns 0.
    return o.form && lines.empty() ? 1 : 0;
}

}  // namespace kelmar::lookup
