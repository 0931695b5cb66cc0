// A level.dat file of any bytes: what the reader accepts, the writer encodes
// into a file the reader accepts again with the same content, also after the
// detour through the game state's doubles.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "storage/KiteLevel.h"

using namespace brix::storage;

namespace {

// The same value: the same bits, or NaNs of the same sign. A NaN's payload
// does not survive the game's doubles (a signalling NaN becomes a quiet one),
// and nothing in the game can tell NaNs apart.
bool sameValue(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameData(const KiteLevelData& a, const KiteLevelData& b) {
    return a.seed == b.seed && a.spawn == b.spawn && sameValue(a.playerX, b.playerX) &&
           sameValue(a.playerY, b.playerY) && sameValue(a.playerZ, b.playerZ);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const auto loaded = parseKiteLevel(file);
    if (!loaded) return 0;

    // The game keeps the position as doubles; a save narrows them again.
    KiteLevelData kept = *loaded;
    kept.playerX = narrowToFloat(static_cast<double>(loaded->playerX));
    kept.playerY = narrowToFloat(static_cast<double>(loaded->playerY));
    kept.playerZ = narrowToFloat(static_cast<double>(loaded->playerZ));
    BRIX_FUZZ_CHECK(sameData(kept, *loaded), "position changed through the game's doubles");

    const auto written = encodeKiteLevel(kept);
    BRIX_FUZZ_CHECK(written.has_value(), "encoding accepted data");
    const auto again = parseKiteLevel(*written);
    BRIX_FUZZ_CHECK(again.has_value(), "reading the written file");
    BRIX_FUZZ_CHECK(sameData(*again, *loaded), "content changed");
    BRIX_FUZZ_CHECK(encodeKiteLevel(*again) == written, "second write differs");
    return 0;
}
