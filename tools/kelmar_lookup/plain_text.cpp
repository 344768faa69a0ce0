/*
 * Turns a page of HTML into plain text for a terminal, and folds a text into a single escaped
 * line. PageToText first repairs the bytes to UTF-8, then walks them once and reports text,
 * tables, blocks and rules to a TextBuilder, which holds the state: the current line, the open
 * cell, the rows of the table and the finished lines. Text goes to the open cell if there is one,
 * otherwise to the line. A table is laid out only when its outermost end arrives, because column
 * widths depend on all its cells. finish has to be the last call, since it flushes what is
 * pending.
 */
#include "tools/kelmar_lookup/plain_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "core/cp1251.h"
#include "render/paradigm_layouts.h"

namespace kelmar::lookup {
namespace {

using render::LayoutCell;
using render::LayoutRow;

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    // The high bits of the first byte give the length: 0xD0 shifted right by 5 is 6, so two bytes.
    // A continuation byte (0x80 to 0xBF) in this place matches no case and gives 0.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // 0xC0 and 0xC1 could only begin a two-byte spelling of a character that fits in one byte,
    // which UTF-8 forbids.
    if (n == 2 && b < 0xC2) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

// Makes the page valid UTF-8: stray bytes are taken as Windows-1251.
std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Decided afresh at each position, so both encodings may stand in one page. In E0 20 the
        // first byte asks for two continuation bytes and gets none, so E0 alone is converted, to
        // U+0430, and the blank is read next as itself.
        if (const std::size_t n = utf8Length(s, i)) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            cp1251::AppendUtf8(out, cp1251::ToUnicode(static_cast<unsigned char>(s[i])));
            ++i;
        }
    }
    return out;
}

// Characters a terminal advances over: combining marks take no column.
std::size_t displayWidth(std::string_view s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // A character is counted once, at its first byte. A Cyrillic "а" with the stress mark
        // U+0301 is D0 B0 CC 81: D0 counts, B0 and 81 are continuation bytes, CC opens a combining
        // mark, so the width is 1. Counting bytes would misalign the table columns.
        if ((b & 0xC0) == 0x80) continue;
        if (b == 0xCC ||
            (b == 0xCD && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xB0))
            continue;  // U+0300..U+036F
        ++width;
    }
    return width;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because tolower is undefined for negative values other than EOF, and
    // bytes above 0x7F are negative where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Browsers' bounds on a cell's spans.
constexpr int kMaxColSpan = 1000;
constexpr int kMaxRowSpan = 65534;

// The attribute's number, 1 when missing or 0, at most limit.
int attributeNumber(std::string_view attributes, std::string_view name, int limit) {
    // Only the attributes are lowered, so name has to be given in lower case.
    const std::string a = lower(attributes);
    std::size_t p = a.find(name);
    if (p == std::string::npos) return 1;
    p += name.size();
    while (p < a.size() && (a[p] == ' ' || a[p] == '=' || a[p] == '"' || a[p] == '\'')) ++p;
    // Clamped after each digit, so the product cannot overflow however long the number is: "20000"
    // with a limit of 1000 goes 2, 20, 200, 1000, 1000. The result is at least 1, on which
    // renderTable depends: it advances by the column span and would stand still at 0.
    int n = 0;
    while (p < a.size() && std::isdigit(static_cast<unsigned char>(a[p])))
        n = std::min(limit, n * 10 + (a[p++] - '0'));
    return n > 0 ? n : 1;
}

