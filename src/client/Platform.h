#pragma once

#include <cstdint>
#include <optional>

#include "client/BlockAction.h"
#include "client/Keys.h"
#include "client/Painter.h"
#include "client/Sound.h"

namespace brix::client {

// One input event in the client's own terms.
struct InputEvent {
    enum class Type {
        Quit,         // the window or page asks the game to end
        KeyDown,      // key, repeat
        MouseMotion,  // dx, dy: relative motion in pixels
        ButtonDown,   // button
        Wheel,        // wheel: notches, positive away from the player
        Other,        // anything else (the window was shown, resized, ...):
                      // the picture is drawn again
    };
    Type type = Type::Quit;
    Key key = Key::Unknown;
    bool repeat = false;
    float dx = 0.0f;
    float dy = 0.0f;
    MouseButton button = MouseButton::Other;
    float wheel = 0.0f;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

// What the client needs of the machine it runs on: the desktop window and
// the browser's page each provide one. The client calls it from its frame
// step only, on one thread.
class Platform {
public:
    virtual ~Platform() = default;

    // Takes the next waiting event; false when none is left.
    virtual bool pollEvent(InputEvent& event) = 0;
    // Whether the key is held down now.
    virtual bool keyHeld(Key key) const = 0;
    // Nanoseconds since the platform started, never going back.
    virtual std::uint64_t nowNs() const = 0;

    // Draws the next picture; present shows what was drawn since the last.
    virtual Painter& painter() = 0;
    virtual void present() = 0;

    // The screen changed: the mouse is captured while playing, and the title
    // tells the keys of the screen.
    virtual void screenChanged(bool playing, const char* title) = 0;

    // Starts a prepared sound; silently nothing where sound is unavailable.
    virtual void playSound(const PreparedSound& sound) = 0;
    // Lets go of sounds that have finished.
    virtual void pruneSounds() = 0;

    // The window's size to keep for the next run, when it has one worth
    // keeping (not maximised, full-screen or minimised).
    virtual std::optional<WindowSize> keptWindowSize() const = 0;
};

}  // namespace brix::client
