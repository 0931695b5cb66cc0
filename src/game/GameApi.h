/*
 * Declares the abstract set of game operations that the command API and the client call, which
 * GameState implements. Blocks are addressed by integer cells, bodies and the camera by Vec3 world
 * positions, and entities by int32 id.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/Types.h"

namespace brix::game {

// Unscoped with an int32 base, so the modes convert to the int32 that setCameraMode takes and
// getCameraMode returns; other int32 values still pass through those calls.
enum CameraMode : std::int32_t { Normal = 0, ThirdPerson = 1, Fixed = 2 };

// Everything the command API and the client may do to the game. All
// coordinates are world coordinates.
class GameApi {
public:
    virtual ~GameApi() = default;
    virtual Vec3 getPlayerPos() const = 0;
    virtual void setPlayerPos(const Vec3& position) = 0;
    virtual BlockPos getSpawn() const = 0;
    virtual std::vector<std::int32_t> getPlayerIds() const = 0;
    // Returns false when no entity has the id; GameState then leaves out unchanged.
    virtual bool getEntityPos(std::int32_t id, Vec3& out) const = 0;
    virtual bool setEntityPos(std::int32_t id, const Vec3& position) = 0;
    virtual std::int32_t getBlock(std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
    virtual std::int32_t getBlockData(std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
    virtual void setBlock(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t id,
                          std::int32_t data) = 0;
    virtual void setBlocks(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                           std::int32_t y2, std::int32_t z2, std::int32_t id,
                           std::int32_t data) = 0;
    virtual std::int32_t getHeight(std::int32_t x, std::int32_t z) const = 0;
    virtual void saveCheckpoint() = 0;
    virtual void restoreCheckpoint() = 0;
    virtual void setWorldSetting(const std::string& name, bool value) = 0;
    virtual void setPlayerSetting(const std::string& name, bool value) = 0;
    virtual void setCameraMode(std::int32_t mode) = 0;
    virtual void setCameraPos(const Vec3& position) = 0;
    virtual std::int32_t getCameraMode() const = 0;
    virtual Vec3 getCameraPos() const = 0;
    virtual void setCameraTarget(std::int32_t id) = 0;
    virtual std::int32_t getCameraTarget() const = 0;
    // Hands over the hits queued since the last poll and empties the queue; clearEvents drops them
    // without returning them.
    virtual std::vector<BlockHit> pollBlockHits() = 0;
    virtual void clearEvents() = 0;
    virtual void postChat(const std::string& text) = 0;
};

}  // namespace brix::game
