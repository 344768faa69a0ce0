// Writes small index files for tests, byte by byte, so that tests can also
// write what a good builder never would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "index/index_format.h"

namespace kelmar::testing {

inline void put32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Text stored shifted by K, with a zero end mark when it is shorter than the field.
inline std::string shifted(const std::string& text, std::size_t width) {
    std::string out;
    for (char c : text) out += static_cast<char>(static_cast<unsigned char>(c) - index::kHeadwordShift);
    if (out.size() < width) out.resize(width, '\0');
    return out;
}

struct HeadwordRecord {
    std::int32_t article = 0;
    std::string text;   // Windows-1251, may hold stress quotes
    int width = -1;     // field width n; -1: text length + 1
    std::int32_t phras = -1, syn = -1, ant = -1;
    std::string rawField;  // when set, written instead of the shifted text
};

inline std::string headwordRecordBytes(const HeadwordRecord& r) {
    const std::string field = !r.rawField.empty()
        ? r.rawField
        : shifted(r.text, r.width < 0 ? r.text.size() + 1 : static_cast<std::size_t>(r.width));
    std::string out;
    put32(out, r.article);
    put32(out, r.width < 0 ? static_cast<std::int32_t>(field.size()) : r.width);
    out += field.substr(0, r.width < 0 ? field.size() : static_cast<std::size_t>(r.width));
    put32(out, r.phras);
    put32(out, r.syn);
    put32(out, r.ant);
    return out;
}

inline std::string transcriptionRecordBytes(const std::string& t, int width = -1) {
    std::string out;
    put32(out, width < 0 ? static_cast<std::int32_t>(t.size()) : width);
    out += t;
    return out;
}

// Records laid out in order, each offset pointing at its record; `gap` bytes of
// junk stand between records.
inline void writeIndex(const std::filesystem::path& dir, const std::vector<HeadwordRecord>& words,
                       const std::vector<std::string>& transcriptions, std::size_t gap = 0) {
    std::filesystem::create_directories(dir);
    std::string ind, orf, tind, torf;
    for (const auto& w : words) {
        orf += std::string(gap, '\x55');
        put32(ind, static_cast<std::int32_t>(orf.size()));
        orf += headwordRecordBytes(w);
    }
    for (const auto& t : transcriptions) {
        torf += std::string(gap, '\x55');
        put32(tind, static_cast<std::int32_t>(torf.size()));
        torf += transcriptionRecordBytes(t);
    }
    writeFile(dir / "rlist.ind", ind);
    writeFile(dir / "rlist.orf", orf);
    writeFile(dir / "tlist.ind", tind);
    writeFile(dir / "tlist.orf", torf);
}

}  // namespace kelmar::testing
