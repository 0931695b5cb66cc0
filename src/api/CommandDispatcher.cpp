/*
 * Turns each parsed request into calls on the game interface and builds its reply line. The
 * handler from makeCommandHandler locks the shared state and calls dispatchCommand, which reads
 * the spawn point and looks up the command name in a fixed table of operations. Each operation
 * gets the api, that spawn as origin and the arguments. It shifts script coordinates by the origin
 * into world coordinates on the way in, and back on the way out, widening integers to 64 bits so
 * that no sum wraps. Queries answer the fail reply on a wrong argument count or an unparsable
 * number, while commands that change the world answer nothing and do nothing on such input.
 */
#include "api/CommandDispatcher.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace brix::api {
namespace {

using Args = std::vector<std::string>;
using Reply = std::optional<std::string>;
using game::GameApi;

// Held as int64 so they compare directly against the widened sums below.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A spawn point loaded from a file may be any int32, so spawn-relative cells
// are summed in 64 bits. A cell outside the int32 range lies outside every
// world: it reads as air and ignores writes.
struct WideCell {
    std::int64_t x, y, z;
};

// Each part is widened before the add, so 2147483647 + 1 gives 2147483648 instead of wrapping to a
// negative cell.
WideCell toWorld(const IntTriple& p, const BlockPos& origin) {
    return {std::int64_t{p.x} + origin.x, std::int64_t{p.y} + origin.y,
            std::int64_t{p.z} + origin.z};
}

bool fitsInt32(std::int64_t v) {
    return v >= kInt32Min && v <= kInt32Max;
}

// Nothing when any axis falls outside int32. Callers read such a cell as block 0 or skip the
// write.
std::optional<BlockPos> narrowCell(const WideCell& c) {
    if (!fitsInt32(c.x) || !fitsInt32(c.y) || !fitsInt32(c.z)) return std::nullopt;
    return BlockPos{static_cast<std::int32_t>(c.x), static_cast<std::int32_t>(c.y),
                    static_cast<std::int32_t>(c.z)};
}

// Box corners may be clamped to the int32 range: the game area lies well
// inside it, so the clipped box stays the same.
std::int32_t saturateToInt32(std::int64_t v) {
    if (v < kInt32Min) return static_cast<std::int32_t>(kInt32Min);
    if (v > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(v);
}

// Done in doubles, so an int32 origin cannot overflow here.
Vec3 plusOrigin(const Vec3& v, const BlockPos& origin) {
    return {v.x + origin.x, v.y + origin.y, v.z + origin.z};
}

Vec3 minusOrigin(const Vec3& v, const BlockPos& origin) {
    return {v.x - origin.x, v.y - origin.y, v.z - origin.z};
}

// The position is the cell's whole-number coordinates: cell (3, 64, -2) becomes (3.0, 64.0, -2.0).
Vec3 cellAsPosition(const WideCell& c) {
    return {static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z)};
}

// One tile coordinate relative to the origin: the floor of the position the
// script would read, saturated to the int32 range it reads tiles in. The
// difference is exact wherever it matters: both are whole numbers, and one
// too large for a double to hold exactly saturates anyway. A nan position
// stands at world cell 0, as the game places it.
std::int32_t relativeTile(double position, std::int32_t origin) {
    // World cell 0 lies at -origin relative to the spawn. This is saturated because for origin
    // -2147483648 it is 2147483648, one past the int32 range.
    if (std::isnan(position)) return saturateToInt32(-std::int64_t{origin});
    // Floor, not truncation: position -0.5 with origin 0 gives tile -1, and 10.7 with origin 4
    // gives 6.
    const double tile = std::floor(position) - origin;
    // The <= and >= make the cast below stay in range, and they catch infinities as well.
    if (tile <= static_cast<double>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
    if (tile >= static_cast<double>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(tile);
}

std::string tileReply(const Vec3& p, const BlockPos& origin) {
    return formatBlockPos(relativeTile(p.x, origin.x), relativeTile(p.y, origin.y),
                          relativeTile(p.z, origin.z));
}

// Queries answer this text so that a waiting script still gets one line back.
Reply fail() {
    return std::string(failReply);
}

// --- player ---------------------------------------------------------------

Reply playerGetPos(GameApi& api, const BlockPos& origin, const Args& args) {
    // Any argument makes the query a failure rather than being ignored.
    if (!args.empty()) return fail();
    // Unlike getTile, the relative position keeps its fraction.
    return formatVec3(minusOrigin(api.getPlayerPos(), origin));
}

Reply playerSetPos(GameApi& api, const BlockPos& origin, const Args& args) {
    // Commands that change the world never reply, so a malformed one is dropped without a word to
    // the script.
    if (args.size() != 3) return std::nullopt;
    const auto p = parseDoubleTriple(args, 0);
    if (p) api.setPlayerPos(plusOrigin(*p, origin));
    return std::nullopt;
}

Reply playerGetTile(GameApi& api, const BlockPos& origin, const Args& args) {
    if (!args.empty()) return fail();
    return tileReply(api.getPlayerPos(), origin);
}

Reply playerSetTile(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 3) return std::nullopt;
    const auto p = parseIntTriple(args, 0);
    // A cell outside the int32 range is still passed on as a position, unlike worldSetBlock.
    if (p) api.setPlayerPos(cellAsPosition(toWorld(*p, origin)));
    return std::nullopt;
}

// --- world ----------------------------------------------------------------

Reply worldGetBlock(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 3) return fail();
    const auto p = parseIntTriple(args, 0);
    if (!p) return fail();
    const auto cell = narrowCell(toWorld(*p, origin));
    // A cell outside every world reads as block 0, not as a failure.
    return formatInt(cell ? api.getBlock(cell->x, cell->y, cell->z) : 0);
}

Reply worldGetBlockWithData(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 3) return fail();
    const auto p = parseIntTriple(args, 0);
    if (!p) return fail();
    const auto cell = narrowCell(toWorld(*p, origin));
    // Both stay 0 for an out-of-range cell, so the reply is "0,0".
    std::int32_t id = 0;
    std::int32_t data = 0;
    if (cell) {
        id = api.getBlock(cell->x, cell->y, cell->z);
        data = api.getBlockData(cell->x, cell->y, cell->z);
    }
    return formatInt(id) + "," + formatInt(data);
}

