#include "tools/orvelia_dictd/dict_protocol.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

namespace orvelia::dictd {
namespace {

constexpr std::string_view kCrlf = "\r\n";

// Replies of one line, by the protocol's codes.
constexpr std::string_view kOk = "250 ok\r\n";
constexpr std::string_view kBye = "221 bye\r\n";
constexpr std::string_view kUnknownCommand = "500 syntax error, command not recognized\r\n";
constexpr std::string_view kJunk = "500 syntax error, the request is not UTF-8 text\r\n";
constexpr std::string_view kLineTooLong = "500 line too long\r\n";
constexpr std::string_view kBadParameters = "501 syntax error, illegal parameters\r\n";
constexpr std::string_view kNotImplemented = "502 command not implemented\r\n";
constexpr std::string_view kParameterNotImplemented = "503 command parameter not implemented\r\n";
constexpr std::string_view kInvalidDatabase =
    "550 invalid database, use \"SHOW DB\" for list of databases\r\n";
constexpr std::string_view kInvalidStrategy =
    "551 invalid strategy, use \"SHOW STRAT\" for a list of strategies\r\n";
constexpr std::string_view kNoMatch = "552 no match\r\n";
constexpr std::string_view kNoDatabases = "554 no databases present\r\n";
constexpr std::string_view kNoStrategies = "555 no strategies available\r\n";
constexpr std::string_view kUnavailable = "420 server temporarily unavailable\r\n";
constexpr std::string_view kTooManyRequests = "420 too many requests on one connection\r\n";
constexpr std::string_view kMimeHeader =
    "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n";

constexpr std::string_view kHelp =
    "DEFINE database word         -- look up word in database\n"
    "MATCH database strategy word -- match word in database using strategy\n"
    "SHOW DB                      -- list all accessible databases\n"
    "SHOW DATABASES               -- list all accessible databases\n"
    "SHOW STRAT                   -- list available matching strategies\n"
    "SHOW STRATEGIES              -- list available matching strategies\n"
    "SHOW INFO database           -- provide information about the database\n"
    "SHOW SERVER                  -- provide site-specific information\n"
    "OPTION MIME                  -- use MIME headers\n"
    "CLIENT info                  -- identify client to server\n"
    "STATUS                       -- display timing information\n"
    "HELP                         -- display this help information\n"
    "QUIT                         -- terminate connection\n"
    "\n"
    "Databases: \"*\" is every database, \"!\" the first one that has the word.\n";

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool sameWord(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

// The length of the longest UTF-8 prefix of s that fits in limit bytes
// without cutting a character.
std::size_t cutAt(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s.size();
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n == 0 ? limit : n;
}

std::string messageId() {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return "<" + std::to_string(getpid()) + "." + std::to_string(++counter) + "." +
           std::to_string(now) + "@orvelia-dictd>";
}

std::string countLine(int code, std::size_t n, std::string_view what) {
    return std::to_string(code) + " " + std::to_string(n) + " " + std::string(what) + "\r\n";
}

}  // namespace

std::optional<std::vector<std::string>> SplitRequest(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (true) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i == line.size()) break;
        std::string word;
        const char quote = (line[i] == '"' || line[i] == '\'') ? line[i++] : '\0';
        bool closed = quote == '\0';
        while (i < line.size()) {
            const char c = line[i];
            if (quote != '\0' && c == quote) {
                ++i;
                closed = true;
                break;
            }
            if (quote == '\0' && blank(c)) break;
            if (c == '\\') {
                if (++i == line.size()) return std::nullopt;
            }
            word += line[i++];
        }
        if (!closed) return std::nullopt;
        words.push_back(std::move(word));
    }
    return words;
}

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b >> 5) == 0x6) {
            n = 2;
            cp = b & 0x1F;
        } else if ((b >> 4) == 0xE) {
            n = 3;
            cp = b & 0x0F;
        } else if ((b >> 3) == 0x1E) {
            n = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

std::string Quoted(std::string_view word) {
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

DictSession::DictSession(DictBackend& backend, SessionLimits limits, std::string serverText)
    : m_backend(backend), m_limits(limits), m_serverText(std::move(serverText)) {}

std::string DictSession::greeting() { return "220 orvelia-dictd <mime> " + messageId() + "\r\n"; }

void DictSession::receive(std::string_view bytes) {
    if (!m_closed) m_input.append(bytes);
}

std::optional<std::string> DictSession::answerNext() {
    while (!m_closed) {
        const std::size_t end = m_input.find('\n');
        if (end == std::string::npos) {
            // No end in sight within the limit: the line is too long already.
            if (m_input.size() >= m_limits.maxLine) {
                m_closed = true;
                m_input.clear();
                return std::string(kLineTooLong);
            }
            return std::nullopt;
        }
        if (end + 1 > m_limits.maxLine) {
            m_closed = true;
            m_input.clear();
            return std::string(kLineTooLong);
        }
        std::string line = m_input.substr(0, end);
        m_input.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are no requests.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (++m_requests > m_limits.maxRequests) {
            m_closed = true;
            m_input.clear();
            return std::string(kTooManyRequests);
        }
        return answer(line);
    }
    return std::nullopt;
}

std::string DictSession::answerAll() {
    std::string out;
    while (const auto reply = answerNext()) out += *reply;
    return out;
}

std::string DictSession::answer(std::string_view line) {
    const bool control = std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && c != '\t') || b == 0x7F;
    });
    if (control || !IsUtf8(line)) {
        m_closed = true;
        m_input.clear();
        return std::string(kJunk);
    }
    const std::optional<std::vector<std::string>> words = SplitRequest(line);
    if (!words) return std::string(kBadParameters);
    if (words->empty()) return std::string(kUnknownCommand);
    const std::vector<std::string>& w = *words;
    const std::string command = upper(w[0]);
    try {
        if (command == "DEFINE") return define(w);
        if (command == "MATCH") return match(w);
        if (command == "SHOW") return show(w);
    } catch (const std::exception&) {
        // The data could not be read (a database or file error): this
        // client is told so and let go; the server goes on.
        m_closed = true;
        m_input.clear();
        return std::string(kUnavailable);
    }
    if (command == "CLIENT") {
        if (w.size() < 2) return std::string(kBadParameters);
        m_client.clear();
        for (std::size_t i = 1; i < w.size(); ++i) m_client += (i > 1 ? " " : "") + w[i];
        return std::string(kOk);
    }
    if (command == "STATUS") {
        if (w.size() != 1) return std::string(kBadParameters);
        return "210 status [requests on this connection: " + std::to_string(m_requests) + "]\r\n";
    }
    if (command == "HELP") {
        if (w.size() != 1) return std::string(kBadParameters);
        return "113 help text follows\r\n" + textBlock(kHelp) + std::string(kOk);
    }
    if (command == "OPTION") {
        if (w.size() != 2) return std::string(kBadParameters);
        if (!sameWord(w[1], "MIME")) return std::string(kParameterNotImplemented);
        m_mime = true;
        return std::string(kOk);
    }
    if (command == "QUIT") {
        m_closed = true;
        m_input.clear();
        return std::string(kBye);
    }
    if (command == "AUTH" || command == "SASLAUTH" || command == "SASLRESP")
        return std::string(kNotImplemented);
    return std::string(kUnknownCommand);
}

