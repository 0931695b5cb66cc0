#pragma once

#include <istream>
#include <streambuf>
#include <string_view>

namespace brix::storage {

// An input stream over bytes held in memory, without copying them; the
// readers take files and in-memory buffers (fuzzing, tests) alike this way.
class MemoryInputStream : private std::streambuf, public std::istream {
public:
    explicit MemoryInputStream(std::string_view bytes) : std::istream(this) {
        // The buffer is only ever read; std::streambuf merely wants char*.
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

}  // namespace brix::storage
