// The DICT session without a socket: requests in, the bytes of the replies
// out, over a small backend whose articles show each rule of the protocol;
// then the databases of the sample dictionary through the lookup road.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "tools/orvelia_dictd/dict_protocol.h"
#include "tools/orvelia_dictd/road_backend.h"

namespace orvelia::dictd {
namespace {

// Two databases of fixed articles; "bad(" is a pattern it refuses.
class TableBackend : public DictBackend {
public:
    // With empty set there are neither databases nor strategies, the state
    // SaysSoWhenItHasNoDatabases asks about.
    explicit TableBackend(bool empty = false) {
        if (empty) return;
        // The order shows in the replies: lists keep it, and DEFINE ! and MATCH ! take the first
        // database that has an answer, so "words" comes before "other".
        m_databases = {{"words", "Слова"}, {"other", "Інші"}};
        // The positions matter to match(), which takes strategy 0 as the prefix search and a
        // different index as the exact one.
        m_strategies = {{"prefix", "Початок"}, {"exact", "Точно"}};
        // The "ok" article has lines that begin with dots. A line of one dot ends a text, so each
        // gets one more: ".dot line" goes out as "..dot line" and "..two" as "...two". The 3000
        // letters of "long" exceed one line of 1024 bytes.
        m_articles["words"] = {{"ok", "line one\n.dot line\n..two"},
                               {"кіт", "кіт — тварина"},
                               {"long", std::string(3000, 'x')},
                               {"both", "in words"}};
        // "both" stands in the two databases and "only" in this one, which tells the * and ! forms
        // of DEFINE apart.
        m_articles["other"] = {{"both", "in other"}, {"only", "only in other"}};
    }
    const std::vector<Entry>& databases() const override { return m_databases; }
    const std::vector<Entry>& strategies() const override { return m_strategies; }
    // The index db is not checked here, so the caller must pass one below databases().size().
    std::vector<Definition> define(std::size_t db, std::string_view word) override {
        // Plays a database that fails while being read; the session is expected to answer 420 and
        // close.
        if (word == "unreadable") throw std::runtime_error("database error");
        std::vector<Definition> out;
        for (const auto& [w, text] : m_articles[m_databases[db].name])
            if (w == word) out.push_back({w, text});
        return out;
    }
    std::vector<std::string> match(std::size_t db, std::size_t strategy, std::string_view word,
                                   std::size_t limit) override {
        // The session is expected to put this text after its 501 line and stay open.
        if (word == "bad(") throw PatternError{"unbalanced ("};
        std::vector<std::string> out;
        for (const auto& [w, text] : m_articles[m_databases[db].name]) {
            const bool hit = strategy == 0 ? w.starts_with(word) : w == word;
            // Past the limit the loop runs on but adds nothing, so the first hits in article order
            // are kept.
            if (hit && out.size() < limit) out.push_back(w);
        }
        return out;
    }
    // The text ends with a newline, and the expected SHOW INFO reply has no blank line between it
    // and the closing dot.
    std::string info(std::size_t db) const override { return "про " + m_databases[db].name + "\n"; }

private:
    std::vector<Entry> m_databases, m_strategies;
    // Keyed by database name. A vector of pairs keeps the order of the articles and would allow
    // several for one word.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_articles;
};

// One run of a fresh session: the bytes it receives, the exact bytes it must answer, and whether
// it must be closed afterwards.
struct Case {
    const char* name;
    std::string request;
    std::string reply;
    bool closes = false;
};

// Replies that several requests of the table get.
const std::string kOkArticle =
    "150 1 definitions retrieved\r\n151 \"ok\" words \"Слова\"\r\nline one\r\n..dot line\r\n"
    "...two\r\n.\r\n250 ok\r\n";
const std::string kDatabaseList =
    "110 2 databases present\r\nwords \"Слова\"\r\nother \"Інші\"\r\n.\r\n250 ok\r\n";
const std::string kStrategyList =
    "111 2 strategies available\r\nprefix \"Початок\"\r\nexact \"Точно\"\r\n.\r\n250 ok\r\n";
// DEFINE, MATCH and SHOW INFO share this answer, and the session stays open after it.
const std::string kInvalidDatabase =
    "550 invalid database, use \"SHOW DB\" for list of databases\r\n";

// A STATUS after the request under test shows whether the session goes on: after FETCH it answers
// with a count of 2, after QUIT it gets no answer.
TEST(DictSession, AnswersEachRequestByTheProtocol) {
    // Line lengths count the CR LF: 1 + 1021 + 2 is 1024 bytes, which is taken, and one letter
    // more is refused. Blank lines do not add to the count in STATUS, unknown commands do. A line
    // without its end gets no answer yet, unless it is already too long.
    const Case cases[] = {
        {"define_stuffs_dots", "DEFINE words ok\r\n", kOkArticle},
        {"define_lower_case_command_and_bare_lf", "define words кіт\n",
         "150 1 definitions retrieved\r\n151 \"кіт\" words \"Слова\"\r\nкіт — тварина\r\n.\r\n250 "
         "ok\r\n"},
        {"define_every_database", "DEFINE * both\r\n",
         "150 2 definitions retrieved\r\n151 \"both\" words \"Слова\"\r\nin words\r\n.\r\n"
         "151 \"both\" other \"Інші\"\r\nin other\r\n.\r\n250 ok\r\n"},
        {"define_first_database_that_has_it", "DEFINE ! both\r\n",
         "150 1 definitions retrieved\r\n151 \"both\" words \"Слова\"\r\nin words\r\n.\r\n250 "
         "ok\r\n"},
        {"define_first_skips_databases_without", "DEFINE ! only\r\n",
         "150 1 definitions retrieved\r\n151 \"only\" other \"Інші\"\r\nonly in other\r\n.\r\n250 "
         "ok\r\n"},
        {"define_unknown_database", "DEFINE nosuch ok\r\n", kInvalidDatabase},
        {"define_no_match", "DEFINE words nothing\r\n", "552 no match\r\n"},
        {"define_without_word", "DEFINE words\r\n", "501 syntax error, illegal parameters\r\n"},
        {"define_double_quotes", "DEFINE \"words\" \"ok\"\r\n", kOkArticle},
        {"define_single_quotes_and_backslash", "DEFINE 'words' o\\k\r\n", kOkArticle},
        {"define_open_quote", "DEFINE words \"ok\r\n", "501 syntax error, illegal parameters\r\n"},
        {"match_default_strategy", "MATCH * . b\r\n",
         "152 2 matches found\r\nwords \"both\"\r\nother \"both\"\r\n.\r\n250 ok\r\n"},
        {"match_named_strategy", "MATCH other exact only\r\n",
         "152 1 matches found\r\nother \"only\"\r\n.\r\n250 ok\r\n"},
        {"match_first_database", "MATCH ! prefix b\r\n",
         "152 1 matches found\r\nwords \"both\"\r\n.\r\n250 ok\r\n"},
        {"match_unknown_strategy", "MATCH words soundex ok\r\n",
         "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n"},
        {"match_unknown_database", "MATCH nosuch . ok\r\n", kInvalidDatabase},
        {"match_no_match", "MATCH words exact zz\r\n", "552 no match\r\n"},
        {"match_refused_pattern", "MATCH words prefix bad(\r\n",
         "501 syntax error, illegal parameters: unbalanced (\r\n"},
        {"show_db", "SHOW DB\r\n", kDatabaseList},
        {"show_databases", "show databases\r\n", kDatabaseList},
        {"show_strat", "SHOW STRAT\r\n", kStrategyList},
        {"show_strategies", "SHOW STRATEGIES\r\n", kStrategyList},
        {"show_info", "SHOW INFO other\r\n",
         "112 database information follows\r\nпро other\r\n.\r\n250 ok\r\n"},
        {"show_info_unknown", "SHOW INFO nosuch\r\n", kInvalidDatabase},
        {"show_server", "SHOW SERVER\r\n",
         "114 server information follows\r\ntest server\r\n.\r\n250 ok\r\n"},
        {"show_unknown", "SHOW TIME\r\n", "501 syntax error, illegal parameters\r\n"},
        {"client", "CLIENT dict 1.13\r\n", "250 ok\r\n"},
        {"client_without_text", "CLIENT\r\n", "501 syntax error, illegal parameters\r\n"},
        {"status", "STATUS\r\n", "210 status [requests on this connection: 1]\r\n"},
        {"option_mime", "OPTION MIME\r\nDEFINE words кіт\r\n",
         "250 ok\r\n150 1 definitions retrieved\r\n151 \"кіт\" words \"Слова\"\r\n"
         "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n"
         "кіт — тварина\r\n.\r\n250 ok\r\n"},
        {"option_unknown", "OPTION COLOUR\r\n", "503 command parameter not implemented\r\n"},
        {"auth", "AUTH user secret\r\n", "502 command not implemented\r\n"},
        {"wrong_command_keeps_connection", "FETCH ok\r\nSTATUS\r\n",
         "500 syntax error, command not recognized\r\n210 status [requests on this connection: "
         "2]\r\n"},
        {"blank_lines_ignored", "\r\n   \r\nSTATUS\r\n",
         "210 status [requests on this connection: 1]\r\n"},
        {"quit", "QUIT\r\nSTATUS\r\n", "221 bye\r\n", true},
        {"unreadable_data_ends_the_session", "DEFINE words unreadable\r\nSTATUS\r\n",
         "420 server temporarily unavailable\r\n", true},
        {"control_byte_closes", "DEFINE words o\x01k\r\nSTATUS\r\n",
         "500 syntax error, the request is not UTF-8 text\r\n", true},
        {"not_utf8_closes", "DEFINE words \xE0\xEB\r\n",
         "500 syntax error, the request is not UTF-8 text\r\n", true},
        {"overlong_utf8_closes", "DEFINE words \xC0\xAF\r\n",
         "500 syntax error, the request is not UTF-8 text\r\n", true},
        {"line_of_1024_bytes_taken", "X" + std::string(1021, 'a') + "\r\n",
         "500 syntax error, command not recognized\r\n"},
        {"line_of_1025_bytes_refused", "X" + std::string(1022, 'a') + "\r\nSTATUS\r\n",
         "500 line too long\r\n", true},
        {"endless_line_refused", std::string(5000, 'a'), "500 line too long\r\n", true},
        {"unfinished_line_waits", "STATUS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend and session for each case, so the STATUS count starts from 1 and a closed
        // session does not affect the next case.
        TableBackend backend;
        DictSession session(backend, SessionLimits{}, "test server");
        session.receive(c.request);
        EXPECT_EQ(session.answerAll(), c.reply);
        // A closing session still gives its last reply, so both are checked: QUIT must yield 221
        // bye and also leave the session closed.
        EXPECT_EQ(session.closed(), c.closes);
    }
}

TEST(DictSession, GreetsWithAMessageId) {
    TableBackend backend;
    DictSession session(backend, SessionLimits{}, "");
    const std::string hello = session.greeting();
    EXPECT_TRUE(hello.starts_with("220 orvelia-dictd <mime> <")) << hello;
    EXPECT_TRUE(hello.ends_with("@orvelia-dictd>\r\n")) << hello;
    // A second call must give a different text, because the message id at the end of the greeting
    // may not repeat.
    EXPECT_NE(hello, session.greeting());
}

TEST(DictSession, WrapsLongLinesWithinTheLineLimit) {
    TableBackend backend;
    DictSession session(backend, SessionLimits{}, "");
    session.receive("DEFINE words long\r\n");
    const std::string reply = session.answerAll();
    // Counts the article's letters over the whole reply. The status lines contain no x, so 3000 at
    // the end means that wrapping neither lost nor added a letter.
    std::size_t xs = 0;
    for (std::size_t start = 0; start < reply.size();) {
        const std::size_t end = reply.find("\r\n", start);
        // Must stop the case, since the code below computes with end, and npos would take it out
        // of the reply.
        ASSERT_NE(end, std::string::npos);
        // The 2 counts the CR LF, which belongs to the 1024 bytes.
        EXPECT_LE(end + 2 - start, 1024u);
        xs += static_cast<std::size_t>(std::count(reply.begin() + static_cast<long>(start),
                                                  reply.begin() + static_cast<long>(end), 'x'));
        start = end + 2;
    }
    EXPECT_EQ(xs, 3000u);
}

TEST(DictSession, EndsAfterItsRequestCap) {
    TableBackend backend;
    SessionLimits limits;
    limits.maxRequests = 3;
    DictSession session(backend, limits, "");
    // Five requests arrive at once. The first three are answered, then the 420 line ends the reply
    // and the rest get none.
    session.receive("STATUS\r\nSTATUS\r\nSTATUS\r\nSTATUS\r\nSTATUS\r\n");
    const std::string reply = session.answerAll();
    EXPECT_TRUE(
        reply.ends_with("210 status [requests on this connection: 3]\r\n"
                        "420 too many requests on one connection\r\n"))
        << reply;
    EXPECT_TRUE(session.closed());
}

TEST(DictSession, CapsTheAnswersOfAMatch) {
    TableBackend backend;
    SessionLimits limits;
    // The cap holds across databases: the prefix b finds "both" in each of the two, yet the reply
    // lists one and its 152 line says 1.
    limits.maxMatches = 1;
    DictSession session(backend, limits, "");
    session.receive("MATCH * prefix b\r\n");
    EXPECT_EQ(session.answerAll(), "152 1 matches found\r\nwords \"both\"\r\n.\r\n250 ok\r\n");
}

TEST(DictSession, SaysSoWhenItHasNoDatabases) {
    TableBackend backend(true);
    DictSession session(backend, SessionLimits{}, "");
    // Without strategies even the default "." names none, so MATCH answers 551 and not 552 no
    // match.
    session.receive("SHOW DB\r\nSHOW STRAT\r\nMATCH * . a\r\n");
    EXPECT_EQ(session.answerAll(),
              "554 no databases present\r\n555 no strategies available\r\n"
              "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n");
}

TEST(DictProtocol, SplitsRequestsIntoWords) {
    struct Split {
        const char* name;
        std::string line;
        // No value means the line is malformed, with an open quote or a lone backslash at its end;
        // the session answers such a request with 501.
        std::optional<std::vector<std::string>> words;
    };
    // Inside one kind of quotes the other kind is an ordinary character. A backslash takes the
    // next character as it is, so an escaped blank does not end the word. A pair of quotes with
    // nothing between them is one empty word, not none.
    const Split cases[] = {
        {"blanks", " DEFINE \t db  word ", std::vector<std::string>{"DEFINE", "db", "word"}},
        {"double_quotes", "MATCH db . \"two words\"",
         std::vector<std::string>{"MATCH", "db", ".", "two words"}},
        {"single_quotes", "'a \"b\"'", std::vector<std::string>{"a \"b\""}},
        {"escaped_quote", "\"a\\\"b\"", std::vector<std::string>{"a\"b"}},
        {"escaped_blank", "a\\ b", std::vector<std::string>{"a b"}},
        {"empty_quotes", "\"\"", std::vector<std::string>{""}},
        {"open_quote", "\"abc", std::nullopt},
        {"trailing_backslash", "abc\\", std::nullopt},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitRequest(c.line), c.words);
    }
    // Quoted goes the other way: it adds the outer quotes and puts a backslash before an inner
    // quote or backslash, so the splitting rules above read the result as one word.
    EXPECT_EQ(Quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

TEST(DictProtocol, TellsUtf8FromOtherBytes) {
    // Holds characters of two, three and four bytes besides the blanks.
    EXPECT_TRUE(IsUtf8("дітьми ꙮ 😀"));
    // These bytes would decode to U+D800.
    EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));      // a surrogate
    // They would decode to U+002F, the slash, which has a form of one byte.
    EXPECT_FALSE(IsUtf8("\xE0\x80\xAF"));      // overlong
    // They would decode to U+110000, the first number past the end.
    EXPECT_FALSE(IsUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    // 0xD0 starts a character of two bytes, and the second is not there.
    EXPECT_FALSE(IsUtf8("\xD0"));              // cut short
}

// The sample dictionary's databases, as the server answers from them.
class RoadOnSample : public ::testing::Test {
protected:
    // Runs once, so the cases share one backend. Without the sample dictionary it returns early,
    // s_backend stays null and SetUp skips each case.
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        if (!fs::exists(fs::path(ORVELIA_CD_DIR) / "tavena.mdb")) return;
        // The process id keeps runs that go on at the same time in separate folders.
        s_root = fs::path(ORVELIA_TEST_TMP) / ("dictd-road-" + std::to_string(getpid()));
        fs::create_directories(s_root / "home");
        // The variables are set before the backend is built, so code that looks them up from then
        // on finds paths under s_root and not the user's own. The 1 replaces a value that is
        // already set.
        setenv("HOME", (s_root / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (s_root / "cache").c_str(), 1);
        setenv("ODBCINI", (s_root / "home" / ".odbc.ini").c_str(), 1);
        s_backend = new RoadBackend({ORVELIA_PROGRAM_DIR, ORVELIA_CD_DIR});
    }
    static void TearDownTestSuite() {
        // The backend goes before its folder is removed. Deleting a null pointer, as after an
        // early return, does nothing.
        delete s_backend;
        s_backend = nullptr;
        // s_root is still empty when the set-up returned early, and then there is no folder to
        // remove.
        if (!s_root.empty()) std::filesystem::remove_all(s_root);
    }
    void SetUp() override {
        // A skip in SetUp also skips the body, so the cases use s_backend without checking it.
        if (!s_backend) GTEST_SKIP() << "the sample dictionary is not built";
    }
    // Turns a strategy's name into the index that match() takes, so the cases do not depend on the
    // order of the list.
    static std::size_t strategy(const char* name) {
        const auto& all = s_backend->strategies();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].name == name) return i;
        // ASSERT macros need a void function, so the failure is recorded and the case goes on with
        // strategy 0.
        ADD_FAILURE() << "no strategy " << name;
        return 0;
    }
    // Static because SetUpTestSuite runs before a fixture object exists and each case gets an
    // object of its own.
    static inline RoadBackend* s_backend = nullptr;
    static inline std::filesystem::path s_root;
};

TEST_F(RoadOnSample, MatchesByEachStrategy) {
    struct Strat {
        const char* name;
        const char* strategy;
        const char* word;
        std::vector<std::string> words;
    };
    // The case КО́С has capitals and a stress mark and must still find "коса". In "^д.ти.а$" each
    // dot has to stand for one whole letter, which takes two bytes in UTF-8. The "form" strategy
    // leads from an inflected form to its headword.
    const Strat cases[] = {
        {"prefix", "prefix", "кос", {"коса"}},
        {"prefix_case_and_stress_blind", "prefix", "КО́С", {"коса"}},
        {"exact", "exact", "коса", {"коса"}},
        {"exact_miss", "exact", "кос", {}},
        {"form", "form", "дітьми", {"дитина"}},
        {"form_of_a_verb", "form", "ходив", {"ходити"}},
        {"glob", "glob", "к?са", {"коса"}},
        {"re", "re", "^ко.а$", {"коса"}},
        {"re_letters_not_bytes", "re", "^д.ти.а$", {"дитина"}},
    };
    for (const Strat& c : cases) {
        SCOPED_TRACE(c.name);
        // "коса" is expected once here, although define() gives two articles for it.
        EXPECT_EQ(s_backend->match(0, strategy(c.strategy), c.word, 100), c.words);
    }
    // The program's suggestions, nearest first; only rows of the database.
    const Strat nearest[] = {
        {"lev_changed", "lev", "коза", {"коса"}},
        {"lev_left_out", "lev", "дтина", {"дитина"}},
        {"lev_neighbour_key", "lev", "дитинв", {"дитина"}},
    };
    for (const Strat& c : nearest) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> found =
            s_backend->match(0, strategy(c.strategy), c.word, 100);
        // Must stop the case, since front() on an empty vector is undefined.
        ASSERT_FALSE(found.empty());
        // Compares the nearest suggestion alone, as further ones may follow it.
        EXPECT_EQ(found.front(), c.words.front());
    }
    EXPECT_EQ(s_backend->match(0, strategy("lev"), "коза", 1).size(), 1u);
    // A suggestion is of use only if the database can define it, so each word found in database 4
    // must have an article there.
    for (const std::string& w : s_backend->match(4, strategy("lev"), "далеко", 100))
        EXPECT_FALSE(s_backend->define(4, w).empty()) << w;
}

