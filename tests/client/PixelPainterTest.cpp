/*
 * Draws the same picture twice, once through SdlPainter into SDL's software renderer on an RGBA32
 * surface and once through PixelPainter. It counts the pixels whose red, green or blue differ. The
 * tests pass the title, pause, HUD and debug-overlay drawing functions through this comparison and
 * expect zero differences.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/DebugOverlay.h"
#include "client/Hotbar.h"
#include "client/HudDrawing.h"
#include "client/HudLayout.h"
#include "client/MenuScreens.h"
#include "client/PixelPainter.h"
#include "client/sdl/SdlPlatform.h"

namespace {

using brix::client::Painter;
using brix::client::PixelPainter;

// 848 x 480, the HUD's design size, so layoutHud gives scale 1 here.
constexpr int kWidth = 848;
constexpr int kHeight = 480;

// The same drawing through SDL's own software renderer (what the desktop
// window shows at the game's size) and through the painter the browser uses:
// the two pictures must agree pixel for pixel.
class PixelPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RGBA32 keeps each pixel as four bytes in red, green, blue, alpha order, the layout the
        // comparison below reads.
        surface_ = SDL_CreateSurface(kWidth, kHeight, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The renderer goes first because it draws into the surface.
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (surface_ != nullptr) SDL_DestroySurface(surface_);
    }

    // Counts the pixels that differ; reports the first one.
    std::size_t differences(const std::function<void(Painter&)>& draw) {
        brix::client::sdl::SdlPainter sdlPainter;
        sdlPainter.attach(renderer_, nullptr);
        draw(sdlPainter);
        // Runs the queued draw commands so the surface holds the finished picture before it is
        // read.
        SDL_FlushRenderer(renderer_);
        PixelPainter pixels(kWidth, kHeight);
        draw(pixels);
        const auto* sdlPixels = static_cast<const std::uint8_t*>(surface_->pixels);
        const std::vector<std::uint8_t>& ours = pixels.picture().pixels;
        std::size_t count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // SDL rows are pitch bytes apart, which may exceed width * 4, while the painter's
                // buffer is packed row after row.
                const std::uint8_t* a = sdlPixels + y * surface_->pitch + x * 4;
                const std::uint8_t* b = &ours[static_cast<std::size_t>(y * kWidth + x) * 4];
                // Alpha is not compared.
                if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
                // Only the first difference is reported, to keep the failure output short, but all
                // of them are counted.
                if (count++ == 0) {
                    ADD_FAILURE() << "first difference at " << x << "," << y << ": SDL "
                                  << int(a[0]) << "," << int(a[1]) << "," << int(a[2])
                                  << " painter " << int(b[0]) << "," << int(b[1]) << ","
                                  << int(b[2]);
                }
            }
        }
        return count;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Each row's leading label says what its escaped bytes exercise; the same rows go to both
// painters.
const std::vector<std::string> kRows = {
    "World saved", "Latin-1: caf\xC3\xA9 \xC2\xBF\xC3\x91?",
    "Beyond the font: \xE2\x82\xAC \xF0\x9F\x98\x80", "Broken bytes: \xFF\xC3 \xE2\x82",
    "Tip: F6 switches to the clear look, which colours every block"};

TEST_F(PixelPainterTest, TitleAndPauseScreensMatchSdl) {
    for (const bool generated : {false, true}) {
        EXPECT_EQ(differences([&](Painter& p) {
                      brix::client::drawTitleScreen(p, generated, brix::render::Look::Clear, kRows);
                  }),
                  0u)
            << "title, generated " << generated;
    }
    EXPECT_EQ(differences([](Painter& p) { brix::client::drawPauseScreen(p, kRows); }), 0u);
}

TEST_F(PixelPainterTest, HudAndOverlayMatchSdl) {
    brix::client::HotbarSwatches swatches{};
    // Only slots 0 and 4 get colours, so filled and empty swatches are both drawn.
    swatches[0] = brix::render::Rgb{200, 30, 40};
    swatches[4] = brix::render::Rgb{10, 220, 90};
    // The first, a middle and the last slot move the selection frame across the hotbar.
    for (const int slot : {0, 4, 8}) {
        EXPECT_EQ(differences([&](Painter& p) {
                      // The SDL surface keeps what the earlier loop passes drew, while each
                      // PixelPainter is new, so clearing first keeps leftovers from an earlier
                      // slot out of the comparison.
                      p.clear({90, 120, 150});
                      brix::client::drawHud(p, brix::client::layoutHud(kWidth, kHeight, slot),
                                            swatches, kRows);
                      brix::client::drawOverlay(p, {"60 fps  1.25 ms per frame", "Block none"});
                  }),
                  0u)
            << "slot " << slot;
    }
}

}  // namespace
