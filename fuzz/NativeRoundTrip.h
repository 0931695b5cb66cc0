#pragma once

#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "game/GameState.h"
#include "storage/MemoryStream.h"
#include "storage/NativeWorldFormat.h"

// The native text of a state, written to memory.
inline std::string saveNative(const brix::game::GameState& state) {
    std::ostringstream out;
    BRIX_FUZZ_CHECK(brix::storage::writeNativeWorld(state, out), "writing to memory");
    return out.str();
}

// Whatever a state holds, its native text loads again to a state that the
// given difference finds equal, and writing that state gives the same text.
template <typename Difference>
void checkNativeRoundTrip(const brix::game::GameState& state, Difference difference) {
    const std::string written = saveNative(state);
    brix::game::GameState loaded;
    brix::storage::MemoryInputStream in(written);
    std::string why;
    BRIX_FUZZ_CHECK(brix::storage::readNativeWorld(loaded, in, &why), why + "\n" + written);
    BRIX_FUZZ_CHECK(difference(state, loaded).empty(), difference(state, loaded) + "\n" + written);
    BRIX_FUZZ_CHECK(saveNative(loaded) == written, "second write differs");
}
