// The sample dictionary as the build ships it: tavena-build compiles
// data/sample without a word on stderr, every headword and form is spelled as
// the Ukrainian hunspell dictionary spells it (or stands, with its reason, in
// data/sample/hunspell-exceptions.txt), and the content reaches every
// paradigm type, letter, dictionary and cross-reference the program shows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp1251.h"
#include "index/index_files.h"
#include "index/index_format.h"
#include "render/paradigm_layouts.h"

namespace fs = std::filesystem;

namespace {

// Built from the source directory the build passes in, so the tests do not depend on the working
// directory.
const fs::path kSampleDir = fs::path(ORVELIA_SOURCE_DIR) / "data" / "sample";

// Reads in binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string and no failure.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes one shell word of any path. Inside single quotes the shell treats no character specially
// except the quote itself, so a quote closes the string, is added escaped, and opens it again: a'b
// becomes 'a'\''b'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Well-formed UTF-8, no byte order mark.
bool isUtf8(const std::string& s) {
    // A leading byte order mark is valid UTF-8 as such, so it has to be refused separately, before
    // the loop.
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) return false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence: 0xD1 >> 5 is 6, so two bytes. A
        // continuation byte in this place, or a byte from 0xF8 up, gives 0 and is refused.
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        // The length test comes before the inner loop, which would otherwise read past the end of
        // a text cut in the middle of a character.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        // Steps over the whole sequence, so the next byte looked at must be a lead byte again.
        i += n;
    }
    return true;
}

using Rows = std::vector<std::vector<std::string>>;

// Read-only view of the built tavena.mdb.
class Database {
public:
    // Opening read-only does not create a missing file, so a database the build did not write is
    // reported here and is not replaced by an empty one.
    explicit Database(const fs::path& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~Database() { sqlite3_close(m_db); }
    // The destructor closes the handle, so a copy would close the same handle twice.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // All rows; text and blob columns as their bytes, NULL as empty.
    Rows rows(const std::string& sql, std::vector<std::string>* names = nullptr) const {
        Rows out;
        sqlite3_stmt* st = nullptr;
        // A statement that does not compile is recorded as a test failure with SQLite's message,
        // and the caller goes on with no rows.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql;
            return out;
        }
        // The names are taken before the first step, so a table without rows still reports its
        // columns.
        if (names) {
            names->clear();
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                names->push_back(sqlite3_column_name(st, c));
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The blob is asked for before its length, because the first call may convert the
                // value and so change the length. Integers come back as their decimal text, which
                // is why callers can compare article numbers as strings. A zero-length value gives
                // a null pointer and becomes an empty string.
                const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                row.emplace_back(
                    p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c)))
                      : std::string());
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Returns the first column of the first row as a number. A failed query gives -1, so it cannot
    // pass either for "no such rows" or for a minimum.
    int count(const std::string& sql) const {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? -1 : std::atoi(r[0][0].c_str());
    }

private:
    sqlite3* m_db = nullptr;
};

// Builds the sample into a folder of its own per test, so tests run in parallel.
class SampleDictionaryTest : public ::testing::Test {
protected:
    // Runs the builder through the shell and opens its database. The fatal assertion on the exit
    // status matters: when it fails, GoogleTest does not run the test body, so db() is not called
    // on an empty m_db.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the test alone, so a test name must stay unique among the
        // tests of this fixture.
        m_dir = fs::path(ORVELIA_TEST_TMP) / "sample" / info->name();
        // Output of an earlier run is removed first; otherwise a file the builder no longer writes
        // would still be found.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // With -v, timeout reports on stderr when it stops the builder after 600 seconds, so that
        // message lands in stderr.txt and is printed by the assertion below.
        const std::string command = "timeout -v 600 " + shellQuote(TAVENA_BUILD_PATH) + " " +
                                    shellQuote(kSampleDir.string()) + " " +
                                    shellQuote((m_dir / "out").string()) + " >" +
                                    shellQuote((m_dir / "stdout.txt").string()) + " 2>" +
                                    shellQuote((m_dir / "stderr.txt").string());
        m_status = std::system(command.c_str());
        ASSERT_EQ(m_status, 0) << readAll(m_dir / "stderr.txt");
        // Opened after the status check, because the file exists only once the build has run
        // through.
        m_db = std::make_unique<Database>(m_dir / "out" / "cd" / "tavena.mdb");
    }

    // Valid once SetUp has succeeded; before that m_db is null.
    const Database& db() const { return *m_db; }
    fs::path programDir() const { return m_dir / "out" / "program"; }
    fs::path cdDir() const { return m_dir / "out" / "cd"; }

    fs::path m_dir;
    int m_status = -1;
    std::unique_ptr<Database> m_db;
};

