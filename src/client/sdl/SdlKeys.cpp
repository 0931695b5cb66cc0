/*
 * Translates between the client's Key values and SDL scancodes, in both directions. Letters and
 * the digit row are computed by their offset from the start of each range, which relies on
 * Key::A..Z and Key::Digit1..Digit9 running in the same order as SDL's scancodes. Every other key
 * is found by a linear scan of kOthers, which both directions share, so a pair added there is both
 * recognised in events and readable by keyHeld. Anything not covered maps to Key::Unknown or
 * SDL_SCANCODE_UNKNOWN.
 */
#include "client/sdl/SdlKeys.h"

#include <array>
#include <utility>

namespace brix::client::sdl {

namespace {

// Letters and digits run in the same order in both numberings; the rest is
// listed.
constexpr std::array<std::pair<Key, SDL_Scancode>, 38> kOthers = {{
    {Key::F1, SDL_SCANCODE_F1},
    {Key::F2, SDL_SCANCODE_F2},
    {Key::F3, SDL_SCANCODE_F3},
    {Key::F4, SDL_SCANCODE_F4},
    {Key::F5, SDL_SCANCODE_F5},
    {Key::F6, SDL_SCANCODE_F6},
    {Key::F7, SDL_SCANCODE_F7},
    {Key::F8, SDL_SCANCODE_F8},
    {Key::F9, SDL_SCANCODE_F9},
    {Key::F10, SDL_SCANCODE_F10},
    {Key::F11, SDL_SCANCODE_F11},
    {Key::F12, SDL_SCANCODE_F12},
    {Key::Escape, SDL_SCANCODE_ESCAPE},
    {Key::Enter, SDL_SCANCODE_RETURN},
    {Key::Space, SDL_SCANCODE_SPACE},
    {Key::Tab, SDL_SCANCODE_TAB},
    {Key::Backspace, SDL_SCANCODE_BACKSPACE},
    {Key::LeftCtrl, SDL_SCANCODE_LCTRL},
    {Key::RightCtrl, SDL_SCANCODE_RCTRL},
    {Key::LeftShift, SDL_SCANCODE_LSHIFT},
    {Key::RightShift, SDL_SCANCODE_RSHIFT},
    {Key::LeftAlt, SDL_SCANCODE_LALT},
    {Key::RightAlt, SDL_SCANCODE_RALT},
    {Key::Up, SDL_SCANCODE_UP},
    {Key::Down, SDL_SCANCODE_DOWN},
    {Key::Left, SDL_SCANCODE_LEFT},
    {Key::Right, SDL_SCANCODE_RIGHT},
    {Key::KeypadEnter, SDL_SCANCODE_KP_ENTER},
    {Key::Keypad0, SDL_SCANCODE_KP_0},
    {Key::Keypad1, SDL_SCANCODE_KP_1},
    {Key::Keypad2, SDL_SCANCODE_KP_2},
    {Key::Keypad3, SDL_SCANCODE_KP_3},
    {Key::Keypad4, SDL_SCANCODE_KP_4},
    {Key::Keypad5, SDL_SCANCODE_KP_5},
    {Key::Keypad6, SDL_SCANCODE_KP_6},
    {Key::Keypad7, SDL_SCANCODE_KP_7},
    {Key::Keypad8, SDL_SCANCODE_KP_8},
    {Key::Keypad9, SDL_SCANCODE_KP_9},
}};

// Position of key within a range that starts at first; for example, offset(Key::C, Key::A) is 2
// when the letters are consecutive in Key.
int offset(Key key, Key first) {
    return static_cast<int>(key) - static_cast<int>(first);
}

}  // namespace

Key keyOfScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // SDL_SCANCODE_C is two past SDL_SCANCODE_A, so it yields the Key two past Key::A.
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    }
    // SDL numbers the digit row 1..9, then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (scancode - SDL_SCANCODE_1));
    }
    // Handled on its own because SDL places 0 after 9, outside the 1..9 range tested above.
    if (scancode == SDL_SCANCODE_0) return Key::Digit0;
    // At most 38 comparisons per event. The first matching pair wins, so a scancode listed twice
    // would map to the earlier key.
    for (const auto& [key, code] : kOthers) {
        if (code == scancode) return key;
    }
    return Key::Unknown;
}

SDL_Scancode scancodeOfKey(Key key) {
    // The range tests compare enum values, so they depend on the order in which Key declares its
    // members. A key outside both ranges and absent from kOthers ends as SDL_SCANCODE_UNKNOWN,
    // which keyHeld treats as not held.
    if (key >= Key::A && key <= Key::Z) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + offset(key, Key::A));
    }
    if (key >= Key::Digit1 && key <= Key::Digit9) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + offset(key, Key::Digit1));
    }
    if (key == Key::Digit0) return SDL_SCANCODE_0;
    for (const auto& [known, code] : kOthers) {
        if (known == key) return code;
    }
    return SDL_SCANCODE_UNKNOWN;
}

}  // namespace brix::client::sdl
