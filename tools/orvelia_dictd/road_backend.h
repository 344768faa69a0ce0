// The DICT databases over the same road as kelmar-lookup: the index files and
// the database of a data set, read only, articles as `kelmar-lookup --text`
// prints them. One instance per process (the record sets are process-wide);
// one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tools/orvelia_dictd/dict_protocol.h"

namespace orvelia::dictd {

struct RoadOptions {
    std::string programDir;  // the index files
    std::string cdDir;       // tavena.mdb
    // The form index, from the user's cache folder.
    bool formIndex = true;
    // Bytes of article text kept for the next asker (the data never changes
    // under a running server); 0 composes every answer anew.
    std::size_t articleCacheBytes = 16u << 20;
};

class RoadBackend : public DictBackend {
public:
    // Opens the data set through a look-up session of kelmar-lookup; throws
    // kelmar::lookup::SessionError, kelmar::FileError, kelmar::DatabaseError.
    // The form index is opened from the cache folder, built there first when
    // it is missing; without one the "form" strategy is left out and
    // formIndexProblem() says why.
    explicit RoadBackend(const RoadOptions& options);
    ~RoadBackend() override;

    const std::vector<Entry>& databases() const override;
    const std::vector<Entry>& strategies() const override;
    std::vector<Definition> define(std::size_t database, std::string_view word) override;
    std::vector<std::string> match(std::size_t database, std::size_t strategy,
                                   std::string_view word, std::size_t limit) override;
    std::string info(std::size_t database) const override;

    const std::string& formIndexProblem() const;
    int rowCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace orvelia::dictd