// Every stored article, synonym, antonym and phraseological, as (where, HTML).
std::vector<std::pair<std::string, std::string>> storedArticles(const Database& db) {
    // The synonym and antonym tables have fixed names, while the phraseology tables are numbered
    // and their set depends on the sample, so those are looked up in the schema. "All" is quoted
    // in the query below because ALL is an SQL keyword.
    std::vector<std::string> tables = {"ASin", "AAnt"};
    for (const auto& r :
         db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'FArticle%'"))
        tables.push_back(r[0]);
    std::vector<std::pair<std::string, std::string>> articles;
    for (const auto& table : tables)
        for (const auto& r : db.rows("SELECT ID, \"All\" FROM " + table))
            articles.emplace_back(table + " " + r[0], r[1]);
    return articles;
}

// SetUp has already required exit status 0, so this test adds silence and the full set of output
// files.
TEST_F(SampleDictionaryTest, BuildsWithoutAWord) {
    // The shell creates both files by redirection before the builder starts, so empty text here
    // means that nothing was printed.
    EXPECT_EQ(readAll(m_dir / "stderr.txt"), "");
    EXPECT_EQ(readAll(m_dir / "stdout.txt"), "");
    // The index files and the help page belong to the program folder, the database and the two
    // other pages to the cd folder.
    for (const char* f : {"rlist.ind", "rlist.orf", "tlist.ind", "tlist.orf", "info.htm"})
        EXPECT_TRUE(fs::is_regular_file(programDir() / f)) << f;
    for (const char* f : {"tavena.mdb", "k.htm", "UDorvik.html"})
        EXPECT_TRUE(fs::is_regular_file(cdDir() / f)) << f;
}

// Words of a stored form: split at blanks and commas, stress marks dropped.
void addWords(const std::string& text, std::set<std::string>& words) {
    // A cell may hold several variants: п'ятьма", п'ятьома" gives the two words п'ятьма and
    // п'ятьома. The apostrophe stays, being part of the spelling. Working byte by byte does no
    // harm to UTF-8, because the separators and the stress mark are ASCII and do not occur inside
    // a longer sequence.
    std::string word;
    // An empty word is dropped, so the comma and the blank after it do not yield an entry between
    // them.
    auto flush = [&] {
        if (!word.empty()) words.insert(word);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n')
            flush();
        else if (c != '"')
            word += c;
    }
    // The last word has no separator behind it and would be lost without this call.
    flush();
}

// Writes the words one to a line and returns those that hunspell -l prints, which are the ones it
// does not know. Both files in dir are overwritten by each call, so the result has to be taken
// before the next one, as it is here by returning a set.
std::set<std::string> unknownToHunspell(const std::set<std::string>& words, const fs::path& dir) {
    const fs::path in = dir / "words.txt";
    const fs::path out = dir / "unknown.txt";
    {
        // The inner block ends the stream's life, which flushes and closes the file before
        // hunspell reads it.
        std::ofstream f(in, std::ios::binary);
        for (const auto& w : words) f << w << '\n';
    }
    const std::string command = "timeout -v 120 hunspell -d uk_UA -i utf-8 -l <" +
                                shellQuote(in.string()) + " >" + shellQuote(out.string()) +
                                " 2>/dev/null";
    // Unknown words do not make hunspell fail, so a status other than 0 means that the tool itself
    // did not run properly.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::set<std::string> unknown;
    std::istringstream s(readAll(out));
    for (std::string line; std::getline(s, line);)
        if (!line.empty()) unknown.insert(line);
    return unknown;
}

// The program alone is not enough: without the uk_UA files it could not judge a word. The caller
// skips its test when one of the three is absent.
bool hunspellAvailable() {
    return std::system("command -v hunspell >/dev/null 2>&1") == 0 &&
           fs::exists("/usr/share/hunspell/uk_UA.dic") &&
           fs::exists("/usr/share/hunspell/uk_UA.aff");
}

// Collects the distinct words of headwords and forms, lets hunspell judge them in one run, and
// compares the answer with the list of exceptions in both directions.
TEST_F(SampleDictionaryTest, HunspellKnowsEveryHeadwordAndFormButTheExceptions) {
    if (!hunspellAvailable()) GTEST_SKIP() << "hunspell with the uk_UA dictionary is not installed";

    // The invocation itself: a known word passes, a misspelt one is caught.
    const auto probe = unknownToHunspell({"рука", "рукка", "м'ясо"}, m_dir);
    // The whole set is compared, so the probe also shows that "м'ясо" with its ASCII apostrophe is
    // read as one known word.
    ASSERT_EQ(probe, std::set<std::string>{"рукка"})
        << "hunspell does not read UTF-8 input as expected";

    std::set<std::string> words;
    for (const auto& row : db().rows("SELECT Field2 FROM nom")) addWords(row[0], words);
    for (const auto& type : kelmar::render::ParadigmTypes()) {
        std::vector<std::string> names;
        const auto rows = db().rows(std::string("SELECT * FROM ") + type.table, &names);
        // An empty table would add no words and let its type pass unchecked.
        ASSERT_FALSE(rows.empty()) << type.table;
        // The number behind "Field" selects the columns: Field2 and those from Field4 up hold
        // words, so "Field12" gives 12 and is taken. Field1, the article number, is left out, as
        // are Field3 and ID.
        for (const auto& row : rows)
            for (std::size_t c = 0; c < names.size(); ++c)
                if (names[c] == "Field2" ||
                    (names[c].rfind("Field", 0) == 0 && std::atoi(names[c].c_str() + 5) >= 4))
                    addWords(row[c], words);
    }
    // Guards the comparison below, which would succeed trivially on a nearly empty set.
    ASSERT_GT(words.size(), 1000u);

    std::map<std::string, std::string> exceptions;
    std::istringstream file(readAll(kSampleDir / "hunspell-exceptions.txt"));
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A line has the shape "word # reason". The blanks belong to the separator, so the word
        // ends at hash and the reason begins three bytes later.
        const auto hash = line.find(" # ");
        ASSERT_NE(hash, std::string::npos) << "no reason given: " << line;
        const std::string word = line.substr(0, hash);
        const std::string reason = line.substr(hash + 3);
        EXPECT_FALSE(reason.empty()) << word;
        // emplace reports false in second when the word is already there, so a repeated line fails
        // instead of being ignored.
        EXPECT_TRUE(exceptions.emplace(word, reason).second) << "listed twice: " << word;
    }

    for (const auto& w : unknownToHunspell(words, m_dir))
        EXPECT_TRUE(exceptions.count(w)) << "unknown to hunspell and not excepted: " << w;
    // The reverse check keeps the list from going stale: an exception must go when its word leaves
    // the dictionary.
    for (const auto& [w, reason] : exceptions)
        EXPECT_TRUE(words.count(w)) << "excepted but not in the dictionary: " << w;
}