std::optional<std::size_t> DictSession::databaseIndex(std::string_view name) const {
    const auto& dbs = m_backend.databases();
    for (std::size_t i = 0; i < dbs.size(); ++i)
        if (dbs[i].name == name) return i;
    return std::nullopt;
}

std::optional<std::vector<std::size_t>> DictSession::databaseOrder(std::string_view name) const {
    std::vector<std::size_t> order;
    if (name == "*" || name == "!") {
        for (std::size_t i = 0; i < m_backend.databases().size(); ++i) order.push_back(i);
    } else if (const auto i = databaseIndex(name)) {
        order.push_back(*i);
    } else {
        return std::nullopt;
    }
    return order;
}

std::string DictSession::define(const std::vector<std::string>& w) {
    if (w.size() != 3) return std::string(kBadParameters);
    const auto& dbs = m_backend.databases();
    const std::optional<std::vector<std::size_t>> order = databaseOrder(w[1]);
    if (!order) return std::string(kInvalidDatabase);
    const bool firstOnly = w[1] == "!";
    std::string body;
    std::size_t count = 0;
    for (const std::size_t db : *order) {
        const std::vector<DictBackend::Definition> found = m_backend.define(db, w[2]);
        for (const DictBackend::Definition& d : found) {
            body += "151 " + Quoted(d.word) + " " + dbs[db].name + " " +
                    Quoted(dbs[db].description) + std::string(kCrlf) + textBlock(d.text);
            ++count;
        }
        if (firstOnly && !found.empty()) break;
    }
    if (count == 0) return std::string(kNoMatch);
    return countLine(150, count, "definitions retrieved") + body + std::string(kOk);
}

