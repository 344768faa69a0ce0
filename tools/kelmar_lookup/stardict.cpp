#include "tools/kelmar_lookup/stardict.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/cp1251.h"
#include "core/errors.h"
#include "core/letter_code.h"
#include "core/strings.h"
#include "db/record_types.h"
#include "index/index_files.h"
#include "render/paradigm_layouts.h"
#include "tools/kelmar_lookup/plain_text.h"

namespace kelmar::lookup {
namespace {

void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void putLittle16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void putLittle32(std::string& out, std::uint32_t v) {
    putLittle16(out, v & 0xFFFF);
    putLittle16(out, v >> 16);
}

// The file at path, written whole through a new temporary file beside it.
void writeFile(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw FileError(path, std::string("cannot create a file: ") + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The mode any new file gets under the user's umask (mkostemp's is 0600).
    const mode_t mask = umask(022);
    umask(mask);
    const bool ok = done == bytes.size() && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw FileError(path, "cannot write: " + reason);
    }
}

std::string withoutStress(std::string_view windows1251) {
    std::string out(windows1251);
    std::erase(out, '"');
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    out.erase(0, std::find_if_not(out.begin(), out.end(), blank) - out.begin());
    return out;
}

}  // namespace

int StarDictCompare(std::string_view a, std::string_view b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int d =
            lower(static_cast<unsigned char>(a[i])) - lower(static_cast<unsigned char>(b[i]));
        if (d != 0) return d;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string Dictzip(std::string_view data) {
    const std::size_t chunks = (data.size() + kDictzipChunk - 1) / kDictzipChunk;
    // XLEN holds the RA field's 4-byte head, VER, CHLEN, CHCNT and a size per chunk.
    if (10 + 2 * chunks > 0xFFFF) throw std::length_error("too much text for one dictzip file");
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start");
    std::string body;
    std::vector<std::uint32_t> sizes;
    std::vector<unsigned char> buffer(kDictzipChunk + 1024);
    // Every chunk ends in a full flush, so a reader inflates it alone; the
    // stream's end comes after the last chunk, outside every chunk's size, as
    // dictzip itself writes it (its reader wants Z_OK, not the stream's end,
    // from each chunk).
    const auto run = [&](const char* in, std::size_t length, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = static_cast<uInt>(length);
        std::size_t produced = 0;
        int rc = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            const std::size_t n = buffer.size() - z.avail_out;
            body.append(reinterpret_cast<const char*>(buffer.data()), n);
            produced += n;
        } while (rc == Z_OK && (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
        return produced;
    };
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t start = c * kDictzipChunk;
        const std::size_t produced =
            run(data.data() + start, std::min(kDictzipChunk, data.size() - start), Z_FULL_FLUSH);
        if (produced > 0xFFFF) {
            deflateEnd(&z);
            throw std::length_error("a dictzip chunk does not fit its size field");
        }
        sizes.push_back(static_cast<std::uint32_t>(produced));
    }
    run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);

    std::string out = "\x1F\x8B\x08\x04";  // deflate, FEXTRA
    putLittle32(out, 0);                   // no time
    out += '\x02';                         // best compression
    out += '\x03';                         // Unix
    putLittle16(out, static_cast<std::uint32_t>(10 + 2 * chunks));
    out += "RA";
    putLittle16(out, static_cast<std::uint32_t>(6 + 2 * chunks));
    putLittle16(out, 1);
    putLittle16(out, kDictzipChunk);
    putLittle16(out, static_cast<std::uint32_t>(chunks));
    for (const std::uint32_t s : sizes) putLittle16(out, s);
    out += body;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                            static_cast<uInt>(data.size()));
    putLittle32(out, static_cast<std::uint32_t>(crc));
    putLittle32(out, static_cast<std::uint32_t>(data.size()));
    return out;
}

