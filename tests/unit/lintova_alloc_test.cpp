// The routines' temporary storage refused: strings stay whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lintova/lintova.h"

extern "C" void* __libc_malloc(std::size_t size);

namespace {
thread_local int g_failAfter = -1;  // allocations left before failing; -1 = never
}

// Interposed over libc's malloc for the whole process, liblintova.so included.
extern "C" void* malloc(std::size_t size) {
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
    return __libc_malloc(size);
}

namespace {

struct FailingAllocations {
    explicit FailingAllocations(int after) { g_failAfter = after; }
    ~FailingAllocations() { g_failAfter = -1; }
};

TEST(LintovaWithoutMemory, InsIntoStrLeavesTheString) {
    char s[16] = "abcdef";
    char text[] = "XY";
    FailingAllocations fail(0);
    EXPECT_EQ(InsIntoStr(s, text, s + 3), 0);
    EXPECT_STREQ(s, "abcdef");
}

TEST(LintovaWithoutMemory, SReplaceLeavesTheStringAndReportsNothingDone) {
    char s[16] = "a[1]b";
    char pat[] = "[1]", rep[] = "zz";
    FailingAllocations fail(0);
    EXPECT_EQ(SReplace(s, pat, rep), 0);
    EXPECT_STREQ(s, "a[1]b");
}

TEST(LintovaWithoutMemory, DelFromStrKeepsTheDeletionsMadeSoFar) {
    char s[16] = "a\"b\"c\"d";
    char quote[] = "\"";
    FailingAllocations fail(2);  // two deletions get their storage, the third does not
    EXPECT_EQ(DelFromStr(s, quote, 9), 2);
    EXPECT_STREQ(s, "abc\"d");
}

}  // namespace
