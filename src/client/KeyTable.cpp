/*
 * Maps a key press to an action by screen. decideKey picks one switch per screen, and any key
 * without an entry yields the default decision, None. The same key differs by screen: Escape quits
 * on the title, resumes from pause and saves and pauses in the game. F6 toggles the look on the
 * title and in the game but does nothing when paused.
 */
#include "client/KeyTable.h"

namespace brix::client {

namespace {

KeyDecision onTitle(Key key) {
    switch (key) {
        case Key::Escape:
            return {KeyAction::Quit};
        case Key::N:
            return {KeyAction::NewWorld};
        case Key::L:
            return {KeyAction::LoadWorld};
        case Key::Enter:
            return {KeyAction::ContinueWorld};
        case Key::F6:
            return {KeyAction::ToggleLook};
        default:
            return {};
    }
}

// Enter and Escape both resume, so the key that paused the game also ends the pause.
KeyDecision onPause(Key key) {
    switch (key) {
        case Key::Enter:
        case Key::Escape:
            return {KeyAction::Resume};
        case Key::T:
            return {KeyAction::ToTitle};
        case Key::F5:
            return {KeyAction::SaveWorld};
        default:
            return {};
    }
}

KeyDecision onGame(Key key) {
    // The digit row, 1 to 9; the keys are numbered consecutively.
    if (key >= Key::Digit1 && key <= Key::Digit9) {
        // Digit1 gives slot 0 and Digit9 slot 8; this depends on Digit1 to Digit9 staying
        // consecutive in Key.
        return {KeyAction::SelectSlot, static_cast<int>(key) - static_cast<int>(Key::Digit1)};
    }
    switch (key) {
        case Key::Escape:
            return {KeyAction::SaveAndPause};
        case Key::F5:
            return {KeyAction::SaveWorld};
        case Key::F9:
            return {KeyAction::ReloadWorld};
        case Key::F6:
            return {KeyAction::ToggleLook};
        default:
            return {};
    }
}

}  // namespace

KeyDecision decideKey(ScreenState::Value screen, Key key) {
    switch (screen) {
        case ScreenState::Title:
            return onTitle(key);
        case ScreenState::Paused:
            return onPause(key);
        case ScreenState::Playing:
            return onGame(key);
    }
    // Reached only for a screen value outside the three cases, which yields None.
    return {};
}

}  // namespace brix::client
