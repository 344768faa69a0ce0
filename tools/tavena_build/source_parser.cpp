/*
 * Splits source text into headword and article blocks. forEachLine hands numbered lines to a
 * callback, and each parser keeps a pointer, current, to the block it opened last in out; later
 * lines go into that block until the next word: or article: line. A mistake is reported with its
 * line number, and reading goes on with the next line.
 */
#include "tools/tavena_build/source_parser.h"

#include <functional>
#include <string>

namespace kelmar::builder {

std::string FormatDiagnostic(const Diagnostic& d) {
    std::string s = d.file;
    if (d.line > 0) s += ":" + std::to_string(d.line);
    return s + ": " + d.message;
}

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Calls fn(lineNumber, line) for every line, without its CR LF / LF; a
// leading byte order mark is dropped.
void forEachLine(std::string_view text, const std::function<void(int, std::string_view)>& fn) {
    // Left in place, the mark would stop splitField from seeing a key on the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        // The last line counts even without a line feed: find then gives npos and substr takes the
        // rest. A line feed at the very end adds no empty line, so «a», LF, «b», LF gives two
        // lines.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank and comment lines are counted too, so the numbers match the source.
        fn(++number, line);
    }
}

bool isComment(std::string_view trimmed) { return !trimmed.empty() && trimmed.front() == '#'; }

// "key: value" with a key of Latin lower-case letters, digits and hyphens.
bool splitField(std::string_view line, std::string_view& key, std::string_view& value) {
    if (line.empty() || line.front() < 'a' || line.front() > 'z') return false;
    std::size_t i = 0;
    while (i < line.size() && ((line[i] >= 'a' && line[i] <= 'z') ||
                               (line[i] >= '0' && line[i] <= '9') || line[i] == '-'))
        ++i;
    // The colon must follow the key at once. «type: 3» is a field, while «f1 = x» stops at the
    // space and is left for the form test, with key and value untouched.
    if (i == line.size() || line[i] != ':') return false;
    key = line.substr(0, i);
    value = trim(line.substr(i + 1));
    return true;
}

