/*
 * Turns the page's DOM input into client InputEvents held in a bounded queue, which the client
 * drains through pollEvent each frame. A table of held keys answers keyHeld and sets the repeat
 * flag. The page's time becomes a clock that only moves forward. Sounds wait in a bounded queue
 * until the page clears them, and present and screenChanged leave flags that the page reads.
 */
#include "web/WebPlatform.h"

#include <cmath>
#include <utility>

namespace brix::web {

using client::InputEvent;
using client::Key;

namespace {

// Picks the n-th key of a run by adding n to the first; for example "KeyD" gives Key::A plus 3.
Key offsetKey(Key first, int offset) {
    return static_cast<Key>(static_cast<int>(first) + offset);
}

}  // namespace

Key keyOfDomCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return offsetKey(Key::A, code[3] - 'A');
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        return offsetKey(Key::Digit0, code[5] - '0');
    }
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9') {
        return offsetKey(Key::Keypad0, code[6] - '0');
    }
    // F-keys: "F5" reads 5 and gives Key::F1 plus 4, while "F0", "F13" or any non-digit after the
    // F give Unknown.
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int number = 0;
        for (const char c : code.substr(1)) {
            if (c < '0' || c > '9') return Key::Unknown;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 12) return offsetKey(Key::F1, number - 1);
        return Key::Unknown;
    }
    static constexpr std::pair<std::string_view, Key> kNamed[] = {
        {"Escape", Key::Escape},
        {"Enter", Key::Enter},
        {"Space", Key::Space},
        {"Tab", Key::Tab},
        {"Backspace", Key::Backspace},
        {"ControlLeft", Key::LeftCtrl},
        {"ControlRight", Key::RightCtrl},
        {"ShiftLeft", Key::LeftShift},
        {"ShiftRight", Key::RightShift},
        {"AltLeft", Key::LeftAlt},
        {"AltRight", Key::RightAlt},
        {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down},
        {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right},
        {"NumpadEnter", Key::KeypadEnter},
    };
    for (const auto& [name, key] : kNamed) {
        if (name == code) return key;
    }
    return Key::Unknown;
}

void WebPlatform::queue(const InputEvent& event) {
    // When the queue is full the oldest event goes, so the newest 4096 are kept.
    if (events_.size() >= kMaxQueuedEvents) events_.pop_front();
    events_.push_back(event);
}

void WebPlatform::keyEvent(std::string_view domCode, bool down) {
    const Key key = keyOfDomCode(domCode);
    // Unknown codes neither queue an event nor touch held_.
    if (key == Key::Unknown) return;
    bool& held = held_[static_cast<std::size_t>(key)];
    if (down) {
        InputEvent event;
        event.type = InputEvent::Type::KeyDown;
        event.key = key;
        // A key already down is the browser's auto-repeat.
        event.repeat = held;
        queue(event);
    }
    // held is set after the event, so repeat reflects the state before this press; a release only
    // clears it and queues nothing.
    held = down;
}

void WebPlatform::mouseMotion(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    InputEvent event;
    event.type = InputEvent::Type::MouseMotion;
    event.dx = static_cast<float>(dx);
    event.dy = static_cast<float>(dy);
    queue(event);
}

void WebPlatform::mouseButton(int domButton, bool down) {
    // Only presses become events: button 0 maps to Left, 2 to Right, and anything else, such as 1,
    // to Other.
    if (!down) return;
    InputEvent event;
    event.type = InputEvent::Type::ButtonDown;
    event.button = domButton == 0   ? client::MouseButton::Left
                   : domButton == 2 ? client::MouseButton::Right
                                    : client::MouseButton::Other;
    queue(event);
}

void WebPlatform::wheel(double domDeltaY) {
    // The page's deltaY grows towards the player and is about 100 for one
    // notch of a wheel; the game counts notches away from the player, and a
    // touchpad's small steps add up to notches.
    constexpr double kPixelsPerNotch = 100.0;
    if (!std::isfinite(domDeltaY) || domDeltaY == 0.0) return;
    InputEvent event;
    event.type = InputEvent::Type::Wheel;
    // One notch away from the player (deltaY -100) gives +1; a touchpad step of deltaY 30 gives
    // -0.3.
    event.wheel = static_cast<float>(-domDeltaY / kPixelsPerNotch);
    queue(event);
}

void WebPlatform::focus(bool focused) {
    // Gaining focus changes nothing.
    if (focused) return;
    held_.fill(false);
    // Something changed for the page: the picture is drawn again.
    queue(InputEvent{InputEvent::Type::Other});
}

void WebPlatform::setNowMs(double nowMs) {
    // The page's clock; it never goes back, whatever the page passes.
    if (!std::isfinite(nowMs) || nowMs < 0.0) return;
    const double ns = nowMs * 1e6;
    // Stops short of the uint64 maximum (about 1.84e19) so the cast cannot overflow; for example
    // 16.5 ms becomes 16,500,000 ns.
    if (ns > 1.8e19) return;
    const auto value = static_cast<std::uint64_t>(ns);
    if (value > nowNs_) nowNs_ = value;
}

void WebPlatform::playSound(const client::PreparedSound& sound) {
    if (sounds_.size() >= kMaxQueuedSounds) sounds_.pop_front();
    sounds_.push_back(sound);
}

bool WebPlatform::takePresented() {
    return std::exchange(presented_, false);
}

bool WebPlatform::pollEvent(InputEvent& event) {
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

bool WebPlatform::keyHeld(Key key) const {
    const auto index = static_cast<std::size_t>(key);
    // Keys outside held_ read as not held.
    return index < held_.size() && held_[index];
}

// The page keeps its own title: the game's window titles name nothing a tab
// needs.
void WebPlatform::screenChanged(bool playing, const char* /*title*/) {
    // Only the playing flag is kept; the page reads it through playing().
    playing_ = playing;
}

}  // namespace brix::web
