/*
 * Implements the game's state behind GameApi: one world with its light, a record of every block
 * write, one checkpoint, settings, camera, chat and block-hit events. Each block write goes
 * through writeCell, which updates the world and the record together; setBlock and setBlocks then
 * relight or only stamp column versions, and columnVersion reports those stamps. newWorld and
 * loadSaved replace the whole world, rebuild the light and touch every column; loadSaved replays
 * the recorded writes over a regenerated or empty world.
 */
#include "game/GameState.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "world/BlockProperties.h"
#include "world/RandomLevelSource.h"

namespace brix::game {

// The player is registered as entity 0. entities_ keeps a plain pointer to the player_ member;
// GameState can be neither copied nor moved, so that pointer stays with this state's player.
GameState::GameState()
    : entities_{{0, &player_}},
      worldSettings_{{"world_immutable", false}, {"nametags_visible", true}},
      playerSettings_{{"autojump", true}} {}

Vec3 GameState::getPlayerPos() const {
    return player_.position();
}

void GameState::setPlayerPos(const Vec3& position) {
    player_.setPosition(position);
}

BlockPos GameState::getSpawn() const {
    return spawn_;
}

std::vector<std::int32_t> GameState::getPlayerIds() const {
    if (entities_.count(player_.id()) == 0) return {};
    return {player_.id()};
}

bool GameState::getEntityPos(std::int32_t id, Vec3& out) const {
    const auto it = entities_.find(id);
    if (it == entities_.end()) return false;
    out = it->second->position();
    return true;
}

bool GameState::setEntityPos(std::int32_t id, const Vec3& position) {
    const auto it = entities_.find(id);
    if (it == entities_.end()) return false;
    it->second->setPosition(position);
    return true;
}

std::int32_t GameState::getBlock(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return world_.getBlock({x, y, z}).id;
}

std::int32_t GameState::getBlockData(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return world_.getBlock({x, y, z}).data;
}

namespace {

// Light depends on a stored id only through its opacity and emission.
bool sameLight(std::int32_t storedId, std::int32_t newId) {
    const world::LightProperties& properties = world::lightProperties();
    const auto a = static_cast<std::size_t>(storedId & 0xFF);
    const auto b = static_cast<std::size_t>(newId & 0xFF);
    return properties.opacity[a] == properties.opacity[b] &&
           properties.emission[a] == properties.emission[b];
}

}  // namespace

GameState::CellWrite GameState::writeCell(std::int32_t x, std::int32_t y, std::int32_t z,
                                          const Block& block) {
    const Block old = world_.getBlock({x, y, z});
    world_.setBlock({x, y, z}, block);
    // Recorded even when the cell already held this block, so rewriting the same value still adds
    // or keeps an entry.
    changes_.set(packedPos(x, y, z), block);
    // Compare the requested values with the stored ones: writing id 300 over
    // a stored 44 counts as a change.
    return {old != block, !sameLight(old.id, block.id)};
}

void GameState::relight(std::uint64_t chunkSetBefore, BlockPos boxMin, BlockPos boxMax) {
    // Light flows only through existing chunks, so a created or removed chunk
    // changes the paths everywhere: recompute everything then.
    if (world_.chunkSetVersion() != chunkSetBefore) {
        lightEngine_.rebuild(world_);
        // A full rebuild can alter light anywhere, so every column counts as changed.
        touchAllColumns();
    } else {
        lightEngine_.update(world_, boxMin, boxMax);
        // A light update changes no level further than block light reaches
        // (14 cells) from the written cells; one more for the faces beside.
        touchColumns(boxMin, boxMax, 15);
    }
}

void GameState::touchColumns(BlockPos boxMin, BlockPos boxMax, std::int32_t margin) {
    // One fresh version stamps every column from the chunk of the grown low corner to that of the
    // grown high corner, both included.
    worldVersion_ = world::freshVersion();
    const ChunkPos low = world::chunkPosOf(boxMin.x - margin, boxMin.z - margin);
    const ChunkPos high = world::chunkPosOf(boxMax.x + margin, boxMax.z + margin);
    for (std::int32_t x = low.x; x <= high.x; ++x)
        for (std::int32_t z = low.z; z <= high.z; ++z) columnVersions_[{x, z}] = worldVersion_;
}

void GameState::touchAllColumns() {
    // allColumnsVersion_ now exceeds every stored entry, so the entries say nothing more and are
    // dropped.
    worldVersion_ = world::freshVersion();
    allColumnsVersion_ = worldVersion_;
    columnVersions_.clear();
}

// An entry older than the last full touch loses: entry 7 with allColumnsVersion_ 12 gives 12,
// while entry 15 gives 15.
std::uint64_t GameState::columnVersion(ChunkPos column) const {
    const auto found = columnVersions_.find(column);
    return found == columnVersions_.end() ? allColumnsVersion_
                                          : std::max(found->second, allColumnsVersion_);
}

void GameState::setBlock(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t id,
                         std::int32_t data) {
    // Cells outside the game area are ignored without being recorded.
    if (!world::insideArea(x, y, z)) return;
    // Taken before the write, since the write may change the chunk set; a changed chunk set forces
    // relighting even when opacity and emission match.
    const std::uint64_t chunkSetBefore = world_.chunkSetVersion();
    const CellWrite write = writeCell(x, y, z, {id, data});
    if (write.changed && (write.lightChanged || world_.chunkSetVersion() != chunkSetBefore))
        relight(chunkSetBefore, {x, y, z}, {x, y, z});
    else if (write.changed)
        touchColumns({x, y, z}, {x, y, z}, 1);  // the faces of the cells beside it
}

void GameState::setBlocks(std::int32_t x1, std::int32_t y1, std::int32_t z1, std::int32_t x2,
                          std::int32_t y2, std::int32_t z2, std::int32_t id, std::int32_t data) {
    using world::kAreaSizeX, world::kAreaSizeY, world::kAreaSizeZ;
    // Corners may come in any order and are clipped to the area: x1 = 300, x2 = -5 gives x 0 to
    // 255.
    const std::int32_t minX = std::max(std::min(x1, x2), 0);
    const std::int32_t maxX = std::min(std::max(x1, x2), kAreaSizeX - 1);
    const std::int32_t minY = std::max(std::min(y1, y2), 0);
    const std::int32_t maxY = std::min(std::max(y1, y2), kAreaSizeY - 1);
    const std::int32_t minZ = std::max(std::min(z1, z2), 0);
    const std::int32_t maxZ = std::min(std::max(z1, z2), kAreaSizeZ - 1);
    if (minX > maxX || minY > maxY || minZ > maxZ) return;
    const std::uint64_t chunkSetBefore = world_.chunkSetVersion();
    bool changed = false;
    bool lightChanged = false;
    for (std::int32_t x = minX; x <= maxX; ++x) {
        for (std::int32_t z = minZ; z <= maxZ; ++z) {
            for (std::int32_t y = minY; y <= maxY; ++y) {
                const CellWrite write = writeCell(x, y, z, {id, data});
                changed = changed || write.changed;
                lightChanged = lightChanged || write.lightChanged;
            }
        }
    }
    // Relighting or touching happens once for the whole box after all writes, not per cell.
    if (changed && (lightChanged || world_.chunkSetVersion() != chunkSetBefore))
        relight(chunkSetBefore, {minX, minY, minZ}, {maxX, maxY, maxZ});
    else if (changed)
        touchColumns({minX, minY, minZ}, {maxX, maxY, maxZ}, 1);
}

std::int32_t GameState::getHeight(std::int32_t x, std::int32_t z) const {
    // Outside the area the height is 0 without asking the world; y 0 serves only the area check.
    if (!world::insideArea(x, 0, z)) return 0;
    return world_.getHeight(x, z);
}

void GameState::saveCheckpoint() {
    // Copied into the memory of the checkpoint saved before, if any: building
    // the new copy beside the old one held two copies at once, and the heap
    // kept the memory of both, so a checkpoint cost two worlds.
    if (!checkpoint_) checkpoint_.emplace();
    checkpoint_->world = world_;
    checkpoint_->playerPosition = player_.position();
    checkpoint_->changes = changes_;
}

void GameState::restoreCheckpoint() {
    // Without a saved checkpoint nothing happens; the checkpoint is kept, so it can be restored
    // again.
    if (!checkpoint_) return;
    world_ = checkpoint_->world;
    player_.setPosition(checkpoint_->playerPosition);
    // Motion is reset, and the light is rebuilt below because the checkpoint holds no light of its
    // own.
    player_.setVelocity({});
    player_.setOnGround(false);
    changes_ = checkpoint_->changes;
    lightEngine_.rebuild(world_);
    touchAllColumns();
}

void GameState::setWorldSetting(const std::string& name, bool value) {
    // Any name is accepted and added; only world_immutable is read in this file.
    worldSettings_[name] = value;
}

void GameState::setPlayerSetting(const std::string& name, bool value) {
    playerSettings_[name] = value;
}

void GameState::setCameraMode(std::int32_t mode) {
    cameraMode_ = mode;
}

void GameState::setCameraPos(const Vec3& position) {
    cameraPos_ = position;
}

std::int32_t GameState::getCameraMode() const {
    return cameraMode_;
}

Vec3 GameState::getCameraPos() const {
    return cameraPos_;
}

void GameState::setCameraTarget(std::int32_t id) {
    cameraTarget_ = id;
}

std::int32_t GameState::getCameraTarget() const {
    return cameraTarget_;
}

std::vector<BlockHit> GameState::pollBlockHits() {
    std::vector<BlockHit> hits;
    hits.swap(blockHits_);
    return hits;
}

void GameState::clearEvents() {
    blockHits_.clear();
}

void GameState::postChat(const std::string& text) {
    chat_.post(text);
}

void GameState::newWorld(std::uint32_t seed) {
    seed_ = seed;
    generated_ = true;
    holdsWorld_ = true;
    // The light must follow generation, since it is computed from the generated blocks.
    world::generateWorld(world_, seed);
    lightEngine_.rebuild(world_);
    touchAllColumns();
    changes_.clear();
    checkpoint_.reset();
    player_.inventory().reset();
    blockHits_.clear();
    chat_.clear();
    const int height = world_.getHeight(128, 128);
    spawn_ = {128, height, 128};
    player_.setPosition({128.0, static_cast<double>(height), 128.0});
    player_.setVelocity({});
    player_.setOnGround(false);
    cameraPos_ = player_.position();
    cameraMode_ = CameraMode::Normal;
}

void GameState::loadSaved(SavedWorld saved) {
    holdsWorld_ = true;
    // newWorld also resets the inventory, checkpoint and chat lines; its spawn and player position
    // are then overwritten from the save.
    if (saved.generated) {
        newWorld(saved.seed);
    } else {
        seed_ = saved.seed;
        generated_ = false;
        world_.clear();
        changes_.clear();
        checkpoint_.reset();
        player_.inventory().reset();
    }
    spawn_ = saved.spawn;
    player_.setPosition(saved.player);
    player_.setVelocity({});
    player_.setOnGround(false);
    for (int i = 0; i < Inventory::kSlots; ++i)
        player_.inventory().slot(i) = saved.slots[static_cast<std::size_t>(i)];
    player_.inventory().select(saved.selected);

    // The saved record replaces whatever is there; newWorld and the empty branch both cleared it
    // first.
    changes_ = std::move(saved.changes);
    // Key bits above the game area are ignored for placing; the entry keeps
    // its key. Such keys land on cells that other entries may name too, so
    // the entries are placed in key order (those keys last): the same
    // changes always give the same world, whatever order a file listed them in.
    changes_.forEachInKeyOrder([this](std::uint32_t key, const Block& block) {
        world_.setBlock(world::unpackedPos(key), block);
    });
    // A freshly generated world without edits already has its light.
    if (!generated_ || !changes_.empty()) lightEngine_.rebuild(world_);
    touchAllColumns();
    cameraPos_ = player_.position();
}

bool GameState::isWorldImmutable() const {
    const auto it = worldSettings_.find("world_immutable");
    // A missing setting counts as false.
    return it != worldSettings_.end() && it->second;
}

void GameState::breakBlockAsPlayer(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Only the player's own edits obey world_immutable; setBlock and setBlocks called through the
    // API do not check it.
    if (isWorldImmutable()) return;
    setBlock(x, y, z, 0, 0);
}

void GameState::placeBlockAsPlayer(std::int32_t x, std::int32_t y, std::int32_t z) {
    if (isWorldImmutable()) return;
    // Places whatever id and data the selected hotbar slot holds, through the same path as script
    // writes.
    const InventorySlot& slot = player_.inventory().slot(player_.inventory().selected());
    setBlock(x, y, z, slot.id, slot.data);
}

}  // namespace brix::game