StarDictWritten WriteStarDict(const std::string& folder, const std::string& name,
                              const std::string& bookname, std::vector<StarDictArticle> articles,
                              const std::vector<StarDictForm>& forms) {
    // Readers (dictzip's among them) take no dictionary without a word.
    if (articles.empty()) throw FileError(folder, "no articles to write");
    std::stable_sort(articles.begin(), articles.end(), [](const auto& a, const auto& b) {
        return StarDictCompare(a.word, b.word) < 0;
    });
    // Homonyms share one entry, their articles one after the other: the
    // readers show only the first of entries that bear the same word.
    std::vector<std::string> words, texts;
    std::unordered_map<std::int32_t, std::vector<std::uint32_t>> entriesOfArticle;
    for (StarDictArticle& a : articles) {
        if (words.empty() || words.back() != a.word) {
            words.push_back(std::move(a.word));
            texts.push_back(std::move(a.text));
        } else {
            texts.back() += "\n\n" + a.text;
        }
        auto& entries = entriesOfArticle[a.article];
        const auto entry = static_cast<std::uint32_t>(words.size() - 1);
        if (entries.empty() || entries.back() != entry) entries.push_back(entry);
    }
    std::string dict, idx;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (dict.size() + texts[i].size() > 0xFFFFFFFFu)
            throw FileError(folder, "too much text for a StarDict dictionary");
        idx += words[i];
        idx += '\0';
        putBigEndian(idx, static_cast<std::uint32_t>(dict.size()));
        putBigEndian(idx, static_cast<std::uint32_t>(texts[i].size()));
        dict += texts[i];
    }
    std::vector<std::pair<std::string, std::uint32_t>> synonyms;
    std::set<std::pair<std::string, std::uint32_t>> seen;
    for (const StarDictForm& f : forms) {
        const auto it = entriesOfArticle.find(f.article);
        if (it == entriesOfArticle.end()) continue;
        for (const std::uint32_t entry : it->second)
            if (f.form != words[entry] && seen.emplace(f.form, entry).second)
                synonyms.emplace_back(f.form, entry);
    }
    std::stable_sort(synonyms.begin(), synonyms.end(), [](const auto& a, const auto& b) {
        return StarDictCompare(a.first, b.first) < 0;
    });
    std::string syn;
    for (const auto& [form, entry] : synonyms) {
        syn += form;
        syn += '\0';
        putBigEndian(syn, entry);
    }
    const std::string base = WithSlash(folder) + name;
    writeFile(base + ".idx", idx);
    writeFile(base + ".dict.dz", Dictzip(dict));
    writeFile(base + ".syn", syn);
    // The .ifo last: a reader finds the dictionary only once it is whole.
    const std::string ifo =
        "StarDict's dict ifo file\nversion=2.4.2\nwordcount=" + std::to_string(words.size()) +
        "\nsynwordcount=" + std::to_string(synonyms.size()) +
        "\nidxfilesize=" + std::to_string(idx.size()) + "\nbookname=" + bookname +
        "\nsametypesequence=m\n";
    writeFile(base + ".ifo", ifo);
    return {base + ".ifo", words.size(), synonyms.size()};
}

std::vector<StarDictForm> ParadigmForms() {
    std::vector<StarDictForm> out;
    for (int code = 1; code <= db::kParadigmTypeCount; ++code) {
        const db::ParadigmTable& table = db::paradigmTable(code);
        const render::ParadigmType* type = render::FindParadigmType(code);
        if (!type) continue;
        db::CRecordset set(db::recordType(table.recordType));
        set.Open(table.table);
        for (; !set.IsEOF(); set.MoveNext()) {
            const std::int32_t article = set.Long(1);
            for (int k = 1; k <= type->formCount; ++k) {
                const std::size_t column = static_cast<std::size_t>(type->column(k));
                if (column == 0 || column >= static_cast<std::size_t>(table.columnCount)) continue;
                const std::string& cell = set.Text(column);
                // Variants of a cell ("ма\"тері, ма\"тір") are forms of their own.
                std::size_t start = 0;
                while (start <= cell.size()) {
                    std::size_t end = cell.find_first_of(",;", start);
                    if (end == std::string::npos) end = cell.size();
                    const std::string form = withoutStress(cell.substr(start, end - start));
                    if (!LetterCode(form).empty()) out.push_back({cp1251::ToUtf8(form), article});
                    start = end + 1;
                }
            }
        }
    }
    return out;
}

std::vector<StarDictArticle> CollectArticles(const index::IndexFiles& files,
                                             const index::Dictionary* dictionary,
                                             const RowPageFn& page) {
    std::vector<StarDictArticle> out;
    for (int row = 0; row < files.rowCount(); ++row) {
        if (dictionary && !files.HasDictionaryArticle(row, *dictionary)) continue;
        const std::string* html = page(row);
        if (!html) continue;
        const index::HeadwordText head = files.ReadHeadwordText(row);
        out.push_back({cp1251::ToUtf8(head.text), PageToText(*html), head.article});
    }
    return out;
}

}  // namespace kelmar::lookup
