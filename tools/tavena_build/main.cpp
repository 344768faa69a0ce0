// tavena-build: compiles a dictionary source folder (or a synthetic set)
// into the program folder and disc folder files.
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "render/paradigm_layouts.h"
#include "tools/tavena_build/builder.h"
#include "tools/tavena_build/from_access.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tavena-build [--depfile FILE] SOURCE OUT\n"
    "       tavena-build --synthetic N OUT\n"
    "       tavena-build --cells TYPE\n"
    "       tavena-build --from-access [--force] SOURCE.mdb OUT.mdb\n"
    "Writes OUT/program (rlist.ind, rlist.orf, tlist.ind, tlist.orf, info.htm)\n"
    "and OUT/cd (tavena.mdb, k.htm, UDorvik.html). --cells prints the cell\n"
    "names of paradigm type TYPE (1..15). --from-access writes an SQLite copy\n"
    "of an Access database that the program reads in its place.\n";

// Accepts s only if all of it is one decimal int: «12x», «+5», « 5» and an empty string fail. A
// failed call may still have changed value («12x» leaves 12), so look at the result first.
bool parseInt(std::string_view s, int& value) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size();
}

int usage() {
    std::cerr << kUsage;
    return kelmar::builder::kExitUsage;
}

int printCells(std::string_view arg) {
    int type = 0;
    // Text that is no number and a type for which FindParadigmType gives null both end as a null
    // t, and so in the usage message.
    const kelmar::render::ParadigmType* t =
        parseInt(arg, type) ? kelmar::render::FindParadigmType(type) : nullptr;
    if (!t) return usage();
    for (int k = 1; k <= t->formCount; ++k)
        std::cout << kelmar::render::CellKey(t->templateId, k) << '\n';
    return kelmar::builder::kExitOk;
}

// --from-access [--force] SOURCE OUT, --force anywhere after the command.
int fromAccess(int argc, char** argv) {
    kelmar::builder::FromAccessOptions options;
    // Progress is on only when standard error, the stream handed to ConvertFromAccess below, is a
    // terminal.
    options.progress = isatty(STDERR_FILENO) == 1;
    std::vector<const char*> paths;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0)
            options.force = true;
        else if (argv[i][0] == '-')
            return usage();
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2) return usage();
    return kelmar::builder::ConvertFromAccess(paths[0], paths[1], options, std::cerr);
}

}  // namespace

// Apart from --from-access, which counts its own arguments, each form needs its exact argument
// count, and a command that matches none ends in usage(). The test for a leading dash keeps an
// incomplete option, such as --synthetic 5 without OUT, from being taken for SOURCE and OUT.
int main(int argc, char** argv) {
    using namespace kelmar::builder;
    if (argc >= 2 && std::strcmp(argv[1], "--from-access") == 0) return fromAccess(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--cells") == 0) return printCells(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--synthetic") == 0) {
        int n = 0;
        if (!parseInt(argv[2], n) || n < 1 || n > 10000000) return usage();
        return BuildSynthetic(n, argv[3], std::cerr);
    }
    if (argc == 3 && argv[1][0] != '-') return BuildFromSource(argv[1], argv[2], std::cerr);
    // The dependency file comes first on the command line but goes last in the call.
    if (argc == 5 && std::strcmp(argv[1], "--depfile") == 0 && argv[3][0] != '-')
        return BuildFromSource(argv[3], argv[4], std::cerr, argv[2]);
    return usage();
}
