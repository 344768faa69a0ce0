// Readable plain text of a generated page, for a terminal.
#pragma once

#include <string>
#include <string_view>

namespace kelmar::lookup {

// Turns page HTML into UTF-8 lines: scripts, style sheets and comments (the
// cross-reference marks among them) are dropped, block elements end lines,
// entities are decoded, tables become aligned columns placed as a browser
// places their spanning cells. Bytes that are not UTF-8 (the phonetic font's
// codes) are read as Windows-1251.
std::string PageToText(std::string_view html);

// text as one field of a tab-separated line, in the escapes the dictionary
// converters read: a line break as \n, a tab as \t, a backslash as \\;
// carriage returns are dropped.
std::string OneLineField(std::string_view text);

}  // namespace kelmar::lookup
