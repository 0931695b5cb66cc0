/*
 * Serves a single made-up asset, a checker board built anew on each request; every other path
 * gives nothing.
 */
#include "assets/FallbackAssetSource.h"

namespace brix::assets {

namespace {

constexpr int kCheckerSize = 4;
constexpr std::uint8_t kLightSquare[4] = {255, 64, 255, 255};
constexpr std::uint8_t kDarkSquare[4] = {32, 32, 32, 255};

std::vector<std::uint8_t> makeChecker() {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(kCheckerSize * kCheckerSize * 4);
    for (int row = 0; row < kCheckerSize; ++row) {
        for (int column = 0; column < kCheckerSize; ++column) {
            // Squares whose row plus column is even take the light colour: (0,0) light, (0,1)
            // dark, (1,0) dark, so the 4 x 4 board alternates both ways, 64 bytes in all.
            const std::uint8_t* colour = (row + column) % 2 == 0 ? kLightSquare : kDarkSquare;
            pixels.insert(pixels.end(), colour, colour + 4);
        }
    }
    return pixels;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FallbackAssetSource::load(
    std::string_view relativePath) const {
    if (relativePath == kCheckerPath) return makeChecker();
    return std::nullopt;
}

}  // namespace brix::assets
