// The compiled dictionary: checked, stored texts in Windows-1251, rows in
// list order with their article numbers, articles with their keys. The index
// and database writers read nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tavena_build/source.h"

namespace kelmar::builder {

inline constexpr int kArticleTables = 33;  // FArticle1 .. FArticle33

struct UnitLink {
    std::string text;     // stored unit text (TCrossfras.Fras)
    std::string article;  // article name
    int line = 0;
    int table = 0;  // Litera, after linking
    int id = 0;     // Article, after linking
};

struct NameLink {
    std::string name;
    int line = 0;
    int id = 0;  // article key, after linking
};

struct Row {
    std::string file;
    int line = 0;
    std::string headword;  // stored, with stress quotes
    int homonym = 0;
    int type = 0;
    std::string comment, gram, note;  // stored
    std::string transcription;        // UTF-8 bytes as written
    // Field2 .. Field(N-1) of the paradigm table (index 0 is Field2); empty
    // for an indeclinable word.
    std::vector<std::string> columns;
    std::vector<UnitLink> units;
    std::vector<NameLink> synonyms, antonyms;

    // Set by linking.
    std::string digit;
    std::int32_t article = 0;
};

struct Article {
    std::string file;
    int line = 0;
    std::string name;
    int table = 0;  // phraseology: the n of FArticle n
    std::vector<Located> body;
    // Set by linking.
    std::string html;  // UTF-8 bytes with the cross-reference marks
    int id = 0;        // key in its table
    bool used = false;
};

struct Dictionary {
    std::vector<Row> rows;  // list order after linking; ID = index + 1
    std::array<std::vector<Article>, kArticleKindCount> articles;
    SourcePage startPage, udorvikPage, infoPage;  // text resolved by linking
};

// Column count N of the paradigm table of type code 1..15 (ID, Field1 ..
// Field(N-1)); 0 for any other code.
int ParadigmColumnCount(int typeCode);
// The table name of type code 1..15, nullptr otherwise.
const char* ParadigmTableName(int typeCode);

}  // namespace kelmar::builder