// Decodes one entity at s[i] == '&'; returns the characters consumed (0: none).
std::size_t decodeEntity(std::string_view s, std::size_t i, std::string& out) {
    // Without a semicolon close by, the ampersand is ordinary text. PageToText then prints it as
    // it stands, as in "A & B".
    const std::size_t end = s.find(';', i);
    if (end == std::string_view::npos || end - i > 10) return 0;
    const std::string_view name = s.substr(i + 1, end - i - 1);
    static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const auto& [n, c] : kNamed)
        if (name == n) {
            cp1251::AppendUtf8(out, c);
            return end - i + 1;
        }
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        std::uint32_t v = 0;
        for (char c : name.substr(hex ? 2 : 1)) {
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                              : -1;
            // Tested before the multiplication, which keeps v within 32 bits. "&#x430;" goes 4,
            // 0x43, 0x430 and returns 7, the ampersand and semicolon included.
            if (d < 0 || v > 0x10FFFF) return 0;
            v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        if (v == 0 || v > 0x10FFFF) return 0;
        cp1251::AppendUtf8(out, static_cast<char32_t>(v));
        return end - i + 1;
    }
    return 0;
}

class TextBuilder {
public:
    void text(std::string_view t) {
        for (char c : t) {
            const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            std::string& target = m_cell ? m_cellText : m_line;
            if (space) {
                // Looks at the end of the target and not at the piece given, so blanks also
                // collapse across calls, for instance around an inline tag. Blanks at the start
                // are dropped.
                if (!target.empty() && target.back() != ' ') target += ' ';
            } else {
                target += c;
            }
        }
    }
    void endLine() {
        // A cell has to stay on one line to fit the grid, so a break inside it becomes a blank.
        if (m_cell) {
            text(" ");
            return;
        }
        push(m_line);
        m_line.clear();
    }
    void rule() {
        endLine();
        push("--------------------");
    }
    void tableStart() {
        endLine();
        // Only the outermost table starts a fresh set of rows; rowStart and cellStart ignore tags
        // at a deeper level.
        if (m_tableDepth++ == 0) m_rows.clear();
    }
    void rowStart() {
        if (m_tableDepth == 1) m_rows.emplace_back();
    }
    void cellStart(int colSpan, int rowSpan) {
        if (m_tableDepth != 1) return;
        // Closes a cell whose end tag was left out. The row added below, for a cell without one,
        // keeps m_rows from being empty when cellEnd calls back().
        cellEnd();
        if (m_rows.empty()) m_rows.emplace_back();
        m_cell = true;
        m_colSpan = colSpan;
        m_rowSpan = rowSpan;
    }
    void cellEnd() {
        if (!m_cell) return;
        LayoutCell cell;
        cell.text = trim(m_cellText);
        cell.colSpan = m_colSpan;
        cell.rowSpan = m_rowSpan;
        m_rows.back().push_back(std::move(cell));
        m_cellText.clear();
        m_cell = false;
    }
    void tableEnd() {
        if (m_tableDepth == 0) return;
        if (--m_tableDepth > 0) return;
        // Takes in a last cell left without an end tag before the widths are computed.
        cellEnd();
        renderTable();
    }
    // A block (a unit's article) is indented under its heading.
    void divStart() {
        // Flushed before the depth changes, here and in divEnd, so the pending line gets the
        // indent of the block it belongs to.
        endLine();
        ++m_divDepth;
    }
    void divEnd() {
        endLine();
        if (m_divDepth > 0) --m_divDepth;
    }
    std::string finish() {
        // A page that breaks off inside a table still shows the rows gathered so far; outside a
        // table this call does nothing.
        tableEnd();
        endLine();
        while (!m_lines.empty() && m_lines.back().empty()) m_lines.pop_back();
        std::string out;
        for (const auto& l : m_lines) out += l + "\n";
        return out;
    }

private:
    static std::string rightTrim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        std::size_t b = 0;
        while (b < s.size() && s[b] == ' ') ++b;
        return s.substr(b);
    }
    // Table lines keep their leading blanks: they stand for cells spanned from above.
    void push(const std::string& raw, bool keepIndent = false) {
        std::string l = keepIndent ? rightTrim(raw) : trim(raw);
        // The indent is the same however deeply the blocks are nested.
        if (!l.empty() && m_divDepth > 0) l = "    " + l;
        // Keeps at most one blank line in a row and none at the start: "a<br><br>b" has one
        // between its lines, and a third break adds nothing.
        if (l.empty() && (m_lines.empty() || m_lines.back().empty())) return;
        m_lines.push_back(std::move(l));
    }
    void renderTable() {
        // A span past the table's last row ends there, as in a browser: the
        // grid holds the rows the table has, not the ones its spans name.
        const int rowCount = static_cast<int>(m_rows.size());
        for (int r = 0; r < rowCount; ++r)
            for (LayoutCell& cell : m_rows[static_cast<std::size_t>(r)])
                cell.rowSpan = std::min(cell.rowSpan, rowCount - r);
        // Spans that make the grid far larger than any page's table: the
        // cells line by line, unaligned, rather than a grid of that size.
        std::uint64_t area = 0;
        for (const LayoutRow& row : m_rows)
            for (const LayoutCell& cell : row)
                area += std::uint64_t(cell.colSpan) * std::uint64_t(cell.rowSpan);
        if (area > kMaxGrid) return renderUnaligned();
        const auto cells = render::PlaceCells(m_rows);
        int rows = 0, cols = 0;
        for (const auto& c : cells) {
            rows = std::max(rows, c.row + c.rowSpan);
            cols = std::max(cols, c.column + c.colSpan);
        }
        // Gaps can make the grid larger than the sum of its cells, so the first test is not
        // enough. One cell spanning 1000 columns above 1999 rows of a single cell has an area of
        // 2999 but a grid of 2,000,000. m_rows is cleared only afterwards because renderUnaligned
        // still reads it.
        if (std::uint64_t(rows) * std::uint64_t(cols) > kMaxGrid) return renderUnaligned();
        m_rows.clear();
        constexpr std::size_t kGap = 2;
        std::vector<std::size_t> width(static_cast<std::size_t>(cols), 0);
        for (const auto& c : cells)
            if (c.colSpan == 1) width[c.column] = std::max(width[c.column], displayWidth(c.text));
        const auto spanWidth = [&](int from, int span) {
            std::size_t w = kGap * static_cast<std::size_t>(span - 1);
            for (int k = from; k < from + span; ++k) w += width[k];
            return w;
        };
        // Comes after the single cells, so a wide cell adds only what is missing, to its last
        // column. Over widths 3 and 4 it has 3 + 4 + 2 = 9; a text of 12 widens the second column
        // to 7. Widths only grow, so spans already served still fit.
        for (const auto& c : cells)
            if (c.colSpan > 1) {
                const std::size_t need = displayWidth(c.text),
                                  have = spanWidth(c.column, c.colSpan);
                if (need > have) width[c.column + c.colSpan - 1] += need - have;
            }
        // Which cell starts at each grid position.
        std::vector<int> start(static_cast<std::size_t>(rows * cols), -1);
        for (std::size_t i = 0; i < cells.size(); ++i)
            start[static_cast<std::size_t>(cells[i].row * cols + cells[i].column)] =
                static_cast<int>(i);
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < cols;) {
                // -1 marks a position where no cell starts, such as one covered from the row
                // above; it is filled with blanks one column at a time, so the cells after it keep
                // their place. Columns under a wide cell are passed over by its span.
                const int i = start[static_cast<std::size_t>(r * cols + c)];
                const int span = i >= 0 ? cells[i].colSpan : 1;
                std::string text = i >= 0 ? cells[i].text : std::string();
                const std::size_t w = spanWidth(c, span);
                // Padded by display width, not bytes. The min keeps the unsigned subtraction from
                // wrapping round.
                text += std::string(w - std::min(w, displayWidth(text)), ' ');
                line += text;
                c += span;
                if (c < cols) line += std::string(kGap, ' ');
            }
            push(line, true);
        }
        push("");
    }

    void renderUnaligned() {
        for (const LayoutRow& row : m_rows) {
            std::string line;
            for (const LayoutCell& cell : row) line += (line.empty() ? "" : "  ") + cell.text;
            push(line);
        }
        m_rows.clear();
        push("");
    }

    // Grid positions a table may have (a thousand rows of a thousand columns).
    static constexpr std::uint64_t kMaxGrid = 1'000'000;
    std::vector<std::string> m_lines;
    std::string m_line;
    int m_tableDepth = 0;
    int m_divDepth = 0;
    std::vector<LayoutRow> m_rows;
    bool m_cell = false;
    std::string m_cellText;
    int m_colSpan = 1, m_rowSpan = 1;
};

