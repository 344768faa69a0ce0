// Paradigm pages through the real record sets: a small SQLite dictionary,
// registered as the program's data source in a private HOME.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "core/cp1251.h"
#include "core/errors.h"
#include "db/data_source.h"
#include "db/record_types.h"
#include "render/compose_context.h"
#include "render/page_files.h"
#include "render/page_text.h"
#include "render/paradigm_layouts.h"
#include "render/paradigm_page.h"
#include "render/template_store.h"

namespace fs = std::filesystem;
using namespace kelmar;

namespace {

using Value = std::variant<std::int64_t, std::string>;  // string: UTF-8 text

// The dictionary file, written straight through the sqlite3 API.
class SqliteFile {
public:
    // Opening creates the file when it does not exist yet. A failed open is recorded as a
    // non-fatal failure, because GoogleTest's fatal assertions cannot be used inside a
    // constructor.
    explicit SqliteFile(const fs::path& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) ADD_FAILURE() << "sqlite open " << path;
    }
    // Runs at the end of the enclosing scope. sqlite3_close refuses a connection that still has
    // open statements, so insert must finalize each one it prepares.
    ~SqliteFile() { sqlite3_close(m_db); }
    // Runs SQL that has no parameters, and reports an error without stopping the caller. SQLite
    // allocates the message itself, so it has to be released with sqlite3_free.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    // The statement names no columns, so the row must hold one value for each column, in the order
    // of the CREATE TABLE.
    void insert(const std::string& table, const std::vector<Value>& row) {
        std::string sql = "INSERT INTO " + table + " VALUES (";
        // Builds one placeholder per value: three values give "?,?,?", and the closing bracket is
        // added at the prepare call.
        for (std::size_t i = 0; i < row.size(); ++i) sql += i ? ",?" : "?";
        sqlite3_stmt* st = nullptr;
        // Being fatal, this leaves the function before anything is bound to a statement that was
        // not prepared.
        ASSERT_EQ(sqlite3_prepare_v2(m_db, (sql + ")").c_str(), -1, &st, nullptr), SQLITE_OK)
            << sql;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // SQLite numbers parameters from 1, the vector from 0.
            const int n = static_cast<int>(i) + 1;
            if (const auto* v = std::get_if<std::int64_t>(&row[i])) sqlite3_bind_int64(st, n, *v);
            // Length -1 makes SQLite read up to the terminating zero, and SQLITE_TRANSIENT makes
            // it take its own copy of the text.
            if (const auto* t = std::get_if<std::string>(&row[i]))
                sqlite3_bind_text(st, n, t->c_str(), -1, SQLITE_TRANSIENT);
        }
        // An INSERT returns no rows, so a single step must report SQLITE_DONE. The check is
        // non-fatal so that the finalize below still runs.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
        sqlite3_finalize(st);
    }

private:
    sqlite3* m_db = nullptr;
};

// Binary mode keeps the CR LF pairs, which the page comparisons depend on. A file that cannot be
// opened reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The members stand in the order of the initializers in kHeadwords. The type goes to Field5 of nom
// and decides which paradigm table or fixed text the page uses; the note selects the footnote.
struct Headword {
    std::int64_t article;
    std::string word;  // nom's Field2
    std::int64_t homonym;
    std::string comment;
    std::int64_t type;
    std::string grammar, note;
};

// Headwords of the fixture, by article number.
const std::vector<Headword> kHeadwords = {
    {101, "рука", 2, "про руку", 1, "ж", "pl"},
    {102, "стіл", 0, "", 1, "ч", "pl"},
    {103, "стілець", 0, "", 1, "ч", "PL"},
    {104, "дім", 0, "", 1, "ч", ""},
    {201, "Шевченко", 0, "", 2, "ч", "f0"},
    {1501, "Коваль", 0, "", 15, "ч", "lt"},
    {1502, "Бондар", 0, "", 15, "ч", ""},
    {999, "немає", 0, "", 1, "ч", ""},  // no paradigm record
    {3100, "ну\"", 0, "", 31, "", ""},
    {3800, "ого", 2, "вигук «здивування»", 38, "", ""},
    {9000, "нуль", 0, "", 0, "", ""},
    {9016, "шістнадцять", 0, "", 16, "", ""},
    {9030, "тридцять", 0, "", 30, "", ""},
    {9053, "п’ятдесят три", 0, "", 53, "", ""},
};

