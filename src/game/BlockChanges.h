#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "world/Types.h"

namespace brix::game {

// The key of a game-area position: x | (z << 8) | (y << 16).
inline std::uint32_t packedPos(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(z) << 8) |
           (static_cast<std::uint32_t>(y) << 16);
}

// Every block position written since the world was generated, with the last
// value written exactly as it was passed (not reduced to 8 and 4 bits).
// Iteration order is unspecified.
class BlockChanges {
public:
    void set(std::uint32_t key, const Block& block) { entries_[key] = block; }
    std::optional<Block> find(std::uint32_t key) const {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    template <typename Callback>  // Callback(std::uint32_t key, const Block& block)
    void forEach(Callback&& callback) const {
        for (const auto& [key, block] : entries_) callback(key, block);
    }

    friend bool operator==(const BlockChanges&, const BlockChanges&) = default;

private:
    std::unordered_map<std::uint32_t, Block> entries_;
};

}  // namespace brix::game