std::vector<Located> splitNames(std::string_view value, int line) {
    std::vector<Located> names;
    // Gives at least one entry: an empty value gives one empty name, and «a,,b» gives «a», «»,
    // «b».
    while (true) {
        const std::size_t comma = value.find(',');
        names.push_back({std::string(trim(value.substr(0, comma))), line});
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace

namespace {
// A new block (a headword or an article) that begins at line n of file.
template <typename Block>
Block* beginBlock(std::vector<Block>& out, const std::string& file, int n) {
    // emplace_back may move the blocks already in the vector, so a pointer from an earlier call
    // may no longer be valid; callers replace theirs with this result.
    Block& block = out.emplace_back();
    block.file = file;
    block.line = n;
    return &block;
}
}  // namespace

void ParseWords(const std::string& file, std::string_view text, std::vector<SourceHeadword>& out,
                Diagnostics& diags) {
    SourceHeadword* current = nullptr;
    forEachLine(text, [&](int n, std::string_view raw) {
        const std::string_view line = trim(raw);
        if (line.empty() || isComment(line)) return;
        std::string_view key, value;
        // Fields are tried before forms, so the «=» in «phrase: a => b» is not taken for the sign
        // of a form.
        if (splitField(line, key, value)) {
            if (key == "word") {
                if (value.empty()) {
                    diags.add(file, n, "empty headword");
                    // Without this the fields that follow would land in the previous headword; now
                    // they are reported as outside a block.
                    current = nullptr;
                    return;
                }
                current = beginBlock(out, file, n);
                current->word = value;
                return;
            }
            if (!current) {
                diags.add(file, n, "field outside a headword block (a block begins with word:)");
                return;
            }
            // Single fields.
            const std::pair<std::string_view, Located SourceHeadword::*> singles[] = {
                {"homonym", &SourceHeadword::homonym},
                {"type", &SourceHeadword::type},
                {"gram", &SourceHeadword::gram},
                {"note", &SourceHeadword::note},
                {"comment", &SourceHeadword::comment},
                {"transcription", &SourceHeadword::transcription},
                {"pl-form", &SourceHeadword::plForm},
                {"f0-form", &SourceHeadword::f0Form},
                {"lt-form", &SourceHeadword::ltForm},
                {"lt-maiden", &SourceHeadword::ltMaiden},
            };
            for (const auto& [name, member] : singles) {
                if (key != name) continue;
                Located& field = current->*member;
                // given() looks at the line, not the text, so an empty «note:» counts as given
                // too. The first value stays.
                if (field.given()) {
                    diags.add(file, n,
                              std::string(key) + ": given twice (first on line " +
                                  std::to_string(field.line) + ")");
                } else {
                    field = {std::string(value), n};
                }
                return;
            }
            if (key == "synonyms" || key == "antonyms") {
                auto& list = key == "synonyms" ? current->synonyms : current->antonyms;
                // splitNames never returns an empty list, so a filled list means that the field
                // was already read.
                if (!list.empty()) {
                    diags.add(file, n,
                              std::string(key) + ": given twice (write all names on one line)");
                    return;
                }
                list = splitNames(value, n);
                for (const auto& name : list)
                    if (name.text.empty())
                        diags.add(file, n, std::string(key) + ": empty article name");
                return;
            }
            if (key == "phrase") {
                // The last arrow divides: «a => b => c» has the unit «a => b» and the article «c».
                // Without an arrow the article is empty, which the test below reports.
                const std::size_t arrow = value.rfind("=>");
                const std::string_view unit =
                    trim(value.substr(0, arrow == std::string_view::npos ? value.size() : arrow));
                const std::string_view article = arrow == std::string_view::npos
                                                     ? std::string_view()
                                                     : trim(value.substr(arrow + 2));
                if (unit.empty() || article.empty()) {
                    diags.add(file, n, "phrase: write «unit text => article name»");
                    return;
                }
                current->phrases.push_back({std::string(unit), std::string(article), n});
                return;
            }
            diags.add(file, n, "unknown field «" + std::string(key) + "»");
            return;
        }
        // The first «=» divides, so the form may hold more of them. An empty form is kept; only an
        // empty cell name is refused.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            diags.add(file, n, "neither a field (key: value) nor a form (cell = form)");
            return;
        }
        if (!current) {
            diags.add(file, n, "form outside a headword block (a block begins with word:)");
            return;
        }
        const std::string_view cell = trim(line.substr(0, eq));
        if (cell.empty()) {
            diags.add(file, n, "form without a cell name");
            return;
        }
        current->forms.push_back({std::string(cell), std::string(trim(line.substr(eq + 1))), n});
    });
}

void ParseArticles(const std::string& file, std::string_view text, ArticleKind kind,
                   std::vector<SourceArticle>& out, Diagnostics& diags) {
    SourceArticle* current = nullptr;
    // Set by an accepted article: line and cleared by the next line of that article that is
    // neither blank nor a comment; only that line can give the table.
    bool expectTable = false;
    forEachLine(text, [&](int n, std::string_view raw) {
        const std::string_view line = trim(raw);
        if (isComment(line)) return;
        std::string_view key, value;
        const bool field = splitField(line, key, value);
        if (field && key == "article") {
            // splitNames cuts synonym and antonym lists at commas, so a name with a comma could
            // not be linked from them.
            if (value.empty() || value.find(',') != std::string_view::npos) {
                diags.add(file, n, "article: a name is needed, without commas");
                current = nullptr;
                return;
            }
            current = beginBlock(out, file, n);
            current->name = value;
            expectTable = true;
            return;
        }
        if (line.empty()) {
            // Blank lines before the first body line are dropped and later ones kept;
            // LinkDictionary cuts those at the end.
            if (current && !current->body.empty()) current->body.push_back({std::string(), n});
            return;
        }
        if (!current) {
            diags.add(file, n, "text before the first article: line");
            return;
        }
        if (expectTable) {
            // Cleared before the test, so a later «table:» line is body text. A first line that is
            // no table: line falls through to the body as well.
            expectTable = false;
            if (field && key == "table") {
                if (kind != ArticleKind::Phraseology)
                    diags.add(file, n, "table: belongs only to phraseology articles");
                else
                    current->table = {std::string(value), n};
                return;
            }
        }
        // The untrimmed line is stored, so its indentation stays.
        current->body.push_back({std::string(raw), n});
    });
}

}  // namespace kelmar::builder
