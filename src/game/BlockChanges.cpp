#include "game/BlockChanges.h"

namespace brix::game {

void BlockChanges::Row::set(std::uint32_t i, const Block& block) {
    if (!values) {
        if (present.none() || uniform == block) {
            uniform = block;
            present.set(i);
            return;
        }
        // A second value: keep one per key from now on.
        values = std::make_unique<std::array<Block, kRowKeys>>();
        values->fill(uniform);
    }
    (*values)[i] = block;
    present.set(i);
}

BlockChanges::BlockChanges(const BlockChanges& other) {
    *this = other;
}

BlockChanges& BlockChanges::operator=(const BlockChanges& other) {
    if (this == &other) return *this;
    // Copies into the rows already held, allocating only rows this copy
    // lacks: a checkpoint saved or restored again and again keeps its memory
    // instead of freeing it and allocating it anew each time.
    rows_.resize(other.rows_.size());
    for (std::size_t r = 0; r < other.rows_.size(); ++r) {
        const Row* from = other.rows_[r].get();
        std::unique_ptr<Row>& to = rows_[r];
        if (!from) {
            to.reset();
            continue;
        }
        if (!to) to = std::make_unique<Row>();
        to->present = from->present;
        to->uniform = from->uniform;
        if (!from->values)
            to->values.reset();
        else if (to->values)
            *to->values = *from->values;
        else
            to->values = std::make_unique<std::array<Block, kRowKeys>>(*from->values);
    }
    outside_ = other.outside_;
    size_ = other.size_;
    return *this;
}

void BlockChanges::set(std::uint32_t key, const Block& block) {
    if (key >= kAreaKeys) {
        // Not produced by the game, which writes only inside its area; kept
        // so that the meaning stays that of a plain map.
        if (outside_.insert_or_assign(key, block).second) ++size_;
        return;
    }
    if (rows_.empty()) rows_.resize(kRows);
    std::unique_ptr<Row>& row = rows_[key >> 8];
    if (!row) row = std::make_unique<Row>();
    const std::uint32_t i = key & 0xFF;
    if (!row->present[i]) ++size_;
    row->set(i, block);
}

std::optional<Block> BlockChanges::find(std::uint32_t key) const {
    if (key >= kAreaKeys) {
        const auto it = outside_.find(key);
        if (it == outside_.end()) return std::nullopt;
        return it->second;
    }
    if (rows_.empty()) return std::nullopt;
    const Row* row = rows_[key >> 8].get();
    if (!row || !row->present[key & 0xFF]) return std::nullopt;
    return row->value(key & 0xFF);
}

std::size_t BlockChanges::memoryBytes() const {
    std::size_t bytes = rows_.capacity() * sizeof(rows_[0]);
    for (const auto& row : rows_) {
        if (!row) continue;
        bytes += sizeof(Row);
        if (row->values) bytes += sizeof(*row->values);
    }
    return bytes + outside_.size() * (sizeof(std::pair<const std::uint32_t, Block>) + 16);
}

void BlockChanges::clear() {
    rows_.clear();
    rows_.shrink_to_fit();
    outside_.clear();
    size_ = 0;
}

bool operator==(const BlockChanges& a, const BlockChanges& b) {
    if (a.size_ != b.size_) return false;
    bool same = true;
    a.forEach([&](std::uint32_t key, const Block& block) {
        if (same) {
            const auto other = b.find(key);
            same = other && *other == block;
        }
    });
    return same;
}

}  // namespace brix::game
