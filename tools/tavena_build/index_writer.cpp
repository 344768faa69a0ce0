/*
 * Writes the headword and transcription lists, each as a pair of files: records back to back in
 * .orf, and their 4-byte offsets in .ind. One loop fills both pairs, so entry i in either index
 * belongs to row i.
 */
#include "tools/tavena_build/index_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "index/index_format.h"

namespace kelmar::builder {
namespace {

// Lowest byte first, whatever the host's byte order: 258 becomes 02 01 00 00.
void put32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::int32_t marker(std::size_t count) {
    return count == 0 ? index::kNoArticle : static_cast<std::int32_t>(count);
}

}  // namespace

std::string HeadwordRecord(const Row& row) {
    std::string out;
    put32(out, row.article);
    // The length counts the closing zero byte, which is added unshifted.
    put32(out, static_cast<std::int32_t>(row.headword.size() + 1));
    for (char c : row.headword)
        out += static_cast<char>(static_cast<unsigned char>(c) - index::kHeadwordShift);
    out += '\0';
    put32(out, marker(row.units.size()));
    put32(out, marker(row.synonyms.size()));
    put32(out, marker(row.antonyms.size()));
    return out;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw FileError(path, std::string("cannot create: ") + std::strerror(errno));
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved because fclose may change errno.
    const int saved = errno;
    // Closing comes first in the test so that it happens even after a failed write; it can also
    // fail itself while flushing.
    if (std::fclose(f) != 0 || !ok)
        throw FileError(path, std::string("cannot write: ") + std::strerror(ok ? errno : saved));
}

void WriteIndexFiles(const Dictionary& dict, const std::string& dir) {
    std::string rind, rorf, tind, torf;
    rind.reserve(dict.rows.size() * 4);
    tind.reserve(dict.rows.size() * 4);
    for (const Row& row : dict.rows) {
        // Taken before appending: a first headword of 5 bytes makes a 26-byte record, so the
        // offsets start 0, 26.
        put32(rind, static_cast<std::int32_t>(rorf.size()));
        rorf += HeadwordRecord(row);
        put32(tind, static_cast<std::int32_t>(torf.size()));
        put32(torf, static_cast<std::int32_t>(row.transcription.size()));
        torf += row.transcription;
    }
    WriteWholeFile(dir + "/rlist.ind", rind);
    WriteWholeFile(dir + "/rlist.orf", rorf);
    WriteWholeFile(dir + "/tlist.ind", tind);
    WriteWholeFile(dir + "/tlist.orf", torf);
}

}  // namespace kelmar::builder