// Together the two comparisons tie headwords and paradigm rows one to one. If article 20 had two
// rows and article 30 none, the totals would agree but NOT IN would find 30; a surplus row for a
// foreign article would slip past NOT IN but upset the totals.
TEST_F(SampleDictionaryTest, EveryParadigmTypeHasFiveHeadwordsWithTheirTables) {
    for (const auto& type : kelmar::render::ParadigmTypes()) {
        const std::string code = std::to_string(type.typeCode);
        EXPECT_GE(db().count("SELECT COUNT(*) FROM nom WHERE Field5 = " + code), 5) << code;
        // One paradigm row for every headword of the type, none left over.
        EXPECT_EQ(db().count(std::string("SELECT COUNT(*) FROM nom WHERE Field5 = ") + code +
                             " AND Field1 NOT IN (SELECT Field1 FROM " + type.table + ")"),
                  0)
            << type.table;
        EXPECT_EQ(db().count(std::string("SELECT COUNT(*) FROM ") + type.table),
                  db().count("SELECT COUNT(*) FROM nom WHERE Field5 = " + code))
            << type.table;
    }
    // At least 12 of the 22 codes from 31 to 52 must occur; the next query then shows that no
    // headword has a code outside 1 to 15 and 31 to 52.
    EXPECT_GE(db().count("SELECT COUNT(DISTINCT Field5) FROM nom WHERE Field5 BETWEEN 31 AND 52"),
              12);
    EXPECT_EQ(db().count("SELECT COUNT(*) FROM nom WHERE NOT (Field5 BETWEEN 1 AND 15 OR "
                         "Field5 BETWEEN 31 AND 52)"),
              0);
    EXPECT_GE(db().count("SELECT COUNT(*) FROM nom"), 400);
}

TEST_F(SampleDictionaryTest, LabelsAndFootnotesMeetEveryCode) {
    // A null pointer drops the condition from the query, while an empty string asks for rows whose
    // field is stored empty. {9, "", nullptr} therefore wants a type 9 headword without a code,
    // with whatever note.
    struct Case {
        int type;
        const char* gram;  // nullptr: any
        const char* note;  // nullptr: any
    };
    const Case cases[] = {
        {1, "ч", nullptr},      {1, "ж", nullptr},      {1, "с", nullptr},
        {1, "мн", nullptr},     {1, "чж", nullptr},     {1, "сполучен", nullptr},
        {1, "імчпр", nullptr},  {1, "імжпр", nullptr},  {1, "імспр", nullptr},
        {1, "іммнпр", nullptr}, {1, "ж", "pl"},         {1, "с", "pl"},
        {1, "ч", "pl"},         {2, nullptr, "f0"},     {2, nullptr, ""},
        {15, nullptr, "lt"},    {15, nullptr, ""},      {3, "кф", nullptr},
        {3, "вщ_ст", nullptr},  {3, "нвщ_ст", nullptr}, {9, "др", nullptr},
        {9, "", nullptr},
    };
    // Conditions are appended as needed: {1, "ж", "pl"} asks for Field5 = 1 AND Field6 = 'ж' AND
    // Field7 = 'pl'. The values go into the SQL without escaping, so a code with an apostrophe
    // would need sqlText.
    for (const auto& c : cases) {
        std::string sql = "SELECT COUNT(*) FROM nom WHERE Field5 = " + std::to_string(c.type);
        if (c.gram) sql += std::string(" AND Field6 = '") + c.gram + "'";
        if (c.note) sql += std::string(" AND Field7 = '") + c.note + "'";
        EXPECT_GE(db().count(sql), 1) << sql;
    }
    // Footnote forms are filled where the note asks for them.
    EXPECT_EQ(db().count("SELECT COUNT(*) FROM imen JOIN nom ON nom.Field1 = imen.Field1 "
                         "WHERE nom.Field7 = 'pl' AND imen.Field18 = ''"),
              0);
    // The note "lt" needs two forms, Field18 and Field19, so one empty field is enough to fail;
    // "pl" above needs Field18 alone.
    EXPECT_EQ(
        db().count("SELECT COUNT(*) FROM prizv2 JOIN nom ON nom.Field1 = prizv2.Field1 "
                   "WHERE nom.Field7 = 'lt' AND (prizv2.Field18 = '' OR prizv2.Field19 = '')"),
        0);
}

TEST_F(SampleDictionaryTest, HomonymsAreNumberedOneAndTwo) {
    // The self-join pairs number 1 with number 2 of the same spelling, stress included. The
    // articles must differ, so a row does not pair with itself, and so must the comments, which
    // tell the reader the two words apart.
    const auto rows = db().rows(
        "SELECT a.Field2 FROM nom a JOIN nom b ON a.Field2 = b.Field2 "
        "WHERE a.Field3 = 1 AND b.Field3 = 2 AND a.Field1 <> b.Field1 AND a.Field4 <> b.Field4");
    EXPECT_GE(rows.size(), 2u);
    // Doubling the left side asks for more than half without a division: with 400 headwords at
    // least 201 need a comment.
    EXPECT_GT(db().count("SELECT COUNT(*) FROM nom WHERE Field4 <> ''") * 2,
              db().count("SELECT COUNT(*) FROM nom"))
        << "semantic comments on most words";
}

