// A native world file of any bytes: whatever the reader accepts, the writer
// writes in a form the reader accepts again, to the same state, and writing
// that state gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "game/GameState.h"
#include "storage/GameStateDifference.h"
#include "storage/MemoryStream.h"

using brix::game::GameState;
using brix::storage::MemoryInputStream;
using brix::storage::test_support::gameStateDifference;

namespace {

std::string save(const GameState& state) {
    std::ostringstream out;
    BRIX_FUZZ_CHECK(state.writeNativeWorld(out), "writing to memory");
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryInputStream in(std::string_view(reinterpret_cast<const char*>(data), size));
    GameState first;
    if (!first.readNativeWorld(in)) return 0;
    const std::string written = save(first);

    GameState second;
    MemoryInputStream again(written);
    std::string why;
    BRIX_FUZZ_CHECK(second.readNativeWorld(again, &why), why + "\n" + written);
    BRIX_FUZZ_CHECK(gameStateDifference(first, second).empty(),
                    gameStateDifference(first, second) + "\n" + written);
    BRIX_FUZZ_CHECK(save(second) == written, "second write differs");
    return 0;
}
