// The dictionary source as written (UTF-8), before any checking beyond syntax.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kelmar::builder {

// One complaint about the source, reported as "file:line: message".
struct Diagnostic {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string message;
};
std::string FormatDiagnostic(const Diagnostic& d);

class Diagnostics {
public:
    void add(std::string file, int line, std::string message) {
        m_items.push_back({std::move(file), line, std::move(message)});
    }
    bool empty() const { return m_items.empty(); }
    const std::vector<Diagnostic>& items() const { return m_items; }

private:
    std::vector<Diagnostic> m_items;
};

// A value with the line it was written on; line 0 means "not given".
struct Located {
    std::string text;
    int line = 0;
    bool given() const { return line != 0; }
};

struct SourceForm {
    std::string cell;
    std::string form;
    int line = 0;
};

struct SourcePhrase {
    std::string unit;     // text of the phraseological unit
    std::string article;  // name of its article in articles/phraseology
    int line = 0;
};

struct SourceHeadword {
    std::string file;
    int line = 0;  // of the word: line
    std::string word;
    Located homonym, type, gram, note, comment, transcription;
    Located plForm, f0Form, ltForm, ltMaiden;
    std::vector<SourcePhrase> phrases;
    std::vector<Located> synonyms, antonyms;  // article names
    std::vector<SourceForm> forms;
};

enum class ArticleKind { Phraseology, Synonyms, Antonyms };
inline constexpr int kArticleKindCount = 3;

struct SourceArticle {
    std::string file;
    int line = 0;  // of the article: line
    std::string name;
    Located table;              // phraseology only
    std::vector<Located> body;  // HTML lines as written
};

struct SourcePage {
    std::string file;
    std::string text;
};

struct Source {
    std::vector<SourceHeadword> words;
    std::array<std::vector<SourceArticle>, kArticleKindCount> articles;
    SourcePage startPage;    // k.htm
    SourcePage udorvikPage;  // UDorvik.html
    SourcePage infoPage;     // info.htm
    // Every file and folder read, for the build's dependency file.
    std::vector<std::string> inputs;
};

}  // namespace kelmar::builder
