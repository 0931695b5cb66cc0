#pragma once

#include "assets/AssetSource.h"

namespace brix::assets {

// Assets the program makes itself. It knows exactly one: "fallback/checker.rgba",
// a 4 x 4 magenta and dark grey checker board of raw RGBA bytes.
class FallbackAssetSource : public AssetSource {
public:
    static constexpr std::string_view kCheckerPath = "fallback/checker.rgba";

    std::optional<std::vector<std::uint8_t>> load(std::string_view relativePath) const override;
};

}  // namespace brix::assets
