/*
 * Puts the client's Platform on SDL. SdlPainter turns the client's paint calls into renderer
 * calls, drawn at the logical frame size that the renderer letterboxes into the window.
 * SdlPlatform converts SDL events into InputEvents, reads the keyboard state, the clock and the
 * window, and hands sounds to SoundStreams. attach gives both classes the window, renderer and
 * texture. detach empties them again and destroys the sound streams, so the drawing, window and
 * sound calls belong between the two.
 */
#include "client/sdl/SdlPlatform.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <string>

#include "client/sdl/SdlKeys.h"

namespace brix::client::sdl {

// A failed draw call only spoils this frame's picture; the next frame draws
// everything again, so results are not checked here.

void SdlPainter::setColour(PaintColour colour) {
    // Draws opaque: the alpha is fixed at 255.
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, 255);
}

void SdlPainter::clear(PaintColour colour) {
    setColour(colour);
    SDL_RenderClear(renderer_);
}

void SdlPainter::image(const render::Framebuffer& picture) {
    // The pitch is four bytes per pixel times the picture's width. The null rectangles update the
    // whole texture and stretch it over the whole render target.
    SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 4);
    SDL_RenderTexture(renderer_, texture_, nullptr, nullptr);
}

void SdlPainter::fillRect(const PaintRect& rect, PaintColour colour) {
    setColour(colour);
    const SDL_FRect area{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRect(renderer_, &area);
}

void SdlPainter::outlineRect(const PaintRect& rect, PaintColour colour) {
    setColour(colour);
    const SDL_FRect area{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderRect(renderer_, &area);
}

void SdlPainter::line(float x1, float y1, float x2, float y2, PaintColour colour) {
    setColour(colour);
    SDL_RenderLine(renderer_, x1, y1, x2, y2);
}

void SdlPainter::text(float x, float y, std::string_view utf8, PaintColour colour) {
    setColour(colour);
    // SDL_RenderDebugText needs a null-terminated string and a string_view need not be one, so the
    // text is copied first.
    const std::string terminated(utf8);
    SDL_RenderDebugText(renderer_, x, y, terminated.c_str());
}

void SdlPainter::setScale(float scale) {
    // Applies to every later draw until it is set again, equally on both axes.
    SDL_SetRenderScale(renderer_, scale, scale);
}

// The factor that enlarges text when the window is smaller than the logical size, so the
// letterbox's shrink is undone. A disabled presentation, a failed query, or a window at least as
// large as the logical size gives 1.
float SdlPainter::smallWindowTextScale() const {
    int logicalWidth = 0;
    int logicalHeight = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRenderLogicalPresentation(renderer_, &logicalWidth, &logicalHeight, &mode) &&
        mode != SDL_LOGICAL_PRESENTATION_DISABLED && logicalWidth > 0 && logicalHeight > 0 &&
        SDL_GetRenderOutputSize(renderer_, &outputWidth, &outputHeight)) {
        // The letterbox scales by the smaller ratio, so the text shrinks by that one. For example,
        // a 424 x 240 output for 848 x 480 gives min(0.5, 0.5) = 0.5 and a scale of 2.
        const float shrink =
            std::min(static_cast<float>(outputWidth) / static_cast<float>(logicalWidth),
                     static_cast<float>(outputHeight) / static_cast<float>(logicalHeight));
        if (shrink > 0.0f && shrink < 1.0f) return 1.0f / shrink;
    }
    return 1.0f;
}

void SdlPlatform::attach(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                         bool audioAvailable) {
    window_ = window;
    renderer_ = renderer;
    painter_.attach(renderer, texture);
    audioAvailable_ = audioAvailable;
}

void SdlPlatform::detach() {
    // The sound streams go first, while SDL's audio subsystem still exists. The painter is emptied
    // too, so nothing draws through the released handles.
    sounds_.destroyAll();
    window_ = nullptr;
    renderer_ = nullptr;
    painter_.attach(nullptr, nullptr);
    audioAvailable_ = false;
}

// Takes one queued SDL event per call and returns false once the queue is empty, so the caller
// loops until false. The event is reset first so that no field of an earlier event carries over.
bool SdlPlatform::pollEvent(InputEvent& event) {
    SDL_Event sdlEvent;
    if (!SDL_PollEvent(&sdlEvent)) return false;
    event = InputEvent{};
    switch (sdlEvent.type) {
        case SDL_EVENT_QUIT:
            event.type = InputEvent::Type::Quit;
            break;
        case SDL_EVENT_KEY_DOWN:
            event.type = InputEvent::Type::KeyDown;
            event.key = keyOfScancode(sdlEvent.key.scancode);
            event.repeat = sdlEvent.key.repeat;
            break;
        case SDL_EVENT_MOUSE_MOTION:
            event.type = InputEvent::Type::MouseMotion;
            // Relative amounts, which is what relative mouse mode reports while playing.
            event.dx = sdlEvent.motion.xrel;
            event.dy = sdlEvent.motion.yrel;
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            event.type = InputEvent::Type::ButtonDown;
            event.button = sdlEvent.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                           : sdlEvent.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                                        : MouseButton::Other;
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            event.type = InputEvent::Type::Wheel;
            // A flipped wheel reports its amounts the other way round.
            event.wheel = sdlEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdlEvent.wheel.y
                                                                             : sdlEvent.wheel.y;
            break;
        default:
            // Every other SDL event type is still returned, so the caller's loop keeps draining
            // the queue past it.
            event.type = InputEvent::Type::Other;
            break;
    }
    return true;
}

bool SdlPlatform::keyHeld(Key key) const {
    const SDL_Scancode code = scancodeOfKey(key);
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    // SDL's keyboard array is indexed by scancode. The unknown check above keeps keys without a
    // scancode reading as not held rather than indexing with it.
    return SDL_GetKeyboardState(nullptr)[code];
}

std::uint64_t SdlPlatform::nowNs() const {
    return SDL_GetTicksNS();
}

void SdlPlatform::present() {
    SDL_RenderPresent(renderer_);
}

void SdlPlatform::screenChanged(bool playing, const char* title) {
    // Failing to capture the mouse or to set the title leaves the game
    // playable, so both are best effort.
    SDL_SetWindowRelativeMouseMode(window_, playing);
    // While playing, the mouse is held in relative mode; leaving play releases it.
    SDL_SetWindowTitle(window_, title);
}

void SdlPlatform::playSound(const PreparedSound& sound) {
    // Without audio, sounds are dropped quietly, and pruning below does the same.
    if (audioAvailable_) sounds_.startSound(sound);
}

void SdlPlatform::pruneSounds() {
    if (audioAvailable_) sounds_.pruneFinished();
}

std::optional<WindowSize> SdlPlatform::keptWindowSize() const {
    // A maximised or full-screen window says nothing of the size the player
    // gave it.
    const SDL_WindowFlags flags = SDL_GetWindowFlags(window_);
    int width = 0;
    int height = 0;
    // A size is returned only for a normal window with a positive width and height; otherwise the
    // result is nullopt.
    if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) == 0 &&
        SDL_GetWindowSize(window_, &width, &height) && width > 0 && height > 0) {
        return WindowSize{width, height};
    }
    return std::nullopt;
}

}  // namespace brix::client::sdl