Reply worldSetBlock(GameApi& api, const BlockPos& origin, const Args& args) {
    // The fifth argument, the block data, is optional and defaults to 0.
    if (args.size() != 4 && args.size() != 5) return std::nullopt;
    const auto p = parseIntTriple(args, 0);
    const auto id = parseIntArg(args[3]);
    // args[3] was safe to read because the count check guarantees at least four arguments.
    if (!p || !id) return std::nullopt;
    std::int32_t data = 0;
    if (args.size() == 5) {
        const auto parsed = parseIntArg(args[4]);
        // A bad data argument drops the whole command rather than writing data 0.
        if (!parsed) return std::nullopt;
        data = *parsed;
    }
    // Writes outside the int32 range are skipped.
    if (const auto cell = narrowCell(toWorld(*p, origin))) {
        api.setBlock(cell->x, cell->y, cell->z, *id, data);
    }
    return std::nullopt;
}

Reply worldSetBlocks(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 7 && args.size() != 8) return std::nullopt;
    const auto a = parseIntTriple(args, 0);
    const auto b = parseIntTriple(args, 3);
    const auto id = parseIntArg(args[6]);
    if (!a || !b || !id) return std::nullopt;
    std::int32_t data = 0;
    if (args.size() == 8) {
        const auto parsed = parseIntArg(args[7]);
        if (!parsed) return std::nullopt;
        data = *parsed;
    }
    // Unlike the single-cell case, corners out of range are clamped rather than skipped, so a box
    // reaching past the int32 range still fills the cells inside it.
    const WideCell c1 = toWorld(*a, origin);
    const WideCell c2 = toWorld(*b, origin);
    api.setBlocks(saturateToInt32(c1.x), saturateToInt32(c1.y), saturateToInt32(c1.z),
                  saturateToInt32(c2.x), saturateToInt32(c2.y), saturateToInt32(c2.z), *id, data);
    return std::nullopt;
}

Reply worldGetHeight(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 2) return fail();
    const auto x = parseIntArg(args[0]);
    const auto z = parseIntArg(args[1]);
    if (!x || !z) return fail();
    // Only x and z are shifted into world coordinates; origin.y applies to the height that comes
    // back.
    const std::int64_t worldX = std::int64_t{*x} + origin.x;
    const std::int64_t worldZ = std::int64_t{*z} + origin.z;
    std::int32_t height = 0;
    // A column outside int32 gets height 0, so the reply is then -origin.y.
    if (fitsInt32(worldX) && fitsInt32(worldZ)) {
        height =
            api.getHeight(static_cast<std::int32_t>(worldX), static_cast<std::int32_t>(worldZ));
    }
    // Subtracted in 64 bits: with height 0 and origin.y -2147483648, the reply 2147483648 would
    // not fit int32.
    return formatInt(std::int64_t{height} - origin.y);
}

