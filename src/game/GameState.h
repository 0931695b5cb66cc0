#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/BlockChanges.h"
#include "game/ChatHistory.h"
#include "game/Entity.h"
#include "game/GameApi.h"
#include "game/SavedWorld.h"
#include "world/LightEngine.h"
#include "world/World.h"

namespace brix::game {

// All mutable game data. Not thread-safe: every caller holds the one state mutex.
class GameState : public GameApi {
public:
    GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // GameApi
    Vec3 getPlayerPos() const override;
    void setPlayerPos(const Vec3& position) override;
    BlockPos getSpawn() const override;
    std::vector<std::int32_t> getPlayerIds() const override;
    bool getEntityPos(std::int32_t id, Vec3& out) const override;
    bool setEntityPos(std::int32_t id, const Vec3& position) override;
    std::int32_t getBlock(std::int32_t x, std::int32_t y, std::int32_t z) const override;
    std::int32_t getBlockData(std::int32_t x, std::int32_t y, std::int32_t z) const override;
    void setBlock(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t id,
                  std::int32_t data) override;
    void setBlocks(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                   std::int32_t y2, std::int32_t z2, std::int32_t id, std::int32_t data) override;
    std::int32_t getHeight(std::int32_t x, std::int32_t z) const override;
    void saveCheckpoint() override;
    void restoreCheckpoint() override;
    void setWorldSetting(const std::string& name, bool value) override;
    void setPlayerSetting(const std::string& name, bool value) override;
    void setCameraMode(std::int32_t mode) override;
    void setCameraPos(const Vec3& position) override;
    std::int32_t getCameraMode() const override;
    Vec3 getCameraPos() const override;
    void setCameraTarget(std::int32_t id) override;
    std::int32_t getCameraTarget() const override;
    std::vector<BlockHit> pollBlockHits() override;
    void clearEvents() override;
    void postChat(const std::string& text) override;

    void newWorld(std::uint32_t seed);
    bool isGenerated() const { return generated_; }
    // A world was generated or loaded into this state; a failed load leaves
    // this as it was (game/WorldSaveRule.h).
    bool holdsWorld() const { return holdsWorld_; }
    std::uint32_t seed() const { return seed_; }
    void setSpawn(const BlockPos& spawn) { spawn_ = spawn; }
    const world::World& world() const { return world_; }
    world::World& world() { return world_; }
    const BlockChanges& changes() const { return changes_; }
    Player& player() { return player_; }
    const Player& player() const { return player_; }
    bool hasCheckpoint() const { return checkpoint_.has_value(); }
    const std::map<std::string, bool>& worldSettings() const { return worldSettings_; }
    const std::map<std::string, bool>& playerSettings() const { return playerSettings_; }

    void addBlockHit(const BlockHit& hit) { blockHits_.push_back(hit); }
    void breakBlockAsPlayer(std::int32_t x, std::int32_t y, std::int32_t z);
    void placeBlockAsPlayer(std::int32_t x, std::int32_t y, std::int32_t z);
    void selectHotbarSlot(int index) { player_.inventory().select(index); }
    int selectedHotbarSlot() const { return player_.inventory().selected(); }
    // The most recent chat lines, oldest first (ChatHistory bounds them),
    // and how many were ever posted to this state.
    const std::deque<std::string>& chatMessages() const { return chat_.lines(); }
    std::uint64_t chatPostedCount() const { return chat_.postedCount(); }
    // Moves the player through the world with box collision (game/Collision.h).
    void movePlayer(const Vec3& displacement);

    // Replaces the game with a saved one, as loading a world file does: a
    // generated world is generated again from its seed, an empty one starts
    // empty, and the changes are written over it. The settings, the chat,
    // the events and the camera target stay; the camera moves to the player.
    void loadSaved(SavedWorld saved);

    // What the renderer sees of a chunk column (its blocks and light, and
    // the blocks beside it) can have changed only when this number changed.
    std::uint64_t columnVersion(ChunkPos column) const;
    // Grows with every change of a column version: equal values mean no
    // block or light has changed in between. Versions never repeat, neither
    // within one state nor across states.
    std::uint64_t worldVersion() const { return worldVersion_; }
    // Every column counts as changed (a load, a new world, a restore).
    void touchAllColumns();

private:
    struct Checkpoint {
        world::World world;
        Vec3 playerPosition;
        BlockChanges changes;
    };

    struct CellWrite {
        bool changed;       // the stored block differed from the requested one
        bool lightChanged;  // and its opacity or emission differed too
    };

    bool isWorldImmutable() const;
    // Writes one cell and records it.
    CellWrite writeCell(std::int32_t x, std::int32_t y, std::int32_t z, const Block& block);
    // Brings the light up to date after writes inside the box; equal to a
    // full rebuild, but local unless a chunk was created or removed.
    void relight(std::uint64_t chunkSetBefore, BlockPos boxMin, BlockPos boxMax);
    // Marks the columns within margin blocks of the box as changed.
    void touchColumns(BlockPos boxMin, BlockPos boxMax, std::int32_t margin);

    std::uint32_t seed_ = 0;
    bool generated_ = false;
    bool holdsWorld_ = false;
    BlockPos spawn_{128, 64, 128};
    Player player_{0};
    std::unordered_map<std::int32_t, Entity*> entities_;
    world::World world_;
    world::LightEngine lightEngine_;
    BlockChanges changes_;
    std::optional<Checkpoint> checkpoint_;
    std::map<std::string, bool> worldSettings_;
    std::map<std::string, bool> playerSettings_;
    std::int32_t cameraMode_ = CameraMode::Normal;
    Vec3 cameraPos_{128.0, 64.0, 128.0};
    std::int32_t cameraTarget_ = 0;
    std::vector<BlockHit> blockHits_;
    // Column versions: a column's is the larger of allColumnsVersion_ and
    // its entry, so touching everything forgets the entries. Drawn from the
    // process-wide counter, so no two states share a version.
    std::uint64_t worldVersion_ = world::freshVersion();
    std::uint64_t allColumnsVersion_ = worldVersion_;
    std::unordered_map<ChunkPos, std::uint64_t, world::ChunkPosHash> columnVersions_;
    ChatHistory chat_;
};

}  // namespace brix::game
