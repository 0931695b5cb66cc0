#pragma once

#include <filesystem>

#include "assets/AssetSource.h"

namespace brix::assets {

// Files of a local asset tree the user provides. Paths are taken relative to
// the root and may never lead out of it: "..", absolute paths and links that
// point outside the tree are refused.
class OriginalKiteAssetSource : public AssetSource {
public:
    // Keeps the weakly canonical form of root; an empty root when that fails,
    // after which every load is refused.
    explicit OriginalKiteAssetSource(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    std::optional<std::vector<std::uint8_t>> load(std::string_view relativePath) const override;

    // Whether path, with links followed, is the root or lies below it.
    bool isInsideRoot(const std::filesystem::path& path) const;

private:
    std::filesystem::path root_;
};

}  // namespace brix::assets