Reply worldCheckpointSave(GameApi& api, const BlockPos&, const Args& args) {
    // Only runs with no arguments; any argument makes it a silent no-op.
    if (args.empty()) api.saveCheckpoint();
    return std::nullopt;
}

Reply worldCheckpointRestore(GameApi& api, const BlockPos&, const Args& args) {
    if (args.empty()) api.restoreCheckpoint();
    return std::nullopt;
}

Reply worldSetting(GameApi& api, const BlockPos&, const Args& args) {
    if (args.size() != 2) return std::nullopt;
    // Any nonzero integer turns the setting on: "2" gives true, "0" false, and a non-integer
    // leaves the setting alone.
    if (const auto value = parseIntArg(args[1])) api.setWorldSetting(args[0], *value != 0);
    return std::nullopt;
}

Reply playerSetting(GameApi& api, const BlockPos&, const Args& args) {
    if (args.size() != 2) return std::nullopt;
    if (const auto value = parseIntArg(args[1])) api.setPlayerSetting(args[0], *value != 0);
    return std::nullopt;
}

Reply worldGetPlayerIds(GameApi& api, const BlockPos&, const Args& args) {
    if (!args.empty()) return fail();
    return formatIntList(api.getPlayerIds());
}

// --- chat, camera, events -------------------------------------------------

Reply chatPost(GameApi& api, const BlockPos&, const Args& args) {
    // Posted only with exactly one argument; otherwise the message is dropped.
    if (args.size() == 1) api.postChat(args[0]);
    return std::nullopt;
}

// One instantiation per camera mode, so each fits the table as a plain function pointer.
template <std::int32_t Mode>
Reply cameraModeWithTarget(GameApi& api, const BlockPos&, const Args& args) {
    // The target is set first, and the mode changes only when that succeeded; a bad id changes
    // neither.
    if (setOptionalCameraTarget(api, args)) api.setCameraMode(Mode);
    return std::nullopt;
}

Reply cameraModeSetFixed(GameApi& api, const BlockPos&, const Args& args) {
    // This mode takes no target, so any argument leaves the camera as it is.
    if (args.empty()) api.setCameraMode(game::CameraMode::Fixed);
    return std::nullopt;
}

Reply cameraSetPos(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 3) return std::nullopt;
    if (const auto p = parseDoubleTriple(args, 0)) api.setCameraPos(plusOrigin(*p, origin));
    return std::nullopt;
}

// Each hit becomes its relative cell, then ",face,entityId", with hits joined by '|'. No hits
// gives an empty reply.
Reply eventsBlockHits(GameApi& api, const BlockPos& origin, const Args& args) {
    if (!args.empty()) return fail();
    std::string reply;
    bool first = true;
    for (const BlockHit& hit : api.pollBlockHits()) {
        if (!first) reply += '|';
        first = false;
        // Subtracted in 64 bits so that a hit far from an extreme spawn does not wrap.
        reply += formatBlockPos(std::int64_t{hit.x} - origin.x, std::int64_t{hit.y} - origin.y,
                                std::int64_t{hit.z} - origin.z);
        reply += ',';
        reply += formatInt(hit.face);
        reply += ',';
        reply += formatInt(hit.entityId);
    }
    return reply;
}

Reply eventsClear(GameApi& api, const BlockPos&, const Args& args) {
    if (args.empty()) api.clearEvents();
    return std::nullopt;
}

// --- entities -------------------------------------------------------------

Reply entityGetPos(GameApi& api, const BlockPos& origin, const Args& args) {
    // This also fails when the api reports no position for the id.
    if (args.size() != 1) return fail();
    const auto id = parseIntArg(args[0]);
    Vec3 position;
    if (!id || !api.getEntityPos(*id, position)) return fail();
    return formatVec3(minusOrigin(position, origin));
}

Reply entityGetTile(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 1) return fail();
    const auto id = parseIntArg(args[0]);
    Vec3 position;
    if (!id || !api.getEntityPos(*id, position)) return fail();
    return tileReply(position, origin);
}

