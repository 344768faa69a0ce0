// Re-query speed of the record sets on the full-size synthetic dictionary,
// each beside the same query made straight through the sqlite3 C API (the
// floor). Prints median, p99 and the ratio to the floor at the end.
//
// The database: the folder named by KELMAR_BENCH_CD (holding tavena.mdb), or
// else a set of 151973 headwords generated with tavena-build into a scratch
// folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/data_source.h"
#include "db/record_types.h"
#include "tests/bench/full_set.h"

namespace {

namespace fs = std::filesystem;
using kelmar::db::CRecordset;

// Both the number of filters drawn per query shape and the fixed iteration count of each
// benchmark, so a run uses each entry of its filter list once.
constexpr int kQueries = 4096;

struct Samples {
    std::vector<double> us;
    // Sorts a copy, so the samples keep the order in which they were taken. The rank is truncated,
    // not interpolated: with 4096 samples 0.5 gives index 2047 and 0.99 gives index 4054. Without
    // samples the result is 0.
    double quantile(double q) const {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[static_cast<std::size_t>(q * static_cast<double>(s.size() - 1))];
    }
};
// Keyed by "case / road", for instance "nom Field1 = n / odbc". The measuring code fills it and
// the closing table in main looks the same keys up, so both must spell them alike.
std::map<std::string, Samples> g_samples;

fs::path prepareDatabase() {
    // A folder given this way is taken as it is; a missing database shows up only when main opens
    // it.
    if (const char* cd = std::getenv("KELMAR_BENCH_CD")) return cd;
    const fs::path out = fs::path(DB_BENCH_TMP) / "synthetic";
    const fs::path mdb = out / "cd" / "tavena.mdb";
    if (!bench::MakeSyntheticSet(out) || !fs::exists(mdb))
        throw std::runtime_error("tavena-build --synthetic failed");
    return out / "cd";
}

struct Workload {
    std::vector<std::string> nomFilters, paradigmFilters, searchFilters;
};

// A statement that fails to prepare leaves stmt null; stepping it then returns an error instead of
// a row, and the caller gets an empty list. The text pointer lasts only until the next step, so
// each value is copied into a string.
std::vector<std::string> column(sqlite3* db, const char* sql) {
    std::vector<std::string> values;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return values;
}

Workload makeWorkload(sqlite3* db) {
    // The fixed seed repeats the same draws from run to run on the same data, which keeps the
    // figures comparable. Adding or reordering a draw in the loop below changes all later filters.
    std::mt19937 random(20261218);
    auto pick = [&](const std::vector<std::string>& from) {
        // Draws with replacement, so a filter may occur more than once. The upper bound size() - 1
        // would wrap around on an empty list.
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const auto articles = column(db, "SELECT Field1 FROM nom");
    const auto nouns = column(db, "SELECT Field1 FROM imen");
    const auto digits = column(db, "SELECT Digit FROM nom");
    if (articles.empty() || nouns.empty()) throw std::runtime_error("empty dictionary");
    Workload w;
    for (int i = 0; i < kQueries; ++i) {
        w.nomFilters.push_back(kelmar::db::articleFilter(std::stoi(pick(articles))));
        w.paradigmFilters.push_back(kelmar::db::articleFilter(std::stoi(pick(nouns))));
        // What a user types: the first two to five letters of some headword.
        const std::string code = pick(digits);
        const std::size_t letters = std::uniform_int_distribution<std::size_t>(2, 5)(random);
        // A letter takes two characters of the code, so three letters cut it to its first six. A
        // shorter code is used whole.
        w.searchFilters.push_back(*kelmar::db::searchFilter(code.substr(0, 2 * letters)));
    }
    return w;
}

// One sample per iteration; the benchmark's own time is the same clock.
template <typename F>
void measure(benchmark::State& state, const std::string& name, F query) {
    // References into a std::map stay valid while other keys are added. Samples are appended, so
    // repeated runs under one name are pooled in its quantiles.
    Samples& samples = g_samples[name];
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        query(i++);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The benchmark takes seconds here and uses them because the cases are registered with
        // UseManualTime; the sample beside it is in microseconds, so 0.00025 s is stored as 250.
        state.SetIterationTime(took.count());
        samples.us.push_back(took.count() * 1e6);
    }
    state.counters["median_us"] = samples.quantile(0.5);
    state.counters["p99_us"] = samples.quantile(0.99);
}

void requery(benchmark::State& state, CRecordset& rs, const std::vector<std::string>& filters,
             const std::string& name) {
    measure(state, name, [&](std::size_t i) {
        // The filter is set first because the requery is what runs with it. Both calls and the
        // read of a value lie inside the timed span.
        rs.SetFilter(filters[i % filters.size()]);
        rs.Requery();
        benchmark::DoNotOptimize(rs.Long(0));
    });
}

// The same SELECT as the record set, prepared, stepped to its first row,
// every column read, finalized.
void sqliteQuery(benchmark::State& state, sqlite3* db, const CRecordset& rs,
                 const std::vector<std::string>& filters, const std::string& name) {
    // Worked out once, outside the timed span. Everything from the first " WHERE " on is cut, so
    // whatever filter the record set holds at that moment does not matter; a statement without one
    // is kept whole.
    const std::string head = [&] {
        std::string sql = rs.selectStatement();
        return sql.substr(0, sql.find(" WHERE "));
    }();
    measure(state, name, [&](std::size_t i) {
        // Building the text, preparing and finalizing are all timed in every iteration. A road
        // that keeps its statement prepared can therefore come out below a ratio of 1.
        const std::string sql = head + " WHERE " + filters[i % filters.size()];
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Asking for the stored type first lets integers be read without a conversion to
                // text.
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER)
                    benchmark::DoNotOptimize(sqlite3_column_int(stmt, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            }
        }
        sqlite3_finalize(stmt);
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Our own user ODBC file, chosen before the first ODBC call.
    const fs::path home = fs::path(DB_BENCH_TMP) / ("odbc-home-" + std::to_string(getpid()));
    // The process id in the name keeps runs going on at the same time apart; the folder is removed
    // at the end of main.
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);

    const fs::path cd = prepareDatabase();
    kelmar::db::RegisterDataSource(cd.string() + "/");
    sqlite3* db = nullptr;
    // This connection serves the workload and the floor queries only; the two sets of record sets
    // reach the file by their own roads.
    if (sqlite3_open_v2((cd / "tavena.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", (cd / "tavena.mdb").c_str());
        return 1;
    }
    const Workload w = makeWorkload(db);

    kelmar::db::OpenParadigmSets(kelmar::db::Records());
    auto& r = kelmar::db::Records();
    // The same record sets on the direct road: the file read through the
    // sqlite3 C API, one connection, each query shape prepared once.
    kelmar::db::RecordSets direct;
    // The database has to be set before the sets are opened on the next line, or they would not be
    // opened on this connection.
    direct.UseDatabase(kelmar::db::OpenDatabaseFile((cd / "tavena.mdb").string()));
    kelmar::db::OpenParadigmSets(direct);
    // Holds references only, so the record sets and the workload must outlive the benchmark runs.
    // The first and third case share one record set and differ in their filters.
    struct Case {
        const char* name;
        CRecordset& rs;
        CRecordset& directRs;
        const std::vector<std::string>& filters;
    };
    const Case cases[] = {
        {"nom Field1 = n", r.CNom, direct.CNom, w.nomFilters},
        {"imen Field1 = n", r.CImen, direct.CImen, w.paradigmFilters},
        {"nom Digit >= 'code'", r.CNom, direct.CNom, w.searchFilters},
    };
    for (const Case& c : cases) {
        const std::string odbc = std::string(c.name) + " / odbc";
        const std::string road = std::string(c.name) + " / direct";
        const std::string floor = std::string(c.name) + " / sqlite3";
        // Registering only stores the lambda; it runs later, from RunSpecifiedBenchmarks.
        // Capturing c by reference is sound since it names an element of cases, while the name
        // strings end with this loop pass and so are copied.
        benchmark::RegisterBenchmark(
            odbc.c_str(), [&c, odbc](benchmark::State& s) { requery(s, c.rs, c.filters, odbc); })
            ->UseManualTime()
            ->Iterations(kQueries)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            road.c_str(),
            [&c, road](benchmark::State& s) { requery(s, c.directRs, c.filters, road); })
            ->UseManualTime()
            ->Iterations(kQueries)
            ->Unit(benchmark::kMicrosecond);
        // The record set is passed only for the text of its SELECT; the queries go through db.
        benchmark::RegisterBenchmark(
            floor.c_str(),
            [&c, floor, db](benchmark::State& s) { sqliteQuery(s, db, c.rs, c.filters, floor); })
            ->UseManualTime()
            ->Iterations(kQueries)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-22s %8s %12s %12s %12s %12s %8s %8s\n", "query", "road", "median us", "p99 us",
                "floor med", "floor p99", "ratio", "p99 rat");
    for (const Case& c : cases) {
        const Samples& f = g_samples[std::string(c.name) + " / sqlite3"];
        for (const char* road : {"odbc", "direct"}) {
            const Samples& o = g_samples[std::string(c.name) + " / " + road];
            // A benchmark left out by a command-line filter has no samples, and the look-up above
            // then creates an empty entry. Skipping it also avoids dividing by a zero quantile.
            if (o.us.empty() || f.us.empty()) continue;
            std::printf("%-22s %8s %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f\n", c.name, road,
                        o.quantile(0.5), o.quantile(0.99), f.quantile(0.5), f.quantile(0.99),
                        o.quantile(0.5) / f.quantile(0.5), o.quantile(0.99) / f.quantile(0.99));
        }
    }
    sqlite3_close(db);
    fs::remove_all(home);
    return 0;
}
