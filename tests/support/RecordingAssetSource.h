#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/AssetSource.h"

namespace brix::testing {

// An asset source over a fixed set of files that remembers every path asked for.
class RecordingAssetSource : public assets::AssetSource {
public:
    using Bytes = std::vector<std::uint8_t>;

    RecordingAssetSource() = default;
    explicit RecordingAssetSource(std::map<std::string, Bytes> initialFiles)
        : files(std::move(initialFiles)) {}

    std::optional<Bytes> load(std::string_view relativePath) const override {
        requested.emplace_back(relativePath);
        const auto it = files.find(std::string(relativePath));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }

    std::map<std::string, Bytes> files;
    mutable std::vector<std::string> requested;
};

}  // namespace brix::testing
