#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/GameArea.h"
#include "world/Types.h"

namespace brix::game {

using world::packedPos;

// Every block position written since the world was generated, with the last
// value written exactly as it was passed (not reduced to 8 and 4 bits).
// forEach visits the entries in no particular order; forEachInKeyOrder in
// ascending key order, which files and loading rely on.
//
// Scripts write whole boxes, so entries are kept in rows of 256 keys (one x
// row at a given y and z) with a bitmap of the keys present; a row whose
// entries all hold one value stores it once. The whole game area written
// with one value costs about 2 MB instead of a map node per cell.
class BlockChanges {
public:
    // Keys of the game area; larger keys are kept too, in a side table.
    static constexpr std::uint32_t kAreaKeys = world::kAreaCells;

    BlockChanges() = default;
    BlockChanges(const BlockChanges& other);
    BlockChanges& operator=(const BlockChanges& other);
    BlockChanges(BlockChanges&&) noexcept = default;
    BlockChanges& operator=(BlockChanges&&) noexcept = default;
    ~BlockChanges() = default;

    void set(std::uint32_t key, const Block& block);
    std::optional<Block> find(std::uint32_t key) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();
    // Heap bytes held for the entries (rows, their values, the side table).
    std::size_t memoryBytes() const;

    template <typename Callback>  // Callback(std::uint32_t key, const Block& block)
    void forEach(Callback&& callback) const {
        forEachAreaEntry(callback);
        for (const auto& [key, block] : outside_) callback(key, block);
    }

    // In ascending key order: the game area's keys (which the rows hold in
    // order) first, then the few keys above it, sorted. The same entries
    // therefore always come in the same order, however they were written.
    template <typename Callback>  // Callback(std::uint32_t key, const Block& block)
    void forEachInKeyOrder(Callback&& callback) const {
        forEachAreaEntry(callback);
        std::vector<std::pair<std::uint32_t, Block>> outside(outside_.begin(), outside_.end());
        std::sort(outside.begin(), outside.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, block] : outside) callback(key, block);
    }

    friend bool operator==(const BlockChanges& a, const BlockChanges& b);

private:
    static constexpr std::uint32_t kRowKeys = 256;
    static constexpr std::uint32_t kRows = kAreaKeys / kRowKeys;

    struct Row {
        std::bitset<kRowKeys> present;
        Block uniform;  // the value of every present entry while values is null
        std::unique_ptr<std::array<Block, kRowKeys>> values;

        const Block& value(std::uint32_t i) const { return values ? (*values)[i] : uniform; }
        void set(std::uint32_t i, const Block& block);
    };

    template <typename Callback>
    void forEachAreaEntry(Callback& callback) const {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const Row* row = rows_[r].get();
            if (!row) continue;
            const std::uint32_t base = static_cast<std::uint32_t>(r) << 8;
            for (std::uint32_t i = 0; i < kRowKeys; ++i)
                if (row->present[i]) callback(base | i, row->value(i));
        }
    }

    std::vector<std::unique_ptr<Row>> rows_;  // empty until the first write
    std::unordered_map<std::uint32_t, Block> outside_;
    std::size_t size_ = 0;
};

}  // namespace brix::game
