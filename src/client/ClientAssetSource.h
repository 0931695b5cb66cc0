#pragma once

#include <filesystem>
#include <optional>

#include "assets/AssetSource.h"
#include "assets/FallbackAssetSource.h"
#include "assets/OriginalKiteAssetSource.h"

namespace brix::client {

// What the client loads assets from: the local tree first, when there is
// one, then the built-in fallbacks. A file in the tree wins over a built-in
// asset of the same path.
class ClientAssetSource : public assets::AssetSource {
public:
    explicit ClientAssetSource(const std::optional<std::filesystem::path>& localRoot);

    const std::optional<assets::OriginalKiteAssetSource>& local() const { return local_; }

    std::optional<std::vector<std::uint8_t>> load(std::string_view relativePath) const override;

private:
    std::optional<assets::OriginalKiteAssetSource> local_;
    assets::FallbackAssetSource fallback_;
};

}  // namespace brix::client
