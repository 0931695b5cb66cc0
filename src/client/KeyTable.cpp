#include "client/KeyTable.h"

namespace brix::client {

namespace {

KeyDecision onTitle(SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_ESCAPE:
            return {KeyAction::Quit};
        case SDL_SCANCODE_N:
            return {KeyAction::NewWorld};
        case SDL_SCANCODE_L:
            return {KeyAction::LoadWorld};
        case SDL_SCANCODE_RETURN:
            return {KeyAction::ContinueWorld};
        case SDL_SCANCODE_F6:
            return {KeyAction::ToggleLook};
        default:
            return {};
    }
}

KeyDecision onPause(SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_ESCAPE:
            return {KeyAction::Resume};
        case SDL_SCANCODE_T:
            return {KeyAction::ToTitle};
        case SDL_SCANCODE_F5:
            return {KeyAction::SaveWorld};
        default:
            return {};
    }
}

KeyDecision onGame(SDL_Scancode key) {
    // The digit row: SDL numbers 1..9 consecutively, then 0.
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) {
        return {KeyAction::SelectSlot, static_cast<int>(key - SDL_SCANCODE_1)};
    }
    switch (key) {
        case SDL_SCANCODE_ESCAPE:
            return {KeyAction::SaveAndPause};
        case SDL_SCANCODE_F5:
            return {KeyAction::SaveWorld};
        case SDL_SCANCODE_F9:
            return {KeyAction::ReloadWorld};
        case SDL_SCANCODE_F6:
            return {KeyAction::ToggleLook};
        default:
            return {};
    }
}

}  // namespace

KeyDecision decideKey(ScreenState::Value screen, SDL_Scancode key) {
    switch (screen) {
        case ScreenState::Title:
            return onTitle(key);
        case ScreenState::Paused:
            return onPause(key);
        case ScreenState::Playing:
            return onGame(key);
    }
    return {};
}

}  // namespace brix::client
