#pragma once

#include "client/Keys.h"
#include "client/ScreenState.h"

namespace brix::client {

// What a key press asks for; the client carries it out.
enum class KeyAction {
    None,
    Quit,           // title: leave the program
    NewWorld,       // title: generate, save, play
    LoadWorld,      // title: load, play when it worked
    ContinueWorld,  // title: play when a world is held
    Resume,         // pause screen: back to the game
    ToTitle,        // pause screen: back to the title, no save
    SaveWorld,      // game or pause screen
    SaveAndPause,   // game: save when generated, then pause
    SelectSlot,     // game: pick a hotbar slot
    ReloadWorld,    // game: load the file again, stay in the game
    ToggleLook,     // game or title: switch between the classic and the clear look
};

struct KeyDecision {
    KeyAction action = KeyAction::None;
    int slot = 0;  // the hotbar slot for SelectSlot, 0..8
    friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};

// The key table: the action of a (non-repeated) key press by screen and
// physical key.
KeyDecision decideKey(ScreenState::Value screen, Key key);

}  // namespace brix::client
