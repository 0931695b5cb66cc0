// A native world file of any bytes: whatever the reader accepts, the writer
// writes in a form the reader accepts again, to the same state, and writing
// that state gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "NativeRoundTrip.h"
#include "game/GameState.h"
#include "storage/GameStateDifference.h"
#include "storage/MemoryStream.h"
#include "storage/NativeWorldFormat.h"

using brix::game::GameState;
using brix::storage::MemoryInputStream;
using brix::storage::test_support::gameStateDifference;

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryInputStream in(std::string_view(reinterpret_cast<const char*>(data), size));
    GameState first;
    if (!brix::storage::readNativeWorld(first, in)) return 0;
    checkNativeRoundTrip(first, gameStateDifference);
    return 0;
}
