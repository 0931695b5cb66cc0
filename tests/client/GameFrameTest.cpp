/*
 * Drives a GameFrame through a chain of updates against one GameState and checks two things after
 * every draw: changedSinceDrawn reports a change exactly when something that affects the picture
 * moved, and the frame's image equals a fresh render::renderFrame of the same world, camera, chunk
 * radius, block selection and look. The fixture keeps the state, frame, message log, forwarded
 * count and look alive across the steps of a test, so each step starts from the world the previous
 * one left behind.
 */
#include <gtest/gtest.h>

#include "client/GameFrame.h"
#include "render/SoftwareRenderer.h"

namespace brix::client {
namespace {

// A stone floor of 4 x 4 chunk columns with the player standing on it.
class GameFrameTest : public ::testing::Test {
public:
    void SetUp() override {
        // Stone (id 1, data 0) from 0 to 63 on x and z fills 64 blocks, the 4 x 4 columns of the
        // class comment, with y 0 to 3 solid so the top face is at y 4.
        state.setBlocks(0, 0, 0, 63, 3, 63, 1, 0);
        // A short wall of block 20 at z 40, eight blocks along +z from the player's z 32.5.
        state.setBlocks(30, 4, 40, 33, 6, 40, 20, 0);
        state.setSpawn({32, 4, 32});
        // The feet rest on the floor's top face at y 4, half a block from the spawn on x and z.
        state.setPlayerPos({32.5, 4.0, 32.5});
    }

    // seconds stands for the current time in the update; the table moves it on to 5 and 30, and a
    // chat line from time 1 is gone by 30.
    void update(const Vec3& displacement = {}, double yaw = 0.2, double seconds = 1.0) {
        // The log and forwarded count are shared by all updates, so a chat line reaches the log
        // once however many updates follow.
        frame.update(state, {displacement, yaw, -0.5, seconds, look}, log, forwarded);
    }

    // The image the client shows must be what the plain renderer draws.
    void expectPlainImage() {
        render::BlockSelection selection;
        // Without a hit the selection stays default-constructed, so the plain render draws no
        // highlight either.
        if (frame.view().target.hit) selection = {frame.view().target.block, true};
        const render::Framebuffer plain =
            render::renderFrame(state.world(), frame.view().camera, GameFrame::kWidth,
                                GameFrame::kHeight, frame.chunkRadius(), selection, look);
        // Whole pixel vectors are compared, so a single differing pixel fails.
        EXPECT_EQ(frame.image().pixels, plain.pixels);
    }

    game::GameState state;
    GameFrame frame{2, 1};
    MessageLog log;
    // Starts at 0, so the first update forwards every chat line already posted.
    std::uint64_t forwarded = 0;
    render::Look look = render::Look::Classic;
};

TEST_F(GameFrameTest, DrawsWhatThePlainRendererDrawsAndOnlyWhenSomethingChanged) {
    // The first update always counts as a change, because nothing has been drawn yet.
    update();
    EXPECT_TRUE(frame.changedSinceDrawn());
    frame.draw();
    expectPlainImage();
    EXPECT_TRUE(frame.view().target.hit);
    EXPECT_EQ(frame.view().targetBlock, (Block{1, 0}));
    // The script position is the player's position less the spawn: (32.5 - 32, 4 - 4, 32.5 - 32)
    // gives (0.5, 0, 0.5).
    EXPECT_EQ(frame.view().scriptPosition, (Vec3{0.5, 0.0, 0.5}));

    struct Change {
        const char* what;
        void (*apply)(GameFrameTest&);
        bool changes;
    };
    // The rows run in order and depend on each other: "the same block again" is unchanged only
    // because the row before wrote that block, and "the chat line expired" needs the line posted
    // two rows earlier.
    const Change changes[] = {
        {"nothing", [](GameFrameTest& t) { t.update(); }, false},
        {"a later time without messages", [](GameFrameTest& t) { t.update({}, 0.2, 5.0); }, false},
        {"a block written",
         [](GameFrameTest& t) {
             t.state.setBlock(36, 4, 38, 89, 0);
             t.update();
         },
         true},
        {"a block written out of sight",
         [](GameFrameTest& t) {
             // A write inside the solid floor can't be seen, yet it still counts as a change.
             t.state.setBlock(1, 1, 1, 4, 0);
             t.update();
         },
         true},
        {"the same block again",
         [](GameFrameTest& t) {
             // Writing the same id and data again leaves the frame unchanged.
             t.state.setBlock(36, 4, 38, 89, 0);
             t.update();
         },
         false},
        {"a chat line",
         [](GameFrameTest& t) {
             t.state.postChat("hello");
             t.update();
         },
         true},
        {"the chat line expired", [](GameFrameTest& t) { t.update({}, 0.2, 30.0); }, true},
        {"another hotbar slot",
         [](GameFrameTest& t) {
             t.state.selectHotbarSlot(4);
             t.update();
         },
         true},
        {"a step",
         [](GameFrameTest& t) {
             t.update({0.0, 0.0, 0.3});
         },
         true},
        {"a turn", [](GameFrameTest& t) { t.update({}, 0.4); }, true},
        {"another hotbar block",
         [](GameFrameTest& t) {
             // The yaw stays at the previous row's 0.4, so only the inventory differs between the
             // two updates.
             t.state.player().inventory().slot(8) = {35, 1, 14};
             t.update({}, 0.4);
         },
         true},
        {"the clear look",
         [](GameFrameTest& t) {
             t.look = render::Look::Clear;
             t.update({}, 0.4);
         },
         true},
        {"nothing in the clear look", [](GameFrameTest& t) { t.update({}, 0.4); }, false},
        {"a block written in the clear look",
         [](GameFrameTest& t) {
             t.state.setBlock(31, 4, 39, 35, 4);
             t.update({}, 0.4);
         },
         true},
        {"the classic look again",
         [](GameFrameTest& t) {
             t.look = render::Look::Classic;
             t.update({}, 0.4);
         },
         true},
        {"a script moves the player",
         [](GameFrameTest& t) {
             // The position is set directly rather than through a displacement, and the frame
             // still notices it.
             t.state.setPlayerPos({20.5, 4.0, 20.5});
             t.update({}, 0.4);
         },
         true},
    };
    // The frame is drawn and compared after every row, even when nothing changed, so a skipped
    // redraw must still leave a correct image.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(*this);
        EXPECT_EQ(frame.changedSinceDrawn(), change.changes);
        frame.draw();
        expectPlainImage();
    }
}

TEST_F(GameFrameTest, AWiderViewDistanceDrawsMoreColumns) {
    // This frame is checked against a plain render with chunk radius 2, while the fixture's frame
    // keeps its own radius.
    GameFrame wide{1, 2};
    // Near the floor's corner, where a different radius changes how much of the floor is drawn.
    state.setPlayerPos({8.5, 4.0, 8.5});
    update({}, 0.8);
    wide.update(state, {{}, 0.8, -0.5, 1.0}, log, forwarded);
    frame.draw();
    wide.draw();
    const render::Framebuffer plainWide = render::renderFrame(
        state.world(), wide.view().camera, GameFrame::kWidth, GameFrame::kHeight, 2,
        {wide.view().target.block, wide.view().target.hit});
    EXPECT_EQ(wide.image().pixels, plainWide.pixels);
    // The two images must differ, so the wider frame really draws more.
    EXPECT_NE(wide.image().pixels, frame.image().pixels);
}

}  // namespace
}  // namespace brix::client