TEST_F(RoadOnSample, RefusesBackReferencesAndBadExpressions) {
    // In the C++ string \\1 is the expression's \1, a reference back to the first group. The next
    // pattern has a group that is not closed.
    EXPECT_THROW(s_backend->match(0, strategy("re"), "(ко)\\1", 100), PatternError);
    EXPECT_THROW(s_backend->match(0, strategy("re"), "(ко", 100), PatternError);
}

TEST_F(RoadOnSample, StopsAtTheLimit) {
    // The expression matches a word with at least one letter, so the limit of 3 decides how many
    // come back.
    EXPECT_EQ(s_backend->match(0, strategy("re"), ".", 3).size(), 3u);
}

TEST_F(RoadOnSample, DefinesHomonymsApartAndOnlyWhereTheyHaveArticles) {
    const std::vector<DictBackend::Definition> two = s_backend->define(0, "коса");
    // Must stop the case on a different count, since two[1] is read next.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0].text, two[1].text);
    EXPECT_EQ(s_backend->define(3, "далеко").size(), 1u);
    EXPECT_EQ(s_backend->define(4, "далеко").size(), 1u);
    // "дитина" is a headword of database 0, as the matches above show, but has no article in
    // database 4, so the result is empty and not an error.
    EXPECT_TRUE(s_backend->define(4, "дитина").empty());
    EXPECT_TRUE(s_backend->define(0, "ґзґз").empty());
}

}  // namespace
}  // namespace orvelia::dictd
