#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A property that must hold for every input: when it does not, the input is
// a finding, and libFuzzer keeps it when the process aborts.
#define BRIX_FUZZ_CHECK(condition, what)                                   \
    do {                                                                   \
        if (!(condition)) {                                                \
            std::fprintf(stderr, "property failed: %s (%s)\n", #condition, \
                         std::string(what).c_str());                       \
            std::abort();                                                  \
        }                                                                  \
    } while (false)
