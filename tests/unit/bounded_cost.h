// Runs a statement in a child process that is ended when it takes far more
// time, or address space, than its input could need: a cost out of all
// proportion fails the test instead of stalling the suite or the machine.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace kelmar::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCanBeLimited = false;  // the sanitizer reserves terabytes
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif

inline void LimitChild(unsigned seconds, std::size_t addressSpace) {
    alarm(seconds);
    if (kAddressSpaceCanBeLimited && addressSpace > 0) {
        const rlimit limit{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &limit);
    }
}

}  // namespace kelmar::testing

// The statement finishes within seconds (and addressSpace bytes, 0: any).
#define EXPECT_BOUNDED_COST(seconds, addressSpace, statement)              \
    EXPECT_EXIT(                                                           \
        {                                                                  \
            ::kelmar::testing::LimitChild(seconds, addressSpace);          \
            statement;                                                     \
            std::_Exit(0);                                                 \
        },                                                                 \
        ::testing::ExitedWithCode(0), "")
