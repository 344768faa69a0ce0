// kelmar-lookup's commands over the form index: --form WORD (the headwords
// whose paradigm holds WORD, with the cells), --list PATTERN (headwords
// matching * and ?, stress- and case-blind), --limit N, --json.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kelmar::index {
class FormIndex;
struct FormHeadword;
class IndexFiles;
}  // namespace kelmar::index

namespace kelmar::lookup {

struct FormOptions {
    std::optional<std::string> form;  // UTF-8, as typed
    std::optional<std::string> list;  // UTF-8 pattern
    long limit = -1;                  // no limit
    bool json = false;
    bool active() const { return form || list; }
};

// The usage lines of these options.
extern const std::string_view kFormUsage;

// The value of --limit; nothing when it is not a count of at least 1.
std::optional<long> ParseLimit(const std::string& value);

// What is wrong with the combination, if anything.
std::optional<std::string> CheckFormOptions(const FormOptions& options);

// Opens the form index of the data set from the user's cache folder, building
// it first when it is missing, stale or damaged (a progress bar on err when
// err is a terminal). The data source must be registered. Throws
// kelmar::FileError and kelmar::DatabaseError.
void OpenFormIndex(index::FormIndex& forms, const index::IndexFiles& files,
                   const std::string& databasePath, const std::string& programDir, int errFd);

// The headword as the page shows it: UTF-8 with combining stress, and the
// homonym number after a space.
std::string ShownHeadword(const index::FormHeadword& word);
// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

// Runs --form or --list over an open form index, writing to out. Returns the
// exit code: 0, or 1 when --form finds no headword.
int RunFormCommand(const FormOptions& options, const index::FormIndex& forms, std::ostream& out);

// Typed text (UTF-8) as the headword lists compare it: Windows-1251, lower
// case, no stress marks.
std::string HeadwordKey(std::string_view utf8);

// A --list pattern (UTF-8, with * for any run of characters and ? for one),
// matched against Windows-1251 headwords ignoring stress and case.
class HeadwordPattern {
public:
    explicit HeadwordPattern(std::string_view utf8);
    bool matches(std::string_view headword) const;

private:
    std::string m_pattern;  // lower-case Windows-1251, no stress marks
};

}  // namespace kelmar::lookup