TEST_F(SampleDictionaryTest, EveryLetterButTheSoftSignLeadsToItsWords) {
    kelmar::index::IndexFiles index;
    ASSERT_TRUE(index.Open(programDir().string(), kelmar::index::IndexFiles::Locking::Shared));
    // The index and the table must have the same number of rows before positions in one are taken
    // to speak about the other.
    ASSERT_EQ(index.rowCount(), db().count("SELECT COUNT(*) FROM nom"));
    // Letters are numbered from 1, the table of capitals is indexed from 0, hence the minus one
    // below.
    for (int letter = 1; letter <= kelmar::index::kLetterCount; ++letter) {
        if (letter == 31) continue;  // Ь begins no headword
        const unsigned char capital =
            kelmar::index::kAlphabetCapitals[static_cast<std::size_t>(letter - 1)];
        const int row = index.letterPosition(letter);
        ASSERT_GE(row, 0);
        // A position equal to the row count would lie behind the last row, and reading the
        // headword there would make no sense, so the assertion stops the test first.
        ASSERT_LT(row, index.rowCount()) << "no headword for letter " << letter;
        const auto text = index.ReadHeadwordText(row).text;
        ASSERT_FALSE(text.empty());
        // The headword is in Windows-1251, where one byte is one letter, so text[0] is its whole
        // first letter. Both letters are compared as Unicode because there а to я lie 0x20 above
        // their capitals (0x410 and 0x430). Ґ, Є, І and Ї do not follow that distance and are
        // named one by one.
        const char32_t first = kelmar::cp1251::ToUnicode(static_cast<unsigned char>(text[0]));
        const char32_t upper = kelmar::cp1251::ToUnicode(capital);
        EXPECT_TRUE(first == upper || first == upper + 0x20 || (upper == U'Ґ' && first == U'ґ') ||
                    (upper == U'Є' && first == U'є') || (upper == U'І' && first == U'і') ||
                    (upper == U'Ї' && first == U'ї'))
            << "letter " << letter << " leads to " << kelmar::cp1251::ToUtf8(text);
    }
}

TEST_F(SampleDictionaryTest, EveryHeadwordHasATranscription) {
    kelmar::index::IndexFiles index;
    ASSERT_TRUE(index.Open(programDir().string(), kelmar::index::IndexFiles::Locking::Shared));
    for (int row = 0; row < index.rowCount(); ++row) {
        const std::string t = index.ReadTranscription(row);
        // Three bytes are the two brackets and at least one byte between them. This one is fatal
        // because front() and back() below need a text that is not empty.
        ASSERT_GE(t.size(), 3u) << "row " << row;
        EXPECT_LE(t.size(), 200u) << "row " << row;
        EXPECT_EQ(t.front(), '[') << t;
        EXPECT_EQ(t.back(), ']') << t;
    }
}

TEST_F(SampleDictionaryTest, PhraseologySynonymsAndAntonymsAreFilled) {
    // Article numbers start afresh in each FArticle table, so an article is known only by the
    // pair. The slash keeps pairs apart that would otherwise run together: 1/12 and 11/2 would
    // both read 112.
    EXPECT_GE(db().count("SELECT COUNT(DISTINCT Litera || '/' || Article) FROM TCrossfras"), 40);
    EXPECT_GE(db().count("SELECT COUNT(DISTINCT Litera) FROM TCrossfras"), 4);
    EXPECT_GE(db().count("SELECT COUNT(*) FROM (SELECT Reestr FROM TCrossfras GROUP BY Reestr "
                         "HAVING COUNT(*) >= 3)"),
              3);
    // Counts headwords, not rows, since one headword may point to several articles.
    EXPECT_GE(db().count("SELECT COUNT(DISTINCT Field1) FROM TCrossSin"), 60);
    EXPECT_GE(db().count("SELECT COUNT(DISTINCT Field1) FROM TCrossAnt"), 30);
    // Synonym articles are shared by the words of their row.
    EXPECT_GE(db().count("SELECT COUNT(*) FROM (SELECT Field5 FROM TCrossSin GROUP BY Field5 "
                         "HAVING COUNT(*) >= 3)"),
              10);

    // Every cross row has its article, and every article text is there.
    for (const auto& r : db().rows("SELECT DISTINCT Litera, Article FROM TCrossfras"))
        EXPECT_EQ(db().count("SELECT COUNT(*) FROM FArticle" + r[0] + " WHERE ID = " + r[1] +
                             " AND length(\"All\") > 0"),
                  1)
            << "FArticle" << r[0] << " " << r[1];
    // Here the article table is the same for the whole cross table, so one query covers it; for
    // phraseology above, Litera is part of the table name and each pair needs its own query.
    for (const auto& [cross, articles] :
         {std::pair{"TCrossSin", "ASin"}, std::pair{"TCrossAnt", "AAnt"}})
        EXPECT_EQ(
            db().count(std::string("SELECT COUNT(*) FROM ") + cross + " WHERE Field5 NOT IN " +
                       "(SELECT ID FROM " + articles + " WHERE length(\"All\") > 0)"),
            0)
            << cross;
    // The index markers agree with the cross tables.
    EXPECT_EQ(
        db().count("SELECT COUNT(*) FROM TCrossfras WHERE Reestr NOT IN (SELECT Field1 FROM nom)"),
        0);
}

// Cross-reference marks: "<!--", byte 7, digits or "?" / "!", "-->", each
// standing right after its word inside the <span> that encloses the word.
struct Marks {
    // checkMarks adds to these and does not reset them, so one object can gather the totals of
    // many texts.
    int numbered = 0, question = 0, exclamation = 0;
};

