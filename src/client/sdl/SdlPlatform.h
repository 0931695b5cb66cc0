#pragma once

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

#include "client/Platform.h"
#include "client/sdl/SoundStreams.h"

namespace brix::client::sdl {

// Draws with an SDL renderer; the picture is laid out at the game's size and
// the renderer scales it to the window (letterboxed).
class SdlPainter : public Painter {
public:
    void attach(SDL_Renderer* renderer, SDL_Texture* texture) {
        renderer_ = renderer;
        texture_ = texture;
    }

    void clear(PaintColour colour) override;
    void image(const render::Framebuffer& picture) override;
    void fillRect(const PaintRect& rect, PaintColour colour) override;
    void outlineRect(const PaintRect& rect, PaintColour colour) override;
    void line(float x1, float y1, float x2, float y2, PaintColour colour) override;
    void text(float x, float y, std::string_view utf8, PaintColour colour) override;
    void setScale(float scale) override;
    float smallWindowTextScale() const override;

private:
    void setColour(PaintColour colour);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

// The desktop's platform: an SDL window with its renderer and streaming
// texture, SDL's events and keyboard state, and SDL audio when there is any.
// SDL must have been initialised with video and events; the window,
// renderer and texture stay the caller's, and the platform is used only
// between attach and detach.
class SdlPlatform : public Platform {
public:
    SdlPlatform() = default;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;
    ~SdlPlatform() override = default;

    void attach(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                bool audioAvailable);
    // Releases the sound streams, which belong to SDL's audio subsystem:
    // called before SDL quits.
    void detach();

    bool pollEvent(InputEvent& event) override;
    bool keyHeld(Key key) const override;
    std::uint64_t nowNs() const override;
    Painter& painter() override { return painter_; }
    void present() override;
    void screenChanged(bool playing, const char* title) override;
    void playSound(const PreparedSound& sound) override;
    void pruneSounds() override;
    std::optional<WindowSize> keptWindowSize() const override;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SdlPainter painter_;
    bool audioAvailable_ = false;
    SoundStreams sounds_;
};

}  // namespace brix::client::sdl
