// Filters on an Access file through MDBTools, beside the same table in the
// SQLite copy that tavena-build --from-access makes, all through the record
// set the program uses: a keyed filter on an indexed column and on one
// without an index, and a ">=" filter, each opened and read to its first
// record as a selection does. Prints the cost per row of the table and what
// it comes to at the dictionary's 151973 headwords.
//
// Runs on the Northwind samples kept beside the project (both of them), on
// their largest table, "Order Details"; skips when they are not there. Each
// database is measured in a program of its own: the driver manager keeps
// what it learnt about a data source for the process.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/data_source.h"
#include "db/recordset.h"
#include "platform/odbc_installer.h"

namespace {

namespace fs = std::filesystem;
using kelmar::db::CRecordset;

constexpr int kHeadwords = 151973;
constexpr const char* kTable = "Order Details";
constexpr const char* kDatabaseVariable = "KELMAR_ACCESS_BENCH_DB";

constexpr kelmar::db::ColumnDesc kColumns[] = {
    {"OrderID", kelmar::db::FieldKind::Long},
    {"ProductID", kelmar::db::FieldKind::Long},
    {"Quantity", kelmar::db::FieldKind::Int},
};
constexpr kelmar::db::RecordTypeDesc kOrderDetails{"COrderDetails", kColumns};
// A table of three rows: what a query costs before any row is scanned.
constexpr kelmar::db::ColumnDesc kShipperColumns[] = {{"ShipperID", kelmar::db::FieldKind::Long}};
constexpr kelmar::db::RecordTypeDesc kShippers{"CShippers", kShipperColumns};

struct Filter {
    const char* name;
    const char* column;  // the filters are "column op n" with n from the table
    const char* op;
    bool match = true;  // false: n matches no row (-1)
};
// OrderID has an index in the Access file (and gets one in the SQLite copy
// below); Quantity has none in either.
constexpr Filter kFilters[] = {
    {"indexed = n", "OrderID", "="},
    {"unindexed = n", "Quantity", "="},
    {"indexed >= n", "OrderID", ">="},
    // Finding nothing costs a whole scan unless the index is used.
    {"indexed = none", "OrderID", "=", false},
};

// Values of column in the SQLite copy, to filter on.
std::vector<int> values(const fs::path& copy, const char* column) {
    sqlite3* db = nullptr;
    std::vector<int> v;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql =
            std::string("SELECT \"") + column + "\" FROM \"" + kTable + "\" ORDER BY rowid";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) v.push_back(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return v;
}

int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The measurements of one database, in this program.
int measureOne(const fs::path& database, const fs::path& copy, int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const fs::path home = fs::path(ACCESS_BENCH_TMP) / ("odbc-home-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
    const std::string attributes = std::string("DSN=") + kelmar::db::kDataSourceName + '\0' +
                                   "DBQ=" + database.string() + '\0' + '\0';
    kelmar::db::UseCyrillicJet3Text();
    if (!kelmar::platform::odbcInstaller().configDataSource(kelmar::db::kAccessDriverName,
                                                            attributes)) {
        std::fprintf(stderr, "cannot register %s\n", database.c_str());
        return 1;
    }
    const std::string label =
        database.filename().string() + (kelmar::platform::databaseFormat(database.string()) ==
                                                kelmar::platform::DatabaseFormat::Jet
                                            ? " (MDBTools)"
                                            : " (SQLite copy)");
    const std::vector<int> orders = values(copy, "OrderID");
    const std::vector<int> quantities = values(copy, "Quantity");
    const auto rowCount = static_cast<double>(orders.size());
    if (orders.empty()) throw std::runtime_error("no rows in the copy");

    CRecordset rs(kOrderDetails);
    rs.Open(kTable);
    for (const Filter& f : kFilters) {
        const std::vector<int>& from = std::string(f.column) == "OrderID" ? orders : quantities;
        const std::string name = label + " " + kTable + " " + f.name;
        benchmark::RegisterBenchmark(
            name.c_str(),
            [&rs, &from, f, rowCount](benchmark::State& s) {
                std::mt19937 random(20261218);
                std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
                double total = 0;
                for (auto _ : s) {
                    const auto start = std::chrono::steady_clock::now();
                    rs.SetFilter(std::string(f.column) + " " + f.op + " " +
                                 std::to_string(f.match ? from[pick(random)] : -1));
                    rs.Requery();
                    benchmark::DoNotOptimize(rs.Long(0));
                    const std::chrono::duration<double> took =
                        std::chrono::steady_clock::now() - start;
                    s.SetIterationTime(took.count());
                    total += took.count();
                }
                // Per row of the table, and scaled to a table of the headwords' size.
                const double perRow = total / static_cast<double>(s.iterations()) / rowCount;
                s.counters["ns_per_row"] = perRow * 1e9;
                s.counters["ms_at_151973"] = perRow * kHeadwords * 1e3;
            })
            ->UseManualTime()
            ->MinTime(0.5)
            ->Unit(benchmark::kMicrosecond);
    }
    CRecordset small(kShippers);
    small.Open("Shippers");
    benchmark::RegisterBenchmark((label + " Shippers (3 rows) ShipperID = 2").c_str(),
                                 [&small](benchmark::State& s) {
                                     small.SetFilter("ShipperID = 2");
                                     for (auto _ : s) {
                                         small.Requery();
                                         benchmark::DoNotOptimize(small.Long(0));
                                     }
                                 })
        ->MinTime(0.5)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(home);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* database = std::getenv(kDatabaseVariable))
        return measureOne(database, std::getenv("KELMAR_ACCESS_BENCH_COPY"), argc, argv);

    const fs::path fixtures = fs::path(ORVELIA_FIXTURES) / "access";
    const fs::path tmp = fs::path(ACCESS_BENCH_TMP);
    int failed = 0;
    for (const char* file : {"nwind.mdb", "nwind-cp1251.mdb"}) {
        const fs::path source = fixtures / file;
        if (!fs::exists(source)) {
            std::printf("skipped: no Access fixture at %s\n", source.c_str());
            continue;
        }
        fs::create_directories(tmp);
        const fs::path copy = tmp / (std::string("copy-") + file);
        if (run({TAVENA_BUILD_PATH, "--from-access", "--force", source.string(), copy.string()}) !=
            0) {
            std::fprintf(stderr, "tavena-build --from-access %s failed\n", source.c_str());
            return 1;
        }
        // The keyed column gets the index that the copy of a dictionary table
        // gets for its Field1; Northwind's tables are not ours, so none came.
        sqlite3* db = nullptr;
        sqlite3_open(copy.c_str(), &db);
        sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS od_OrderID ON \"Order Details\" (OrderID)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        setenv("KELMAR_ACCESS_BENCH_COPY", copy.c_str(), 1);
        for (const fs::path& database : {source, copy}) {
            setenv(kDatabaseVariable, fs::canonical(database).c_str(), 1);
            std::vector<std::string> args = {"/proc/self/exe"};
            for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
            failed |= run(args) != 0;
        }
        unsetenv(kDatabaseVariable);
    }
    return failed;
}