// The form stored in FieldN of the record of article a: it names both.
std::string form(std::int64_t article, int n) {
    // form(101, 4) is "a101f4". A value taken from the wrong record or the wrong column therefore
    // shows up in a page comparison.
    return "a" + std::to_string(article) + "f" + std::to_string(n);
}

// Articles 1..15 are one headword of each inflecting type with named forms.
std::int64_t typeArticle(int type) { return type; }

// Built once per process and shared by all the tests, since the ODBC settings and the record sets
// it prepares are process-wide.
class Dictionary {
public:
    static Dictionary& get() {
        // Constructed on the first call, which comes from the first SetUp; later tests get the
        // same dictionary.
        static Dictionary d;
        return d;
    }
    const fs::path& root() const { return m_root; }

private:
    Dictionary() {
        // The process id keeps test processes running at the same time apart. Leftovers of an
        // earlier process with the same id are removed next.
        m_root = fs::path(ORVELIA_TEST_TMP) / ("render-paradigm-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "cd");
        // unixODBC takes the user file from ODBCINI, read once per process.
        setenv("HOME", m_root.c_str(), 1);
        // Has to be set before the data source is registered and the first connection is made
        // below.
        setenv("ODBCINI", (m_root / ".odbc.ini").c_str(), 1);
        {
            // The surrounding block closes this connection, with all rows written, before the same
            // file is opened through the data source.
            SqliteFile db(m_root / "cd" / db::kDatabaseFileName);
            db.exec(
                "CREATE TABLE nom (ID INTEGER PRIMARY KEY, Field1 INTEGER, Field2 TEXT,"
                " Field3 INTEGER, Field4 TEXT, Field5 SMALLINT, Field6 TEXT, Field7 TEXT,"
                " Digit TEXT)");
            // A table is made for every paradigm type, including those for which a test adds only
            // one record.
            for (int t = 1; t <= db::kParadigmTypeCount; ++t) {
                const auto& p = db::paradigmTable(t);
                std::string sql = std::string("CREATE TABLE ") + p.table +
                                  " (ID INTEGER PRIMARY KEY, Field1 INTEGER";
                // columnCount includes ID and Field1, so the last column is Field(columnCount -
                // 1). A count of 18, for example, adds Field2 to Field17.
                for (int k = 2; k < p.columnCount; ++k)
                    sql += ", Field" + std::to_string(k) + " TEXT";
                db.exec(sql + ")");
            }
            std::int64_t id = 1;
            // The id counter is captured by reference and runs on through both loops below, which
            // keeps the primary keys of nom unique.
            auto addNom = [&](const Headword& h) {
                db.insert("nom", {id++, h.article, h.word, h.homonym, h.comment, h.type, h.grammar,
                                  h.note, std::string("00")});
            };
            for (const Headword& h : kHeadwords) addNom(h);
            // Grammar, note and comment stay empty here, so the page of such an article shows the
            // bare label of its type and its default footnote.
            for (int t = 1; t <= 15; ++t)
                addNom({typeArticle(t), "тип" + std::to_string(t), 0, "", t, "", ""});
            // Paradigm records: the typed headwords, and the footnote cases.
            auto addParadigm = [&](int type, std::int64_t article, std::map<int, std::string> set) {
                const auto& p = db::paradigmTable(type);
                // ID is ten times the article number and Field1 is the article number itself:
                // article 101 gets ID 1010. An article has at most one record per table, so the
                // IDs do not collide.
                std::vector<Value> row = {article * 10, article};
                for (int n = 2; n < p.columnCount; ++n)
                    row.push_back(set.count(n) ? set[n] : form(article, n));
                db.insert(p.table, row);
            };
            for (int t = 1; t <= 15; ++t) addParadigm(t, typeArticle(t), {});
            // Field2 is the heading word and Field4 the first form. Field18 lies behind the 14
            // forms of a noun, Field4 to Field17, and feeds the footnote. The quote mark after a
            // vowel stands for the stress.
            addParadigm(1, 101, {{2, "ру\"ка"}, {4, "ру\"ка"}, {5, "п’ять"}, {18, "руки"}});
            addParadigm(1, 102, {{18, "столи"}});
            addParadigm(1, 103, {});
            addParadigm(1, 104, {});
            // The 21 forms of this type end at Field24, so the footnote's word is in Field25.
            addParadigm(2, 201, {{25, "Шевченко"}});
            // Two footnote words follow the 14 forms here: Field18 and Field19.
            addParadigm(15, 1501, {{18, "Ковальова"}, {19, "Коваль"}});
            addParadigm(15, 1502, {});
        }
        // Must come after the block above and before the sets are opened, because the sets read
        // the database through this registration.
        db::RegisterDataSource((m_root / "cd").string() + "/");
        db::OpenParadigmSets(db::Records());
    }
    fs::path m_root;
};

class ParadigmPageTest : public ::testing::Test {
protected:
    // The dictionary comes first, because the directory for the pages lies under its root. Each
    // test gets an empty directory of its own, named after the test.
    void SetUp() override {
        Dictionary::get();
        ASSERT_EQ(render::LoadTemplates(), 1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = Dictionary::get().root() / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The trailing slash matters: page names are appended directly to this string, giving for
        // example the directory followed by "/blk$04.tmp".
        m_pages = std::make_unique<render::PageFiles>(m_dir.string() + "/");
        // Stands in for the viewer and records the path of each page it is told to show.
        m_pages->setView([this](const std::string& p) { m_shown.push_back(p); });
    }
    void TearDown() override { render::ReleaseTemplates(); }

    // Selects the headword as the road does, then composes its page.
    std::string show(std::int64_t article) {
        db::RecordSets& records = db::Records();
        // ShowParadigm expects CNom to stand on the headword already. The filter takes effect only
        // with the Requery that follows.
        records.CNom.SetFilter(db::articleFilter(static_cast<std::int32_t>(article)));
        records.CNom.Requery();
        EXPECT_FALSE(records.CNom.IsEOF()) << article;
        // The last member receives the cursor switches, so a test can check both how many there
        // were and their values.
        render::ComposeContext ctx{*m_pages, records, m_index,
                                   [this](bool on) { m_cursor.push_back(on); }};
        render::ShowParadigm(ctx, static_cast<std::int32_t>(article));
        EXPECT_FALSE(m_shown.empty());
        // The paths accumulate over a test, so the last one belongs to the page just composed.
        return m_shown.empty() ? std::string() : readFile(m_shown.back());
    }

    // The template filled the way the page must be: first occurrences, in order.
    static std::string fill(int templateId,
                            const std::vector<std::pair<std::string, std::string>>& values) {
        std::string page = render::Template(templateId);
        for (const auto& [token, value] : values) {
            // The search starts from the top each time, which is why the order of the values
            // matters: Field__1 is a prefix of Field__10 and must be replaced while its own cell
            // still comes first.
            const std::size_t at = page.find(token);
            EXPECT_NE(at, std::string::npos) << token;
            if (at != std::string::npos) page.replace(at, token.size(), value);
        }
        return page;
    }

    // Returns "?" when the footnote paragraph is absent, to tell that from a paragraph that is
    // present but empty.
    static std::string footnoteOf(const std::string& page) {
        const std::size_t at = page.find("</table>\r\n<p>");
        if (at == std::string::npos) return "?";
        // 13 is the length of the search string: 8 for the table's end tag, 2 for CR LF and 3 for
        // the paragraph tag.
        const std::size_t start = at + 13;
        return page.substr(start, page.find("</p>", start) - start);
    }

    fs::path m_dir;
    std::unique_ptr<render::PageFiles> m_pages;
    std::vector<std::string> m_shown;
    std::vector<bool> m_cursor;
    index::IndexFiles m_index;
};

// The page head closed at once, with nothing in the body.
const std::string kEmptyPage = std::string(render::kPageHead) + "</body></html>";

// Builds the expected page from the template and the known cell contents, then compares it whole,
// so a change anywhere in the page is noticed.
TEST_F(ParadigmPageTest, EveryTypeFillsItsTemplateFromItsColumns) {
    // The label expected when the grammar field is empty. The trailing blanks are part of the
    // text; type 12 has none.
    const std::map<int, const char*> labels = {{1, "іменник "},
                                               {2, "прізвище "},
                                               {3, "прикметник "},
                                               {4, "займенник "},
                                               {5, "займенник "},
                                               {6, "дієслово недоконаного виду "},
                                               {7, "дієприкметник "},
                                               {8, "дієслово доконаного виду "},
                                               {9, "числівник кількісний "},
                                               {10, "числівник порядковий "},
                                               {11, "числівник кількісний "},
                                               {12, "числівник кількісний"},
                                               {13, "дієслово недоконаного і доконаного виду "},
                                               {14, "прізвище "},
                                               {15, "прізвище "}};
    // Types 3 and 7 share template 168, and types 10 and 11 share 159, so the type cannot be
    // derived back from the template.
    const std::map<int, int> templates = {{1, 167},  {2, 166},  {3, 168},  {4, 172},  {5, 173},
                                          {6, 170},  {7, 168},  {8, 169},  {9, 161},  {10, 159},
                                          {11, 159}, {12, 160}, {13, 171}, {14, 164}, {15, 165}};
    for (int t = 1; t <= 15; ++t) {
        SCOPED_TRACE(t);
        const std::int64_t a = typeArticle(t);
        const int forms = render::FindTemplateLayout(templates.at(t))->fieldCount;
        const std::string footnote =
            t == 15 ? "* Жіночі прізвища цього типу як в однині, так і в множині не змінюються."
                    : "";
        std::vector<std::pair<std::string, std::string>> values = {
            {"*[text]", footnote},
            {"[gram]", labels.at(t)},
            {"[(sem comment)]", ""},
            {"[WORD]", form(a, 2)},
        };
        for (int k = 1; k <= forms; ++k) {
            // The forms start at Field4: for type 1, Field__1 gets "a1f4" and Field__14 gets
            // "a1f17". Type 6 departs from this in three places, so its Field__20 gets "a6f25".
            int column = k + 3;
            if (t == 6 && k == 20) column = 25;  // the plural stands between masculine and feminine
            if (t == 6 && k == 21) column = 23;
            if (t == 6 && k == 22) column = 24;
            values.emplace_back("Field__" + std::to_string(k), form(a, column));
        }
        const std::string page = show(a);
        EXPECT_EQ(page, fill(templates.at(t), values));
        EXPECT_EQ(page.find("Field__"), std::string::npos);
    }
    EXPECT_EQ(m_cursor, std::vector<bool>(15, true));  // on, and left on
}

TEST_F(ParadigmPageTest, HeadingWithHomonymStressAndComment) {
    const std::string page = show(101);
    // The stored quote mark has become the combining acute accent U+0301, the bytes CC 81, placed
    // after the stressed vowel. The homonym number 2 follows the word after a blank.
    EXPECT_NE(page.find("<font color=\"#CC3300\">ру\xCC\x81ка 2</font>"), std::string::npos);
    // The grammar code of the headword is spelled out after the label of the type.
    EXPECT_NE(page.find("<span style=\"font-weight: 400\"> - іменник жіночого роду</span>"),
              std::string::npos);
    EXPECT_NE(page.find("<i>про руку</i>"), std::string::npos);
    EXPECT_NE(page.find("<p style=\"margin-left: 10\">ру\xCC\x81ка</p>"), std::string::npos);
    EXPECT_NE(page.find("<p style=\"margin-left: 10\">п’ять</p>"), std::string::npos);
    // Homonym 0 and an empty comment.
    const std::string other = show(102);
    // The heading comes from Field2 of the paradigm record, "a102f2", and not from the word in
    // nom. No number follows it.
    EXPECT_NE(other.find("<font color=\"#CC3300\">" + form(102, 2) + "</font>"), std::string::npos);
    EXPECT_NE(other.find("<i></i>"), std::string::npos);
}

TEST_F(ParadigmPageTest, Footnotes) {
    // The numeral agrees with the gender: the feminine noun takes "дві", the masculine one below
    // "два". The last word is Field18.
    EXPECT_EQ(footnoteOf(show(101)), "* Але: дві, три, чотири руки");
    EXPECT_EQ(footnoteOf(show(102)), "* Але: два, три, чотири столи");
    EXPECT_EQ(footnoteOf(show(103)), "");  // the code in capitals selects nothing
    EXPECT_EQ(footnoteOf(show(104)), "");
    // The word at the end is Field25 of the surname's record.
    EXPECT_EQ(footnoteOf(show(201)),
              "* Жіночі прізвища можуть також мати в усіх відмінках форму Шевченко");
    EXPECT_EQ(footnoteOf(show(1501)),
              "* В усіх відмінках жіноче прізвище має форму Ковальова, дівоче - Коваль");
    // With no note, type 15 falls back to this general sentence, whereas a noun without a note has
    // an empty footnote.
    EXPECT_EQ(footnoteOf(show(1502)),
              "* Жіночі прізвища цього типу як в однині, так і в множині не змінюються.");
}

// These types have no paradigm record, so word, homonym and comment come from nom. The comparison
// covers the exact bytes, including the repeated closing tags and the lower-case colour that
// differs from the templates.
TEST_F(ParadigmPageTest, IndeclinablePageBytes) {
    const std::string head(render::kPageHead);
    EXPECT_EQ(show(3100),
              head +
                  "<font face=\"Arial\" size=\"2\"><h4 align=\"center\"><font color=\"#cc3300\">ну"
                  "\xCC\x81</font><font color=\"#008080\"><span style=\"font-weight: 400\"> - "
                  "прислівник</span></font></h4><hr><p align=\"center\">незмінювана словникова "
                  "одиниця</p></body></html></font></body> </html>");
    // A comment adds a second heading before the rule; the page above, whose headword has none,
    // goes straight to the rule.
    EXPECT_EQ(
        show(3800),
        head +
            "<font face=\"Arial\" size=\"2\"><h4 align=\"center\"><font color=\"#cc3300\">ого 2"
            "</font><font color=\"#008080\"><span style=\"font-weight: 400\"> - незмінне слово "
            "</span></font></h4><h4 align=\"center\"><span style=\"FONT-WEIGHT: 400\"><i>вигук "
            "«здивування»</i></span></h4><hr><p align=\"center\">незмінювана словникова "
            "одиниця</p></body></html></font></body> </html>");
    EXPECT_EQ(m_cursor, (std::vector<bool>{true, true}));
}

TEST_F(ParadigmPageTest, UnknownTypeOrMissingRecordGivesTheEmptyPage) {
    // Article 999 has an inflecting type but no paradigm record; the other four have types that
    // are neither inflecting nor given a fixed text.
    for (std::int64_t article : {999, 9000, 9016, 9030, 9053}) {
        EXPECT_EQ(show(article), kEmptyPage) << article;
    }
    // Each composition took its own page file.
    ASSERT_EQ(m_shown.size(), 5u);
    // Numbering starts at 00, so the fifth page is 04. After it the counter reads 0 again, so the
    // next page reuses the first name.
    EXPECT_EQ(m_shown[4], m_dir.string() + "/blk$04.tmp");
    EXPECT_EQ(m_pages->counter(), 0);
}

TEST_F(ParadigmPageTest, UnwritablePageFileRaisesAndTheViewIsNotTold) {
    // The subdirectory is never created, so the page file cannot be opened for writing.
    render::PageFiles pages(m_dir.string() + "/missing/");
    bool told = false;
    pages.setView([&](const std::string&) { told = true; });
    db::RecordSets& records = db::Records();
    // show() would compose through the fixture's own page files, so the headword is selected by
    // hand here.
    records.CNom.SetFilter(db::articleFilter(1));
    records.CNom.Requery();
    render::ComposeContext ctx{pages, records, m_index, {}};
    EXPECT_THROW(render::ShowParadigm(ctx, 1), FileError);
    EXPECT_FALSE(told);
}

TEST_F(ParadigmPageTest, DatabaseErrorLeavesTheViewAndTheRingAlone) {
    db::RecordSets& records = db::Records();
    const auto article = static_cast<std::int32_t>(typeArticle(9));
    records.CNom.SetFilter(db::articleFilter(article));
    records.CNom.Requery();
    // A paradigm set that cannot run its query makes the requery fail.
    records.CChis.Close();
    render::ComposeContext ctx{*m_pages, records, m_index, {}};
    EXPECT_THROW(render::ShowParadigm(ctx, article), DatabaseError);
    EXPECT_TRUE(m_shown.empty());
    // The query fails before a page number is used up or a file is created, so the viewer's
    // current page stays valid.
    EXPECT_EQ(m_pages->counter(), 0);
    EXPECT_FALSE(fs::exists(m_dir / "blk$00.tmp"));
    // The failed set is left closed by the record-set layer; opened again,
    // the next composition works.
    records.CChis.SetFilter("");
    // The record sets are shared by the whole process. Left closed, this one would also break
    // other tests that show an article of type 9.
    records.CChis.Open("chis");
    EXPECT_NE(show(typeArticle(9)).find(form(typeArticle(9), 4)), std::string::npos);
}

}  // namespace
