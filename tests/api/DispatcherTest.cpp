// Requests, replies and silences of every command, sent over a real
// loopback connection to a server in front of a real GameState.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ApiTestSupport.h"

namespace brix::api {
namespace {

using game::GameState;
using testing::exchange;
using testing::LineClient;
using testing::ServedState;

// Int32 extremes for the spawn point, the block hits and the requests in the overflow cases below.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Blocks the query cases read; the spawn point is the default (128, 64, 128).
void prepareQueryWorld(GameState& state) {
    // Relative (0,0,0) is this cell, so world.getBlock(0,0,0) replies 5.
    state.setBlock(128, 64, 128, 5, 0);
    // The world origin is relative (-128,-64,-128) from the default spawn point.
    state.setBlock(0, 0, 0, 7, 0);
    // Relative (1,0,0) holds id 35 with data 14, which world.getBlockWithData reports as "35,14".
    state.setBlock(129, 64, 128, 35, 14);
    // Height replies are relative to the spawn point: 71 - 64 gives the "7" for getHeight(0,0).
    // Column x -1 (request -129) has height 0, so its reply is 0 - 64 = -64.
    state.setBlock(128, 70, 128, 1, 0);  // column (128, 128) is 71 high
}

struct QueryCase {
    std::string request;
    // Matches the reply count handed to exchange, so silent cases ask for zero replies.
    std::vector<std::string> replies;  // empty: the request stays silent
};

TEST(Dispatcher, QueriesReplyAndOtherRequestsStaySilent) {
    // A known query with bad arguments replies "Fail". This covers wrong counts, non-integers such
    // as 3.0 and a lone space. An unknown or malformed line gets no reply, and neither do commands
    // such as world.setBlock, even when their arguments are wrong. entity ids other than 0 fail,
    // and an empty hit list replies with an empty line.
    const std::vector<QueryCase> cases = {
        {"world.getBlock(0,0,0)", {"5"}},
        {"world.getBlock(-128,-64,-128)", {"7"}},
        {"world.getBlock(1,0,0)", {"35"}},
        {"world.getBlock(0,-65,0)", {"0"}},
        {"world.getBlock(1,2)", {"Fail"}},
        {"world.getBlock(1,2,x)", {"Fail"}},
        {"world.getBlock(1,2,3,4)", {"Fail"}},
        {"world.getBlock()", {"Fail"}},
        {"world.getBlock(1,2,3.0)", {"Fail"}},
        {"world.getBlockWithData(1,0,0)", {"35,14"}},
        {"world.getBlockWithData(0,0,0)", {"5,0"}},
        {"world.getBlockWithData(0,0)", {"Fail"}},
        {"world.getHeight(0,0)", {"7"}},
        {"world.getHeight(-129,0)", {"-64"}},
        {"world.getHeight(0)", {"Fail"}},
        {"world.getHeight(0,a)", {"Fail"}},
        {"player.getPos()", {"-128,-64,-128"}},
        {"player.getPos(1)", {"Fail"}},
        {"player.getTile()", {"-128,-64,-128"}},
        {"player.getTile( )", {"Fail"}},
        {"entity.getPos(0)", {"-128,-64,-128"}},
        {"entity.getPos(5)", {"Fail"}},
        {"entity.getPos()", {"Fail"}},
        {"entity.getPos(0,0)", {"Fail"}},
        {"entity.getPos(x)", {"Fail"}},
        {"entity.getTile(0)", {"-128,-64,-128"}},
        {"entity.getTile(1)", {"Fail"}},
        {"world.getPlayerIds()", {"0"}},
        {"world.getPlayerIds(1)", {"Fail"}},
        {"events.block.hits()", {""}},
        {"events.block.hits(1)", {"Fail"}},
        {"world.explode(1)", {}},
        {"World.getBlock(0,0,0)", {}},
        {"world.getBlock", {}},
        {"world.getBlock(0,0,0);", {}},
        {"world.setBlock(1,2,3)", {}},
        {"entity.setPos(5,0,0,0)", {}},
        {"chat.post(hi)", {}},
    };
    // Each case gets a new server and state, so no case sees another's effects.
    for (const auto& c : cases) {
        ServedState served;
        ASSERT_TRUE(served.started());
        // The world is prepared before the client connects, so the request reads the prepared
        // blocks.
        served.withState([](GameState& s) { prepareQueryWorld(s); });
        LineClient client(served.port());
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(exchange(client, c.request + "\n", c.replies.size()), c.replies)
            << "request: " << c.request;
    }
}

// The request must stay silent. check runs on the state afterwards, and before, when set, runs
// before the client connects.
struct EffectCase {
    std::string request;
    std::function<void(GameState&)> before;  // may be empty
    std::function<void(const GameState&)> check;
};

// Pairs id and data so that one comparison checks both.
Block blockAt(const GameState& s, std::int32_t x, std::int32_t y, std::int32_t z) {
    return {s.getBlock(x, y, z), s.getBlockData(x, y, z)};
}

TEST(Dispatcher, CommandsChangeTheGameWithoutReplying) {
    const std::vector<EffectCase> cases = {
        {"world.setBlock(0,0,0,1)",
         {},
         [](const GameState& s) {
             // Request (0,0,0) plus the default spawn point (128,64,128) gives this cell. Exactly
             // one change is recorded.
             EXPECT_EQ(blockAt(s, 128, 64, 128), (Block{1, 0}));
             EXPECT_EQ(s.changes().size(), 1u);
         }},
        {"world.setBlock(0,0,0,35,14)",
         {},
         [](const GameState& s) {
             // The optional sixth argument becomes the block data.
             EXPECT_EQ(blockAt(s, 128, 64, 128), (Block{35, 14}));
         }},
        {"world.setBlock(-128,-64,-128,2)",
         {},
         [](const GameState& s) {
             // (-128,-64,-128) plus (128,64,128) is the world origin.
             EXPECT_EQ(blockAt(s, 0, 0, 0), (Block{2, 0}));
         }},
        {"world.setBlock(1,2,3)", {}, [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"world.setBlock(0,0,0,1,2,3)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"world.setBlock(0,0,0,1,x)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"world.setBlock(0,0,x,1)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"world.setBlock(128,0,0,1)",
         {},  // world x 256 is outside the area
         [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"world.setBlocks(1,1,1,-1,0,-1,4)",
         {},
         [](const GameState& s) {
             // The corners may come in any order. The box is x -1..1, y 0..1 and z -1..1, which is
             // 3 × 2 × 3 = 18 cells at world x 127..129, y 64..65 and z 127..129.
             EXPECT_EQ(s.changes().size(), 18u);
             // The lower corner in world coordinates.
             EXPECT_EQ(blockAt(s, 127, 64, 127), (Block{4, 0}));
             // The opposite corner.
             EXPECT_EQ(blockAt(s, 129, 65, 129), (Block{4, 0}));
             // x 130 lies just past the box and stays air.
             EXPECT_EQ(blockAt(s, 130, 64, 128), (Block{0, 0}));
         }},
        {"world.setBlocks(0,0,0,0,0,0,35,3)",
         {},
         [](const GameState& s) {
             // A one-cell box still takes the optional data argument.
             EXPECT_EQ(blockAt(s, 128, 64, 128), (Block{35, 3}));
         }},
        {"world.setBlocks(0,0,0,0,0,0,35,q)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"world.setBlocks(0,0,0,0,0,0)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.changes().empty()); }},
        {"player.setPos(0.5,0,0.5)",
         {},
         [](const GameState& s) {
             // Positions are doubles offset by the spawn point: 0.5 + 128 = 128.5.
             EXPECT_EQ(s.getPlayerPos(), (Vec3{128.5, 64, 128.5}));
         }},
        {"player.setPos(0x10,1e1,-inf)",
         {},
         [](const GameState& s) {
             // Hex and exponent forms are parsed: 0x10 + 128 = 144 and 1e1 + 64 = 74. An infinity
             // passes through unchanged.
             EXPECT_EQ(s.getPlayerPos(), (Vec3{144, 74, -std::numeric_limits<double>::infinity()}));
         }},
        // Subnormal reals are numbers: the move is made, not dropped.
        {"player.setPos(5e-324,1e-320,-1e-320)",
         {},
         [](const GameState& s) {
             // Each subnormal offset rounds away when added to the spawn point, but the position
             // still moves off the fresh state's Vec3{}.
             EXPECT_EQ(s.getPlayerPos(), (Vec3{128, 64, 128}));
         }},
        {"entity.setPos(0,1e-320,5e-324,1.5)",
         {},
         [](const GameState& s) {
             // The first argument is the entity id. The z offset 1.5 lands at 129.5.
             EXPECT_EQ(s.getPlayerPos(), (Vec3{128, 64, 129.5}));
         }},
        {"player.setPos(1,2)", {}, [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"player.setPos(1,2,3,4)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"player.setPos(1,2,3abc)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"player.setTile(1,2,3)",
         {},
         [](const GameState& s) {
             // Tile (1,2,3) plus the spawn point gives (129,66,131).
             EXPECT_EQ(s.getPlayerPos(), (Vec3{129, 66, 131}));
         }},
        {"player.setTile(1,2,3.5)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"entity.setPos(0,1.5,2,3)",
         {},
         [](const GameState& s) {
             // entity.setPos takes reals after the id: 1.5 + 128 = 129.5.
             EXPECT_EQ(s.getPlayerPos(), (Vec3{129.5, 66, 131}));
         }},
        {"entity.setPos(5,0,0,0)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"entity.setPos(0,1,2)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"entity.setTile(0,1,2,3)",
         {},
         [](const GameState& s) {
             // Same result as player.setTile once the id 0 comes first.
             EXPECT_EQ(s.getPlayerPos(), (Vec3{129, 66, 131}));
         }},
        {"entity.setTile(0,1,2,3.5)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getPlayerPos(), Vec3{}); }},
        {"camera.mode.setFollow(0)", [](GameState& s) { s.setCameraTarget(7); },
         [](const GameState& s) {
             // setFollow(0) replaces target 7 with 0 and sets mode 1.
             EXPECT_EQ(s.getCameraTarget(), 0);
             EXPECT_EQ(s.getCameraMode(), 1);
         }},
        {"camera.mode.setFollow(a)", [](GameState& s) { s.setCameraTarget(7); },
         [](const GameState& s) {
             // A non-integer target is refused, so target and mode keep their earlier values.
             EXPECT_EQ(s.getCameraTarget(), 7);
             EXPECT_EQ(s.getCameraMode(), 0);
         }},
        {"camera.mode.setFollow(1,2)", [](GameState& s) { s.setCameraTarget(7); },
         [](const GameState& s) {
             // Two arguments are refused as well.
             EXPECT_EQ(s.getCameraTarget(), 7);
             EXPECT_EQ(s.getCameraMode(), 0);
         }},
        {"camera.mode.setThirdPerson()", [](GameState& s) { s.setCameraTarget(7); },
         [](const GameState& s) {
             // Changes the mode and leaves the target as it was.
             EXPECT_EQ(s.getCameraTarget(), 7);
             EXPECT_EQ(s.getCameraMode(), 1);
         }},
        {"camera.mode.setNormal(3)", [](GameState& s) { s.setCameraMode(2); },
         [](const GameState& s) {
             // setNormal(3) sets target 3 and moves mode 2 back to 0.
             EXPECT_EQ(s.getCameraTarget(), 3);
             EXPECT_EQ(s.getCameraMode(), 0);
         }},
        {"camera.mode.setFixed()", {}, [](const GameState& s) { EXPECT_EQ(s.getCameraMode(), 2); }},
        {"camera.mode.setFixed(1)",
         {},
         [](const GameState& s) { EXPECT_EQ(s.getCameraMode(), 0); }},
        {"camera.setPos(1,2,3)",
         {},
         [](const GameState& s) {
             // The camera position is spawn-relative like the player's.
             EXPECT_EQ(s.getCameraPos(), (Vec3{129, 66, 131}));
         }},
        {"camera.mode.setPos(-1,-2.5,3)",
         {},
         [](const GameState& s) {
             // camera.mode.setPos is accepted too: -2.5 + 64 = 61.5.
             EXPECT_EQ(s.getCameraPos(), (Vec3{127, 61.5, 131}));
         }},
        {"camera.setPos(1,2)",
         {},
         [](const GameState& s) {
             // With two arguments nothing changes, and the camera stays at (128,64,128) as in a
             // fresh state.
             EXPECT_EQ(s.getCameraPos(), (Vec3{128, 64, 128}));
         }},
        {"world.setting(world_immutable,1)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.worldSettings().at("world_immutable")); }},
        {"world.setting(,-5)",
         {},
         [](const GameState& s) { EXPECT_TRUE(s.worldSettings().at("")); }},
        {"world.setting(nametags_visible,0)",
         {},
         [](const GameState& s) { EXPECT_FALSE(s.worldSettings().at("nametags_visible")); }},
        {"world.setting(world_immutable,yes)",
         {},
         [](const GameState& s) { EXPECT_FALSE(s.worldSettings().at("world_immutable")); }},
        {"player.setting(autojump,0)",
         {},
         [](const GameState& s) { EXPECT_FALSE(s.playerSettings().at("autojump")); }},
        {"player.setting(autojump)", [](GameState& s) { s.setPlayerSetting("autojump", false); },
         [](const GameState& s) { EXPECT_FALSE(s.playerSettings().at("autojump")); }},
        {"chat.post(Hello, world (again))",
         {},
         [](const GameState& s) {
             // The whole text between the parentheses is posted, commas and inner parentheses
             // included.
             EXPECT_EQ(s.chatMessages(), std::deque<std::string>{"Hello, world (again)"});
         }},
        {"chat.post()", {}, [](const GameState& s) { EXPECT_TRUE(s.chatMessages().empty()); }},
        {"chat.post(  )",
         {},
         [](const GameState& s) { EXPECT_EQ(s.chatMessages(), std::deque<std::string>{""}); }},
        {"events.clear()",
         [](GameState& s) {
             // Queues one hit before the request arrives.
             s.addBlockHit({1, 2, 3, 1, 0});
         },
         [](const GameState& s) {
             // pollBlockHits is non-const and check receives a const state, so the cast is needed.
             // An empty poll shows that events.clear() dropped the hit.
             EXPECT_TRUE(const_cast<GameState&>(s).pollBlockHits().empty());
         }},
        {"events.clear(1)",
         [](GameState& s) {
             s.addBlockHit({1, 2, 3, 1, 0});
         },
         [](const GameState& s) {
             // With an argument, events.clear is refused and the hit stays queued.
             EXPECT_EQ(const_cast<GameState&>(s).pollBlockHits().size(), 1u);
         }},
        {"world.checkpoint.save()", {}, [](const GameState& s) { EXPECT_TRUE(s.hasCheckpoint()); }},
        {"world.checkpoint.save(1)",
         {},
         [](const GameState& s) { EXPECT_FALSE(s.hasCheckpoint()); }},
        {"world.checkpoint.restore(1)",
         [](GameState& s) {
             // A checkpoint exists, so the refusal below comes from the argument alone.
             s.saveCheckpoint();
             s.setBlock(1, 1, 1, 3, 0);
         },
         [](const GameState& s) {
             // restore(1) is refused, so the block set after saving remains.
             EXPECT_EQ(blockAt(s, 1, 1, 1), (Block{3, 0}));
         }},
        {"world.checkpoint.restore()",
         [](GameState& s) {
             s.saveCheckpoint();
             s.setBlock(1, 1, 1, 3, 0);
         },
         [](const GameState& s) {
             // restore() brings back the block saved in the checkpoint and leaves no recorded
             // changes.
             EXPECT_EQ(blockAt(s, 1, 1, 1), (Block{0, 0}));
             EXPECT_TRUE(s.changes().empty());
         }},
    };
    for (const auto& c : cases) {
        // Names the request in any failure from check as well.
        SCOPED_TRACE("request: " + c.request);
        ServedState served;
        ASSERT_TRUE(served.started());
        // Runs before only when a case sets it.
        if (c.before) served.withState([&](GameState& s) { c.before(s); });
        LineClient client(served.port());
        ASSERT_TRUE(client.connected());
        // Zero replies are asked for, so the returned list must be empty.
        EXPECT_TRUE(exchange(client, c.request + "\n", 0).empty());
        // withState gives check the server's state.
        served.withState([&](GameState& s) { c.check(s); });
    }
}

// Requests on one connection run in order, and only the queries reply: 4 replies for 6 lines.
TEST(Dispatcher, SequencesOfRequestsSeeEachOthersEffects) {
    ServedState served;
    ASSERT_TRUE(served.started());
    LineClient client(served.port());
    // getTile floors -0.5 to -1. The block at relative y 3 makes its column's height 4.
    EXPECT_EQ(exchange(client,
                       "player.setPos(-0.5,0,0.5)\nplayer.getTile()\nplayer.getPos()\n"
                       "world.setBlock(2,3,4,17,2)\nworld.getBlockWithData(2,3,4)\n"
                       "world.getHeight(2,4)\n",
                       4),
              (std::vector<std::string>{"-1,0,0", "-0.5,0,0.5", "17,2", "4"}));

    // Hits are reported relative to the spawn point, each one once.
    served.withState([](GameState& s) {
        // World (130,70,128) less the spawn point is (2,6,0).
        s.addBlockHit({130, 70, 128, 1, 0});
        s.addBlockHit({0, 0, 0, 1, 0});
    });
    // Hits are joined by '|'. Polling drains them, so the second poll replies empty.
    EXPECT_EQ(exchange(client, "events.block.hits()\nevents.block.hits()\n", 2),
              (std::vector<std::string>{"2,6,0,1,0|-128,-64,-128,1,0", ""}));
}

// Changing the spawn point between requests changes how the next request is read.
TEST(Dispatcher, SpawnPointIsFetchedForEveryRequest) {
    ServedState served;
    ASSERT_TRUE(served.started());
    LineClient client(served.port());
    // World (10,20,30) is (-118,-44,-98) from the default spawn point.
    served.withState([](GameState& s) { s.setBlock(10, 20, 30, 9, 0); });
    EXPECT_EQ(exchange(client, "world.getBlock(-118,-44,-98)\n", 1), std::vector<std::string>{"9"});
    // The player is not moved, so its relative position becomes the negated spawn point.
    served.withState([](GameState& s) { s.setSpawn({10, 20, 30}); });
    EXPECT_EQ(exchange(client, "world.getBlock(0,0,0)\nplayer.getPos()\n", 2),
              (std::vector<std::string>{"9", "-10,-20,-30"}));
}

// A spawn point loaded from a file can be any int32. Spawn-relative sums
// and differences must neither overflow nor wrap (the test build traps on
// signed overflow), and replies print the exact value, except tiles, which
// saturate to the int32 range that scripts read them in.
TEST(Dispatcher, ExtremeSpawnPointsGiveExactRepliesWithoutOverflow) {
    // Everything below shares one connection and one state.
    ServedState served;
    ASSERT_TRUE(served.started());
    LineClient client(served.port());
    served.withState([](GameState& s) {
        // Spawn sums such as kMax + 1 leave the int32 range.
        s.setSpawn({kMax, kMin, kMax});
        // The hit gives kMin - kMax = -4294967295 and kMax - kMin = 4294967295.
        s.addBlockHit({kMin, kMax, 0, 1, 0});
    });
    // The reads are out of range and reply air. Height 0 less spawn y kMin is 2147483648. getTile
    // saturates that y to 2147483647, while getPos prints it exactly.
    EXPECT_EQ(exchange(client,
                       "world.getBlock(1,-1,1)\n"
                       "world.getBlockWithData(2147483647,2147483647,2147483647)\n"
                       "world.getHeight(1,1)\n"
                       "world.getHeight(-2147483647,-2147483647)\n"
                       "player.getTile()\n"
                       "player.getPos()\n"
                       "events.block.hits()\n",
                       7),
              (std::vector<std::string>{
                  "0", "0,0", "2147483648", "2147483648", "-2147483647,2147483647,-2147483647",
                  "-2147483647,2147483648,-2147483647", "-4294967295,4294967295,-2147483647,1,0"}));

    // Writes outside the int32 range are ignored; those inside still land,
    // and box corners beyond it clip like any corner outside the area.
    served.withState([](GameState& s) { s.setSpawn({kMax, 64, -100}); });
    // x 1 + kMax leaves int32 and is ignored. x -2147483520 + kMax = 127 and z 228 - 100 = 128
    // land on (127,64,128).
    EXPECT_TRUE(exchange(client,
                         "world.setBlock(1,0,228,1)\n"
                         "world.setBlock(-2147483520,0,228,5)\n",
                         0)
                    .empty());
    served.withState([](GameState& s) {
        // Only the in-range write is recorded.
        EXPECT_EQ(s.changes().size(), 1u);
        EXPECT_EQ(blockAt(s, 127, 64, 128), (Block{5, 0}));
    });
    // x runs from kMin + kMax = -1 upward and y from 64 upward. Both clip to the area.
    EXPECT_TRUE(
        exchange(client, "world.setBlocks(-2147483648,0,228,2147483647,2147483647,228,3)\n", 0)
            .empty());
    served.withState([](GameState& s) {
        // 256 columns × 64 rows (y 64..127) at z 128. The cell written earlier counts once in this
        // total.
        EXPECT_EQ(s.changes().size(), 256u * 64u);
        EXPECT_EQ(blockAt(s, 127, 64, 128), (Block{3, 0}));
        EXPECT_EQ(blockAt(s, 0, 127, 128), (Block{3, 0}));
        EXPECT_EQ(blockAt(s, 255, 64, 128), (Block{3, 0}));
        // y 63 lies below the lower corner and stays air.
        EXPECT_EQ(blockAt(s, 0, 63, 128), (Block{0, 0}));
    });

    // Tile positions of integer requests are exact beyond the int32 range;
    // the tile reply, the floor of the position reply, saturates.
    served.withState([](GameState& s) { s.setSpawn({kMax, 0, kMin}); });
    // Tile sums kMax + kMax and kMin + kMin go past int32 but are kept exactly as doubles.
    EXPECT_TRUE(exchange(client, "player.setTile(2147483647,0,-2147483648)\n", 0).empty());
    served.withState([](GameState& s) {
        EXPECT_EQ(s.getPlayerPos(), (Vec3{4294967294.0, 0, -4294967296.0}));
    });
    // Taking the spawn point off again gives values inside int32, so both replies are exact.
    EXPECT_EQ(exchange(client, "player.getPos()\nplayer.getTile()\n", 2),
              (std::vector<std::string>{"2147483647,0,-2147483648", "2147483647,0,-2147483648"}));
}

// Positions may hold any double the argument parser accepts. A tile reply is
// the floor of the position reply, saturated to the int32 range a script
// reads it in: the infinities and huge values give its ends; nan stands at
// world cell 0.
TEST(Dispatcher, TilesOfFarAndNonFinitePositionsSaturate) {
    // Of the 10 lines, the four setPos lines stay silent, leaving 6 replies.
    ServedState served;
    ASSERT_TRUE(served.started());
    LineClient client(served.port());
    // nan becomes world cell 0, so y replies 0 - 64 = -64. Floor, not truncation, takes
    // -2147483647.5 to -2147483648.
    EXPECT_EQ(exchange(client,
                       "player.setPos(inf,nan,-inf)\nplayer.getPos()\nplayer.getTile()\n"
                       "entity.getTile(0)\nentity.setPos(0,1e300,-1e300,2147483647.5)\n"
                       "entity.getTile(0)\n"
                       "player.setPos(-2147483649,-2147483649,2147483648)\nplayer.getTile()\n"
                       "player.setPos(-2147483648,-2147483648,-2147483647.5)\nplayer.getTile()\n",
                       6),
              (std::vector<std::string>{
                  "inf,nan,-inf", "2147483647,-64,-2147483648", "2147483647,-64,-2147483648",
                  "2147483647,-2147483648,2147483647", "-2147483648,-2147483648,2147483647",
                  "-2147483648,-2147483648,-2147483648"}));
}

}  // namespace
}  // namespace brix::api