bool isBlock(std::string_view tag) {
    static constexpr std::string_view kBlocks[] = {"p",  "div", "br", "h1", "h2", "h3",  "h4",
                                                   "h5", "h6",  "li", "ul", "ol", "body"};
    return std::find(std::begin(kBlocks), std::end(kBlocks), tag) != std::end(kBlocks);
}

}  // namespace

std::string PageToText(std::string_view page) {
    const std::string html = validUtf8(page);
    const std::string_view s = html;
    // For finding end tags whatever their case; lowering keeps every offset.
    const std::string folded = lower(s);
    TextBuilder out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", i + 4);
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        if (s[i] == '&') {
            // The decoded character goes straight to the builder and is not scanned again, so
            // "&lt;b&gt;" starts no tag and "&amp;lt;" comes out as "&lt;".
            std::string decoded;
            if (const std::size_t n = decodeEntity(s, i, decoded)) {
                out.text(decoded);
                i += n;
                continue;
            }
        }
        if (s[i] != '<') {
            // Starts one past i because s[i] may be an ampersand that did not decode; it goes out
            // with the text after it, and the loop always moves on.
            const std::size_t next = s.find_first_of("<&", i + 1);
            out.text(
                s.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i));
            i = next == std::string_view::npos ? s.size() : next;
            continue;
        }
        const std::size_t close = s.find('>', i);
        // A "<" that is never closed ends the reading; the rest of the page is dropped.
        if (close == std::string_view::npos) break;
        std::string_view tag = s.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool ending = !tag.empty() && tag[0] == '/';
        if (ending) tag.remove_prefix(1);
        // The slash counts as an end of the name, so "br/" is read as "br".
        const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
        const std::string name = lower(tag.substr(0, nameEnd));
        const std::string_view attributes =
            nameEnd == std::string_view::npos ? std::string_view() : tag.substr(nameEnd);
        if (!ending && (name == "script" || name == "style" || name == "title" || name == "head")) {
            // Skip the element's content; a page without its end tag loses the rest.
            const std::size_t end = folded.find("</" + name, i);
            i = end == std::string::npos ? s.size() : s.find('>', end);
            i = i == std::string_view::npos ? s.size() : i + 1;
            continue;
        }
        if (name == "table") {
            ending ? out.tableEnd() : out.tableStart();
        } else if (name == "tr") {
            if (!ending) out.rowStart();
        } else if (name == "td" || name == "th") {
            ending ? out.cellEnd()
                   : out.cellStart(attributeNumber(attributes, "colspan", kMaxColSpan),
                                   attributeNumber(attributes, "rowspan", kMaxRowSpan));
        } else if (name == "div") {
            ending ? out.divEnd() : out.divStart();
        } else if (name == "hr") {
            out.rule();
        } else if (isBlock(name)) {
            // Start and end tags both come here, so "<p>a</p><p>b</p>" gets a blank line between a
            // and b: the first end tag pushes a, the next start tag an empty line.
            out.endLine();
        }
    }
    return out.finish();
}

std::string OneLineField(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // Backslashes are doubled so that a backslash followed by n in the text cannot be mistaken
        // for an escaped line break. Carriage returns are dropped, so "\r\n" and "\n" give the
        // same field.
        switch (c) {
            case '\r': break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace kelmar::lookup