// In <span>лапа<!--, byte 7, 20--></span> the reference is "20" and the word is "лапа". The
// function returns void because the fatal assertions need that; such an assertion leaves this
// function only, not the calling test.
void checkMarks(const std::string& html, const std::string& where,
                const std::set<std::string>& articles, Marks& marks) {
    const std::string open = std::string("<!--") + '\x07';
    // The search resumes one byte after the start of the last mark, so marks standing close
    // together are all found.
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const auto end = html.find("-->", at);
        // Without an end the length computed in the next step would be nonsense, so the check must
        // be fatal.
        ASSERT_NE(end, std::string::npos) << where;
        const std::string ref = html.substr(at + open.size(), end - at - open.size());
        if (ref == "?")
            ++marks.question;
        else if (ref == "!")
            ++marks.exclamation;
        else {
            // The test for an empty reference is needed because all_of is true on an empty range.
            EXPECT_TRUE(!ref.empty() && std::all_of(ref.begin(), ref.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; }))
                << where << ": " << ref;
            EXPECT_TRUE(articles.count(ref)) << where << ": no headword " << ref;
            ++marks.numbered;
        }
        // The ten characters are the three of the comment's end and the seven of </span>, so
        // nothing may stand between the mark and the end of its span.
        EXPECT_EQ(html.compare(end, 10, "--></span>"), 0) << where << " at " << at;
        // Searching backwards finds the nearest opening tag, and 6 is the length of "<span>". A
        // '<' in the word would mean that another tag stands between the span and its mark.
        const auto span = html.rfind("<span>", at);
        ASSERT_NE(span, std::string::npos) << where;
        const std::string word = html.substr(span + 6, at - span - 6);
        EXPECT_FALSE(word.empty()) << where;
        EXPECT_EQ(word.find('<'), std::string::npos) << where << ": " << word;
    }
}

TEST_F(SampleDictionaryTest, CrossReferencesLeadToHeadwordsFromInsideTheirWord) {
    std::set<std::string> articles;
    // Article numbers are kept as decimal text, the form in which a mark carries them.
    for (const auto& r : db().rows("SELECT Field1 FROM nom")) articles.insert(r[0]);

    Marks inArticles;
    for (const auto& [where, html] : storedArticles(db()))
        checkMarks(html, where, articles, inArticles);
    // These minimums show that each kind of mark was really met; with no marks at all checkMarks
    // would have nothing to object to.
    EXPECT_GE(inArticles.numbered, 100);
    EXPECT_GE(inArticles.question, 1);
    EXPECT_GE(inArticles.exclamation, 1);

    // The pages are counted apart so that their marks cannot help the articles reach the minimums
    // above.
    Marks inPages;
    checkMarks(readAll(cdDir() / "k.htm"), "k.htm", articles, inPages);
    checkMarks(readAll(cdDir() / "UDorvik.html"), "UDorvik.html", articles, inPages);
    checkMarks(readAll(programDir() / "info.htm"), "info.htm", articles, inPages);
}

TEST_F(SampleDictionaryTest, PagesAreCleanUtf8Html) {
    for (const fs::path& page :
         {cdDir() / "k.htm", cdDir() / "UDorvik.html", programDir() / "info.htm"}) {
        const std::string text = readAll(page);
        SCOPED_TRACE(page.filename().string());
        // Limiting rfind to position 0 asks whether the text starts with the string, so even a
        // blank line before the declaration fails.
        EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(text.find("</html>"), std::string::npos);
        EXPECT_EQ(text.find("<img"), std::string::npos) << "no pictures from elsewhere";
        EXPECT_EQ(text.find("http"), std::string::npos) << "nothing fetched from outside";
        EXPECT_TRUE(isUtf8(text));
    }
    // The help page must name these menu items, dictionaries, keys and status fields; the search
    // is exact, capitals included.
    const std::string help = readAll(programDir() / "info.htm");
    for (const char* item :
         {"Вихід",     "Панель інструментів", "Строка стану", "Зверху",       "Настроювання",
          "Довідка",   "Про програму",        "Парадигма",    "Транскрипція", "Фразеологія",
          "Синонімія", "Антонімія",           "F6",           "Shift+F6",     "Enter",
          "Ctrl+V",    "Shift+Insert",        "Пошук",        "CAP",          "NUM",
          "SCRL"})
        EXPECT_NE(help.find(item), std::string::npos) << item;
}

// --- What a Ukrainian editor checks: stress, circular comments, antonyms ---

// Code points of well-formed UTF-8 text.
std::u32string decodeUtf8(std::string_view s) {
    // The lead byte's mask leaves its data bits and each following byte adds six. For я, bytes D1
    // 8F: 0xD1 & 0x1F is 0x11, shifted by six 0x440, with 0x0F added 0x44F. Input must be well
    // formed, since lead bytes are not checked here.
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        // The second condition keeps a text that ends inside a character from being read past its
        // end.
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) kelmar::cp1251::AppendUtf8(out, c);
    return out;
}

// A combining mark: it follows the vowel it stresses as a code point of its own.
constexpr char32_t kAcute = 0x0301;
constexpr char32_t kBreve = 0x0306;  // у + breve is the non-syllabic ў of a transcription

// Letters, apostrophes, hyphens and combining marks make up a word (a
// hyphenated compound such as хліб-сіль is one word).
bool isWordChar(char32_t c) {
    // Combining marks have to count as word characters, or the stress in теля́та would cut the
    // word in two. The three single code points are combining letters outside the 0x300 block,
    // such as the small marks in [теꙵл̕а́]. Brackets do not count, so a transcription yields its
    // bare words.
    return (c >= 0x400 && c <= 0x4FF) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '\'' || c == U'’' || c == '-' || (c >= 0x300 && c <= 0x36F) || c == 0xA675 ||
           c == 0xA677 || c == 0x2DF7;
}

