// The NBT codec on any bytes, in both byte orders: a tree that reads writes
// back, the written bytes read again, and writing that gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "storage/KiteLevel.h"
#include "storage/MemoryStream.h"
#include "storage/Nbt.h"

using namespace brix::storage;

namespace {

std::string writeTree(const std::string& name, const NbtTag& tag, ByteOrder order) {
    std::ostringstream out;
    BRIX_FUZZ_CHECK(writeNamedTag(out, name, tag, order, kKiteNbtLimits), "write of a read tree");
    return out.str();
}

void roundTrip(std::string_view bytes, ByteOrder order) {
    MemoryInputStream in(bytes);
    std::string name;
    NbtTag tag;
    if (!readNamedTag(in, name, tag, order, kKiteNbtLimits)) return;
    const std::string written = writeTree(name, tag, order);

    MemoryInputStream again(written);
    std::string name2;
    NbtTag tag2;
    BRIX_FUZZ_CHECK(readNamedTag(again, name2, tag2, order, kKiteNbtLimits), "reading back");
    BRIX_FUZZ_CHECK(again.peek() == std::char_traits<char>::eof(), "bytes left after the tree");
    BRIX_FUZZ_CHECK(name2 == name, "root name");
    // Byte equality also covers NaN payloads, which == on values would not.
    BRIX_FUZZ_CHECK(writeTree(name2, tag2, order) == written, "second write differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    roundTrip(bytes, ByteOrder::LittleEndian);
    roundTrip(bytes, ByteOrder::BigEndian);
    return 0;
}
