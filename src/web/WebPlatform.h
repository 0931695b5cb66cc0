#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "client/PixelPainter.h"
#include "client/Platform.h"

namespace brix::web {

// The client's key for a DOM KeyboardEvent.code ("KeyW", "Digit1", "F5",
// "ShiftLeft", ...); Key::Unknown for codes the game has no use for.
client::Key keyOfDomCode(std::string_view code);

// The browser's platform: the page hands in input as it arrives and the
// time of each frame; pictures are painted on the CPU into a buffer the page
// copies to its canvas. Sounds wait in a short queue for the page, which
// plays them with Web Audio.
class WebPlatform : public client::Platform {
public:
    WebPlatform(std::int32_t width, std::int32_t height) : painter_(width, height) {}

    // Input from the page, queued for the next frame.
    void keyEvent(std::string_view domCode, bool down);
    void mouseMotion(double dx, double dy);
    void mouseButton(int domButton, bool down);
    void wheel(double domDeltaY);
    // A page that loses focus never sees the key releases: every key is let go.
    void focus(bool focused);
    void setNowMs(double nowMs);

    // Whether a picture was presented since the last call.
    bool takePresented();
    bool playing() const { return playing_; }
    // The sounds started since the page last took them, oldest first.
    const std::deque<client::PreparedSound>& sounds() const { return sounds_; }
    void clearSounds() { sounds_.clear(); }
    const render::Framebuffer& picture() const { return painter_.picture(); }

    bool pollEvent(client::InputEvent& event) override;
    bool keyHeld(client::Key key) const override;
    std::uint64_t nowNs() const override { return nowNs_; }
    client::Painter& painter() override { return painter_; }
    void present() override { presented_ = true; }
    void screenChanged(bool playing, const char* title) override;
    void playSound(const client::PreparedSound& sound) override;
    void pruneSounds() override {}
    std::optional<client::WindowSize> keptWindowSize() const override { return std::nullopt; }

private:
    // Input arrives at most this fast between two frames; beyond that the
    // oldest is dropped rather than the queue growing without end.
    static constexpr std::size_t kMaxQueuedEvents = 4096;
    // A page that never takes its sounds keeps only the newest few.
    static constexpr std::size_t kMaxQueuedSounds = 16;
    void queue(const client::InputEvent& event);

    client::PixelPainter painter_;
    std::deque<client::InputEvent> events_;
    std::deque<client::PreparedSound> sounds_;
    std::array<bool, client::kKeyCount> held_{};
    std::uint64_t nowNs_ = 0;
    bool presented_ = false;
    bool playing_ = false;
};

}  // namespace brix::web