std::vector<std::u32string> wordsOf(std::u32string_view text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : text) {
        if (isWordChar(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // Text that ends in a word has no separator to close it.
    if (!word.empty()) words.push_back(word);
    return words;
}

// One vowel letter is one syllable, except a vowel followed by a breve: [доўко́ла] has о, о and а,
// so three. Small combining letters are not in the list and add nothing to the count.
int syllables(std::u32string_view word) {
    static const std::u32string vowels = U"аеєиіїоуюяАЕЄИІЇОУЮЯ";
    int n = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (vowels.find(word[i]) != std::u32string::npos &&
            !(i + 1 < word.size() && word[i + 1] == kBreve))
            ++n;
    return n;
}

// Database text writes the stress as '"'; pages and transcriptions as U+0301.
std::u32string withAcutes(std::string_view text) {
    // The quote stands after its vowel just as U+0301 does, so it can be replaced in place. HTML
    // must lose its tags first, or the quotes around attributes would turn into stress marks.
    std::u32string out = decodeUtf8(text);
    for (char32_t& c : out)
        if (c == '"') c = kAcute;
    return out;
}

// The database form of a text written with U+0301.
std::string stored(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // CC 81 are the two UTF-8 bytes of U+0301; the extra increment steps over the second. At
        // the last byte compare sees a single byte, which cannot match, so nothing is read beyond
        // the end.
        if (utf8.compare(i, 2, "\xCC\x81") == 0) {
            out += '"';
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// SQL doubles a quote inside a literal: п'ять becomes 'п''ять'.
std::string sqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// HTML without its tags and comments (the cross-reference marks among them).
std::string textOfHtml(const std::string& html) {
    // The order of the tests leaves out both ends of a tag: '<' sets the flag before the character
    // could be copied, and '>' clears it afterwards. The blank in place of a tag keeps
    // neighbouring words apart, so a<br>b reads "a b". A cross-reference mark goes the same way,
    // as its first '>' is the one that ends it.
    std::string out;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        if (!inTag) out += c;
        if (c == '>') {
            inTag = false;
            out += ' ';
        }
    }
    return out;
}

TEST_F(SampleDictionaryTest, FormsReadBackWithTheirStress) {
    // cell is the key of a place in the paradigm page, such as "родовий / однина", and not a
    // column name.
    struct Case {
        const char* headword;
        const char* cell;
        const char* form;
    };
    // A cell with two variants is compared as one text, so their order and the comma between them
    // count too. Байд has one syllable and therefore no stress.
    const Case cases[] = {
        {"теля́", "називний / однина", "теля́"},        {"теля́", "родовий / однина", "теля́ти"},
        {"теля́", "давальний / однина", "теля́ті"},     {"теля́", "орудний / однина", "теля́м"},
        {"теля́", "називний / множина", "теля́та"},     {"уро́к", "кличний / однина", "уро́ку"},
        {"село́", "кличний / однина", "село́"},         {"три", "орудний", "трьома́"},
        {"п'ять", "орудний", "п'ятьма́, п'ятьома́"},    {"шість", "орудний", "шістьма́, шістьома́"},
        {"сім", "орудний", "сьома́, сімома́"},          {"ві́сім", "орудний", "вісьма́, вісьмома́"},
        {"де́сять", "орудний", "десятьма́, десятьома́"}, {"Ба́йда", "родовий / множина", "Байд"},
        {"ма́ти", "називний / множина", "ма́тері"},     {"ма́ти", "кличний / множина", "ма́тері"},
        {"ма́ти", "родовий / множина", "матері́в"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.headword) + " / " + c.cell);
        // The headword leads to its article number and type. The result must be a single row, so a
        // homonym cannot serve as a case here.
        const auto nom = db().rows("SELECT Field1, Field5 FROM nom WHERE Field2 = " +
                                   sqlText(stored(c.headword)));
        const auto* type = nom.size() == 1
                               ? kelmar::render::FindParadigmType(std::atoi(nom[0][1].c_str()))
                               : nullptr;
        // Recorded without leaving the test, so the remaining cases are still tried. type must not
        // be used below when it is null.
        if (!type) {
            ADD_FAILURE() << "no inflecting headword " << c.headword;
            continue;
        }
        // The cell's key gives a field of the type's template, and the type turns that into a
        // column number, say 5 for Field5. Zero or less means that the table has no such column.
        const int column = type->column(kelmar::render::FieldOfKey(type->templateId, c.cell));
        ASSERT_GT(column, 0) << "no cell " << c.cell;
        const auto form = db().rows("SELECT Field" + std::to_string(column) + " FROM " +
                                    type->table + " WHERE Field1 = " + nom[0][0]);
        ASSERT_EQ(form.size(), 1u);
        EXPECT_EQ(form[0][0], stored(c.form));
    }
}

TEST_F(SampleDictionaryTest, HeadwordsAndTranscriptionsReadBackWithTheirStress) {
    const std::pair<const char*, const char*> cases[] = {
        {"теля́", "[теꙵл̕а́]"},
        {"якщо́", "[йакшчо́]"},
        {"нена́че", "[неꙵна́чеꙵ]"},
        {"чима́ло", "[чиⷷма́ло]"},
        {"довко́ла", "[доу\u0306ко́ла]"},  // у + breve: ў
        {"пома́лу", "[пома́лу]"},
        {"йти", "[йти]"},
        {"будь ла́ска", "[буд̕ ла́ска]"},
        // т + с of -ськ- is one [ц]
        {"Карпа́тські го́ри", "[карпа́ц̕к̕і го́риⷷ]"},
        {"вгорі́", "[у\u0306гор̕і́]"},  // as нагорі́
        // The enclitic би is said with хоч: voiced across the space.
        {"хоч би", "[ход͡ж би]"},
    };
    kelmar::index::IndexFiles index;
    ASSERT_TRUE(index.Open(programDir().string(), kelmar::index::IndexFiles::Locking::Shared));
    for (const auto& [headword, transcription] : cases) {
        SCOPED_TRACE(headword);
        // nom numbers its rows from 1 in ID, the index from 0, so the transcription of the
        // headword with ID 1 is read at row 0.
        const auto nom =
            db().rows("SELECT ID FROM nom WHERE Field2 = " + sqlText(stored(headword)));
        if (nom.size() != 1) {
            ADD_FAILURE() << "no headword " << headword;
            continue;
        }
        EXPECT_EQ(index.ReadTranscription(std::atoi(nom[0][0].c_str()) - 1), transcription);
    }
}

// The text of a stored article as it reads: tags and marks gone, blanks
// single, none before punctuation.
std::string readingOf(const std::string& html) {
    // Undoes what replacing tags by blanks leaves behind: <b>вода</b>, лід first becomes " вода ,
    // лід" and then "вода, лід".
    std::string out;
    for (char c : textOfHtml(html)) {
        // Line breaks and tabs become blanks before the next test, so a mixed run of them shrinks
        // to one blank as well.
        if (c == '\n' || c == '\t') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        if ((c == ',' || c == '.' || c == ';') && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    return out;
}

TEST_F(SampleDictionaryTest, ArticlesReadAsTheLanguageHasThem) {
    struct Case {
        const char* name;
        const char* present;  // in some article
        const char* absent;   // in none
    };
    const Case cases[] = {
        // The unit's example holds the unit's own form.
        {"HandInHand", "Вони рука́ об руку", "ру́ку об руку"},
        {"AboveStress", "Вгорі́ небо", "го́рі"},
        {"AboveHeading", "вгорі́ — внизу́", "вго́рі"},
        // A fixed comparison takes no comma.
        {"ClearAsDay", "Я́сно як бо́жий день", "я́сно, як"},
        {"ClearAsDayExample", "тут я́сно як божий день", "Я́сно, як"},
        {"AppleOfTheEye", "подарунок як зіни́цю ока", "подарунок, як"},
        // у, not в, after й before a consonant.
        {"UpAndDown", "вго́ру й униз", "й вниз"},
        // Silence of words is not quiet of sound.
        {"QuietRow", "ти́хо, нечу́тно", "мо́вчки"},
        // Long and short on one scale: how long the telling took.
        {"LongAndShort", "розповідав до́вго, а вона відповіла ко́ротко", "думав до́вго"},
    };
    // readingOf turns line breaks into blanks, so the newline added here stands only between
    // articles and no phrase can match across two of them.
    std::string all;
    for (const auto& [where, html] : storedArticles(db())) all += readingOf(html) + "\n";
    // The search is byte for byte, so stress and capitals count: "Я́сно, як" and "я́сно, як" need
    // a case each.
    for (const Case& c : cases) {
        EXPECT_NE(all.find(c.present), std::string::npos) << c.name << ": " << c.present;
        EXPECT_EQ(all.find(c.absent), std::string::npos) << c.name << ": " << c.absent;
    }
    // The units as each headword's page lists them.
    EXPECT_GE(db().count("SELECT COUNT(*) FROM TCrossfras WHERE Fras = " +
                         sqlText(stored("я́сно як бо́жий день"))),
              3);
    EXPECT_EQ(db().count("SELECT COUNT(*) FROM TCrossfras WHERE Fras LIKE '%, як %'"), 0);
}

// Gathers the stressed texts from the tables, the articles and the index, each with its place for
// the message, and then checks them all in one loop.
TEST_F(SampleDictionaryTest, NoWordOfOneSyllableCarriesAStress) {
    // (where, text) of everything that is shown with its stress.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& r : db().rows("SELECT Field2, Field4 FROM nom")) {
        texts.emplace_back("headword", r[0]);
        texts.emplace_back("comment of " + r[0], r[1]);
    }
    for (const auto& r : db().rows("SELECT Fras FROM TCrossfras")) texts.emplace_back("unit", r[0]);
    // Takes the same columns as the hunspell test: Field2 and those from Field4 up.
    for (const auto& type : kelmar::render::ParadigmTypes()) {
        std::vector<std::string> names;
        const auto rows = db().rows(std::string("SELECT * FROM ") + type.table, &names);
        for (const auto& row : rows)
            for (std::size_t c = 0; c < names.size(); ++c)
                if (names[c].rfind("Field", 0) == 0 && std::atoi(names[c].c_str() + 5) >= 2 &&
                    names[c] != "Field3")
                    texts.emplace_back(std::string(type.table) + "." + names[c], row[c]);
    }
    // The tags must go before the quotes are read as stress marks, since attributes are written
    // with quotes too.
    for (const auto& [where, html] : storedArticles(db()))
        texts.emplace_back(where, textOfHtml(html));
    kelmar::index::IndexFiles index;
    ASSERT_TRUE(index.Open(programDir().string(), kelmar::index::IndexFiles::Locking::Shared));
    for (int row = 0; row < index.rowCount(); ++row)
        texts.emplace_back("transcription " + std::to_string(row), index.ReadTranscription(row));

    int stressed = 0;
    for (const auto& [where, text] : texts)
        for (const auto& word : wordsOf(withAcutes(text))) {
            // A word without a stress is fine at any length. Of the stressed ones, теля́ passes
            // with two syllables, while a stress on три would fail with one.
            if (word.find(kAcute) == std::u32string::npos) continue;
            ++stressed;
            EXPECT_GE(syllables(word), 2) << where << ": " << encodeUtf8(word);
        }
    EXPECT_GT(stressed, 5000) << "the stress marks were not found at all";
}

char32_t lowerCase(char32_t c) {
    // Three distances: А to Я lie 0x20 below their small letters, the block from 0x400 lies 0x50
    // below (Є 0x404, є 0x454), and Ґ comes right before ґ. Other characters pass unchanged.
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

// One spelling of a word: no stress, lower case, and the alternations
// у/в (удень, вдень) and і/й before a consonant (ізнову, знову; іти, йти)
// written away.
std::u32string oneSpelling(std::u32string_view word) {
    // The result serves comparison and need not be a real word: both іти and йти become "ти", and
    // уде́нь becomes "вдень". The stress is removed first, so that out[1] is the second letter and
    // not a mark.
    std::u32string out;
    for (char32_t c : word)
        if (c != kAcute && c != '"') out += lowerCase(c);
    static const std::u32string vowels = U"аеєиіїоуюя";
    // Texts of one or two letters are left alone; there the first letter is too much of the word
    // to be changed or dropped.
    if (out.size() > 2 && out[0] == U'у') out[0] = U'в';
    if (out.size() > 2 && (out[0] == U'і' || out[0] == U'й') &&
        vowels.find(out[1]) == std::u32string::npos)
        out.erase(0, 1);
    return out;
}

// The glosses of a comment: after its label ("присудкове слово: "), split at
// commas and semicolons, without style marks and remarks in brackets.
std::set<std::u32string> glossesOf(std::u32string comment) {
    // The last colon counts, so a label that itself contains one is cut off whole. Without a colon
    // the full comment is used.
    if (const auto colon = comment.rfind(U':'); colon != std::u32string::npos)
        comment.erase(0, colon + 1);
    std::set<std::u32string> glosses;
    std::u32string gloss;
    // Turns "розм. зараз" into "зараз" and "тепер (про час)" into "тепер". Blanks are trimmed last
    // because taking out a mark or a bracket may leave one at the edge. What ends up empty is not
    // stored.
    auto flush = [&] {
        for (const std::u32string_view mark : {U"розм. ", U"книжн. "})
            if (gloss.find(mark) != std::u32string::npos)
                gloss.erase(gloss.find(mark), mark.size());
        if (const auto bracket = gloss.find(U'('); bracket != std::u32string::npos)
            gloss.erase(bracket);
        while (!gloss.empty() && gloss.front() == U' ') gloss.erase(0, 1);
        while (!gloss.empty() && gloss.back() == U' ') gloss.pop_back();
        if (!gloss.empty()) glosses.insert(oneSpelling(gloss));
        gloss.clear();
    };
    for (char32_t c : comment) {
        if (c == U',' || c == U';')
            flush();
        else
            gloss += c;
    }
    flush();
    return glosses;
}

TEST_F(SampleDictionaryTest, NoCommentDefinesItsWordByItselfOrGoesInACircle) {
    // Keys and glosses both go through oneSpelling, otherwise a gloss could not be looked up as a
    // headword. Homonyms fall under one key, and merge joins their glosses.
    std::map<std::u32string, std::set<std::u32string>> glosses;  // headword -> its glosses
    for (const auto& r : db().rows("SELECT Field2, Field4 FROM nom WHERE Field4 <> ''")) {
        const std::u32string headword = oneSpelling(withAcutes(r[0]));
        const std::u32string comment = withAcutes(r[1]);
        for (const auto& word : wordsOf(comment))
            EXPECT_NE(encodeUtf8(oneSpelling(word)), encodeUtf8(headword))
                << "a comment names its own word: " << r[0] << ": " << r[1];
        glosses[headword].merge(glossesOf(comment));
    }
    ASSERT_GT(glosses.size(), 300u);
    // A circle here is a pair: one headword has another as a gloss, and that one has the first
    // among its own. Glosses that are not headwords themselves end the search at once.
    for (const auto& [headword, own] : glosses)
        for (const auto& gloss : own) {
            const auto other = glosses.find(gloss);
            // Homonyms share a key, so a gloss may lead back to the very same entry; that is not a
            // pair.
            if (other != glosses.end() && other->first != headword) {
                EXPECT_FALSE(other->second.count(headword))
                    << encodeUtf8(headword) << " and " << encodeUtf8(gloss)
                    << " are defined by each other";
            }
        }
}

TEST_F(SampleDictionaryTest, NoAntonymPairIsAPairOfKin) {
    // Kin differ by sex or generation; they are not opposites.
    const std::set<std::string> kin = {
        "батько", "мати",   "тато",  "мама",    "син",     "дочка",  "донька",
        "брат",   "сестра", "дід",   "дідусь",  "баба",    "бабуся", "онук",
        "онука",  "дядько", "тітка", "чоловік", "дружина", "жінка",
    };
    std::map<std::string, std::vector<std::string>> pairs;  // article -> its headwords
    // No withAcutes is needed here, since oneSpelling drops the stored quote just as it drops
    // U+0301.
    for (const auto& r : db().rows("SELECT TCrossAnt.Field5, nom.Field2 FROM TCrossAnt "
                                   "JOIN nom ON nom.Field1 = TCrossAnt.Field1"))
        pairs[r[0]].push_back(encodeUtf8(oneSpelling(decodeUtf8(r[1]))));
    ASSERT_GE(pairs.size(), 15u);
    for (const auto& [article, words] : pairs) {
        std::string shown;
        for (const auto& w : words) shown += (shown.empty() ? "" : " — ") + w;
        // An antonym article reached from a single headword opposes nothing, so at least two must
        // share it.
        EXPECT_GE(words.size(), 2u) << "antonym article " << article << ": " << shown;
        const auto kinCount = std::count_if(words.begin(), words.end(),
                                            [&](const std::string& w) { return kin.count(w); });
        // One word of kin among the headwords is allowed, as it may be opposed to something else;
        // two in the same article fail.
        EXPECT_LT(kinCount, 2) << "antonym article " << article << " pairs kin: " << shown;
    }
}

}  // namespace
