// One DICT protocol session (RFC 2229), independent of sockets: bytes come in,
// reply bytes go out. The server owns the socket and its timers; everything
// the protocol itself bounds (line length, junk, request count) is here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelia::dictd {

// What the session answers from. Names and descriptions are UTF-8.
class DictBackend {
public:
    struct Entry {
        std::string name, description;
    };
    struct Definition {
        std::string word;  // the headword as the article names it
        std::string text;  // UTF-8 lines parted by '\n'
    };
    struct Match {
        std::size_t database;
        std::string word;
    };

    virtual ~DictBackend() = default;
    virtual const std::vector<Entry>& databases() const = 0;
    // The first strategy is the default one ("." in MATCH).
    virtual const std::vector<Entry>& strategies() const = 0;
    // The articles of word in the database, in list order. Any exception of
    // these three ends the session with 420.
    virtual std::vector<Definition> define(std::size_t database, std::string_view word) = 0;
    // The headwords of the database that the strategy matches, at most limit.
    // Throws PatternError for a pattern the strategy refuses.
    virtual std::vector<std::string> match(std::size_t database, std::size_t strategy,
                                           std::string_view word, std::size_t limit) = 0;
    // The text of SHOW INFO.
    virtual std::string info(std::size_t database) const = 0;
};

struct PatternError {
    std::string message;
};

struct SessionLimits {
    std::size_t maxLine = 1024;  // bytes of a request line with its CRLF
    std::size_t maxRequests = 100000;
    std::size_t maxMatches = 1000;  // answers of one MATCH
};

class DictSession {
public:
    // backend is the caller's and must outlive the session.
    DictSession(DictBackend& backend, SessionLimits limits, std::string serverText);

    // The 220 banner, sent once at connect.
    std::string greeting();
    // Takes bytes the client sent. The session keeps at most one request
    // line beyond what it has answered; the caller reads no more while
    // buffered() is over the line limit.
    void receive(std::string_view bytes);
    // Answers the next whole request line, if there is one; nothing when none
    // is waiting or the session is closed. A request that ends the session
    // (QUIT, junk, an over-long line, the request cap) sets closed().
    std::optional<std::string> answerNext();
    // Everything answerNext would give now, joined (for tests and small callers).
    std::string answerAll();

    bool closed() const { return m_closed; }
    std::size_t buffered() const { return m_input.size(); }
    std::size_t requests() const { return m_requests; }
    const std::string& client() const { return m_client; }

private:
    std::string answer(std::string_view line);
    std::string define(const std::vector<std::string>& args);
    std::string match(const std::vector<std::string>& args);
    std::string show(const std::vector<std::string>& args);
    std::string textBlock(std::string_view text) const;
    // Index of the named database; nullopt when unknown ("*" and "!" are
    // handled by the callers).
    std::optional<std::size_t> databaseIndex(std::string_view name) const;
    // The databases a DEFINE or MATCH names, in order: every one for "*" and
    // "!", else the named one; nothing when it is unknown.
    std::optional<std::vector<std::size_t>> databaseOrder(std::string_view name) const;

    DictBackend& m_backend;
    SessionLimits m_limits;
    std::string m_serverText;
    std::string m_input;
    std::string m_client;
    std::size_t m_requests = 0;
    bool m_mime = false;
    bool m_closed = false;
};

// Splits a request line into words: blanks part them, single or double quotes
// hold blanks, a backslash takes the next character as it is. Nothing when a
// quote is left open or the line ends in a backslash.
std::optional<std::vector<std::string>> SplitRequest(std::string_view line);

// Whether the bytes are UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

// A word as the protocol quotes it in replies: in double quotes, with
// backslashes before quotes and backslashes.
std::string Quoted(std::string_view word);

}  // namespace orvelia::dictd
