#pragma once

#include <cstdint>

namespace brix::client {

// Which of the client's three screens shows.
class ScreenState {
public:
    enum Value : std::int32_t { Title = 0, Playing = 1, Paused = 2 };

    Value value() const { return value_; }

    void play() { value_ = Playing; }
    void pause() {
        if (value_ == Playing) value_ = Paused;
    }
    void resume() {
        if (value_ == Paused) value_ = Playing;
    }
    void toTitle() { value_ = Title; }

private:
    Value value_ = Title;
};

// The window title that tells the user which keys work on a screen.
const char* windowTitle(ScreenState::Value screen);

}  // namespace brix::client
