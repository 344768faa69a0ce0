// The form-index reader over arbitrary file contents. The checksum is put
// right first (half of the runs), so the checks behind it are reached too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "index/form_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool fixChecksum = data[0] & 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (fixChecksum && bytes.size() >= kelmar::index::kFormIndexChecksumOffset + 8) {
        const std::uint64_t sum = kelmar::index::FormIndexChecksum(bytes);
        std::memcpy(bytes.data() + kelmar::index::kFormIndexChecksumOffset, &sum, sizeof sum);
    }
    kelmar::index::FormIndex forms;
    if (forms.OpenBytes(bytes) != kelmar::index::FormIndex::OpenResult::Ok) return 0;
    // Codes made of the input's own bytes, and the edges.
    for (const std::string& code : {std::string("0101"), std::string("3333"), std::string(""),
                                    std::string("01"), bytes.substr(0, 16)}) {
        for (const auto& hit : forms.Find(code)) {
            const auto word = forms.Headword(hit.row);
            if (word) (void)kelmar::index::FormCellName(word->type, hit.cell, word->feminine);
        }
        (void)forms.SearchRow(code);
    }
    const int rows = forms.rowCount();
    for (int row : {-1, 0, 1, rows / 2, rows - 1, rows}) (void)forms.Headword(row);
    return 0;
}