std::string DictSession::match(const std::vector<std::string>& w) {
    if (w.size() != 4) return std::string(kBadParameters);
    const auto& dbs = m_backend.databases();
    const auto& strategies = m_backend.strategies();
    const std::optional<std::vector<std::size_t>> order = databaseOrder(w[1]);
    if (!order) return std::string(kInvalidDatabase);
    const bool firstOnly = w[1] == "!";
    std::optional<std::size_t> strategy;
    if (w[2] == "." && !strategies.empty()) strategy = 0;
    for (std::size_t i = 0; i < strategies.size() && !strategy; ++i)
        if (sameWord(strategies[i].name, w[2])) strategy = i;
    if (!strategy) return std::string(kInvalidStrategy);
    std::string body;
    std::size_t count = 0;
    try {
        for (const std::size_t db : *order) {
            if (count >= m_limits.maxMatches) break;
            const std::vector<std::string> found =
                m_backend.match(db, *strategy, w[3], m_limits.maxMatches - count);
            for (const std::string& word : found)
                body += dbs[db].name + " " + Quoted(word) + std::string(kCrlf);
            count += found.size();
            if (firstOnly && !found.empty()) break;
        }
    } catch (const PatternError& e) {
        return "501 syntax error, illegal parameters: " + e.message + std::string(kCrlf);
    }
    if (count == 0) return std::string(kNoMatch);
    return countLine(152, count, "matches found") + textBlock(body) + std::string(kOk);
}

std::string DictSession::show(const std::vector<std::string>& w) {
    if (w.size() < 2) return std::string(kBadParameters);
    const std::string what = upper(w[1]);
    const bool listing = what == "DB" || what == "DATABASES" || what == "STRAT" ||
                         what == "STRATEGIES" || what == "SERVER";
    if (listing && w.size() != 2) return std::string(kBadParameters);
    if (what == "DB" || what == "DATABASES" || what == "STRAT" || what == "STRATEGIES") {
        const bool databases = what == "DB" || what == "DATABASES";
        const auto& entries = databases ? m_backend.databases() : m_backend.strategies();
        if (entries.empty()) return std::string(databases ? kNoDatabases : kNoStrategies);
        std::string body;
        for (const auto& e : entries) body += e.name + " " + Quoted(e.description) + "\n";
        return countLine(databases ? 110 : 111, entries.size(),
                         databases ? "databases present" : "strategies available") +
               textBlock(body) + std::string(kOk);
    }
    if (what == "INFO") {
        if (w.size() != 3) return std::string(kBadParameters);
        const auto db = databaseIndex(w[2]);
        if (!db) return std::string(kInvalidDatabase);
        return "112 database information follows\r\n" + textBlock(m_backend.info(*db)) +
               std::string(kOk);
    }
    if (what == "SERVER")
        return "114 server information follows\r\n" + textBlock(m_serverText) + std::string(kOk);
    return std::string(kBadParameters);
}

std::string DictSession::textBlock(std::string_view text) const {
    // A line of the block, its dot doubled, fits in the protocol's 1024 bytes
    // with its CRLF; longer lines are parted at a character's boundary.
    constexpr std::size_t kRoom = 1024 - 2 - 1;
    std::string out;
    if (m_mime) out += kMimeHeader;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        do {
            const std::size_t n = cutAt(line, kRoom);
            if (!line.empty() && line.front() == '.') out += '.';
            out.append(line.substr(0, n));
            out += kCrlf;
            line.remove_prefix(n);
        } while (!line.empty());
        if (end == text.size()) break;
        start = end + 1;
    }
    out += ".\r\n";
    return out;
}

}  // namespace orvelia::dictd
