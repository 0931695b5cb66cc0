#pragma once

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "game/GameState.h"

namespace brix::storage::test_support {

// Two doubles are the same value when their bits match, or when both are NaN
// of the same sign (text keeps no NaN payload).
inline bool sameValue(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameVector(const Vec3& a, const Vec3& b) {
    return sameValue(a.x, b.x) && sameValue(a.y, b.y) && sameValue(a.z, b.z);
}

// The first difference between what a world file keeps of two states, in
// words; empty when there is none. Every chunk is compared cell by cell,
// light included.
inline std::string savedStateDifference(const game::GameState& a, const game::GameState& b) {
    if (a.seed() != b.seed()) return "seed";
    if (a.isGenerated() != b.isGenerated()) return "generated";
    if (!(a.getSpawn() == b.getSpawn())) return "spawn";
    if (!sameVector(a.getPlayerPos(), b.getPlayerPos())) return "player position";
    for (int i = 0; i < game::Inventory::kSlots; ++i)
        if (!(a.player().inventory().slot(i) == b.player().inventory().slot(i)))
            return "inventory slot " + std::to_string(i);
    if (a.player().inventory().selected() != b.player().inventory().selected()) return "selected";
    if (!(a.changes() == b.changes())) return "changes";
    const auto& chunksA = a.world().chunks();
    const auto& chunksB = b.world().chunks();
    if (chunksA.size() != chunksB.size()) return "number of chunks";
    for (const auto& [pos, chunk] : chunksA) {
        const auto other = chunksB.find(pos);
        std::ostringstream where;
        where << "chunk " << pos.x << "," << pos.z;
        if (other == chunksB.end()) return where.str() + " missing";
        if (chunk.ids() != other->second.ids()) return where.str() + " ids";
        if (chunk.data() != other->second.data()) return where.str() + " data";
        if (chunk.skyLight() != other->second.skyLight()) return where.str() + " sky light";
        if (chunk.blockLight() != other->second.blockLight()) return where.str() + " block light";
    }
    return {};
}

// The same for everything a load sets: also the player's motion, the camera
// and the checkpoint.
inline std::string gameStateDifference(const game::GameState& a, const game::GameState& b) {
    if (!sameVector(a.player().velocity(), b.player().velocity())) return "player velocity";
    if (a.player().onGround() != b.player().onGround()) return "on ground";
    if (!sameVector(a.getCameraPos(), b.getCameraPos())) return "camera position";
    if (a.getCameraMode() != b.getCameraMode()) return "camera mode";
    if (a.hasCheckpoint() != b.hasCheckpoint()) return "checkpoint";
    return savedStateDifference(a, b);
}

}  // namespace brix::storage::test_support
