// The sample dictionary of the build with its form index: a private copy of
// the database, the build's index files, a private HOME and cache folder, the
// index built once for the suite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/data_source.h"
#include "index/form_index.h"
#include "index/index_files.h"

namespace kelmar::testing {

class FormSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        root = fs::path(ORVELIA_TEST_TMP) / ("form-sample-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "cd");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("ODBCINI", (root / "home" / ".odbc.ini").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        fs::copy_file(fs::path(ORVELIA_CD_DIR) / db::kDatabaseFileName, database());
        db::RegisterDataSource((root / "cd").string() + "/");
        ASSERT_TRUE(files.Open(ORVELIA_PROGRAM_DIR, index::IndexFiles::Locking::Shared));
        source = index::DescribeFormIndexSource(database(), ORVELIA_PROGRAM_DIR);
        index::BuildFormIndex(source, files.rowCount(), cachePath());
        ASSERT_EQ(forms.Open(cachePath(), source), index::FormIndex::OpenResult::Ok);
    }
    static void TearDownTestSuite() {
        forms.Close();
        files.Close();
        std::filesystem::remove_all(root);
    }
    static std::string database() { return (root / "cd" / db::kDatabaseFileName).string(); }
    static std::string cachePath() { return index::FormIndexCachePath(database()); }

    static inline std::filesystem::path root;
    static inline index::IndexFiles files;
    static inline index::FormIndexSource source;
    static inline index::FormIndex forms;
};

}  // namespace kelmar::testing
