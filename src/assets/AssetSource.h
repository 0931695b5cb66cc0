#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brix::assets {

// Asset bytes by relative path ('/' separated), never decoded here.
// Nothing means the source has no such asset; a present result is the whole
// content, possibly empty.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    virtual std::optional<std::vector<std::uint8_t>> load(std::string_view relativePath) const = 0;
};

}  // namespace brix::assets