Reply entitySetPos(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 4) return std::nullopt;
    const auto id = parseIntArg(args[0]);
    const auto p = parseDoubleTriple(args, 1);
    // A bad id or coordinate drops the move silently.
    if (id && p) api.setEntityPos(*id, plusOrigin(*p, origin));
    return std::nullopt;
}

Reply entitySetTile(GameApi& api, const BlockPos& origin, const Args& args) {
    if (args.size() != 4) return std::nullopt;
    const auto id = parseIntArg(args[0]);
    const auto p = parseIntTriple(args, 1);
    if (id && p) api.setEntityPos(*id, cellAsPosition(toWorld(*p, origin)));
    return std::nullopt;
}

using Operation = Reply (*)(GameApi&, const BlockPos&, const Args&);

// Built once on first use, and that initialisation is thread-safe in C++11. The keys view string
// literals, which live for the whole program. camera.mode.setFollow runs the same operation as
// setThirdPerson, and camera.mode.setPos the same as camera.setPos.
const std::unordered_map<std::string_view, Operation>& commandTable() {
    static const std::unordered_map<std::string_view, Operation> table{
        {"player.getPos", playerGetPos},
        {"player.setPos", playerSetPos},
        {"player.getTile", playerGetTile},
        {"player.setTile", playerSetTile},
        {"world.getBlock", worldGetBlock},
        {"world.getBlockWithData", worldGetBlockWithData},
        {"world.setBlock", worldSetBlock},
        {"world.setBlocks", worldSetBlocks},
        {"world.getHeight", worldGetHeight},
        {"world.checkpoint.save", worldCheckpointSave},
        {"world.checkpoint.restore", worldCheckpointRestore},
        {"world.setting", worldSetting},
        {"player.setting", playerSetting},
        {"chat.post", chatPost},
        {"camera.mode.setNormal", cameraModeWithTarget<game::CameraMode::Normal>},
        {"camera.mode.setThirdPerson", cameraModeWithTarget<game::CameraMode::ThirdPerson>},
        {"camera.mode.setFollow", cameraModeWithTarget<game::CameraMode::ThirdPerson>},
        {"camera.mode.setFixed", cameraModeSetFixed},
        {"camera.mode.setPos", cameraSetPos},
        {"camera.setPos", cameraSetPos},
        {"events.block.hits", eventsBlockHits},
        {"events.clear", eventsClear},
        {"world.getPlayerIds", worldGetPlayerIds},
        {"entity.getPos", entityGetPos},
        {"entity.getTile", entityGetTile},
        {"entity.setPos", entitySetPos},
        {"entity.setTile", entitySetTile},
    };
    return table;
}

}  // namespace

// No argument leaves the target unchanged and succeeds; two or more fail without reading any.
bool setOptionalCameraTarget(game::GameApi& api, const std::vector<std::string>& args) {
    if (args.empty()) return true;
    if (args.size() != 1) return false;
    const auto id = parseIntArg(args[0]);
    if (!id) return false;
    api.setCameraTarget(*id);
    return true;
}

std::optional<std::string> dispatchCommand(game::GameApi& api, const Command& command) {
    // The spawn is read anew for each request, before the name lookup, so that a moved spawn
    // shifts every later request.
    const BlockPos origin = api.getSpawn();
    const auto& table = commandTable();
    const auto it = table.find(command.name);
    // An unknown name gets no reply at all, not the fail reply.
    if (it == table.end()) return std::nullopt;
    return it->second(api, origin, command.args);
}

std::optional<std::string> answerRequestLine(std::string_view line, const CommandHandler& handler) {
    const auto command = parseCommand(line);
    // A line that does not parse as a command is answered with nothing.
    if (!command) return std::nullopt;
    auto reply = handler(*command);
    if (!reply) return std::nullopt;
    // An empty reply, such as events.block.hits with no hits, still goes out as a lone line feed.
    reply->push_back('\n');
    return reply;
}

CommandHandler makeCommandHandler(game::SharedGameState& shared) {
    // This captures shared by reference, so the state must outlive the handler. The lock covers
    // the spawn read and the operation together, so both see one state.
    return [&shared](const Command& command) -> std::optional<std::string> {
        return shared.withLocked(
            [&command](game::GameState& state) { return dispatchCommand(state, command); });
    };
}

}  // namespace brix::api
