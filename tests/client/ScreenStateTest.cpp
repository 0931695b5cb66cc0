/*
 * Tests the three-value screen state machine, the window title shown on each screen, and the table
 * that turns a key on a given screen into an action. inState reaches each starting value only
 * through public transitions, so every case starts from a state the real code can reach. The
 * transition test runs each operation from each starting value through member-function pointers.
 * The key test converts SDL scancodes with keyOfScancode before calling decideKey, so it checks
 * the SDL mapping and the action table together.
 */
#include <gtest/gtest.h>

#include <string>

#include <SDL3/SDL_keyboard.h>

#include "client/KeyTable.h"
#include "client/ScreenState.h"
#include "client/sdl/SdlKeys.h"

namespace {

using brix::client::decideKey;
using brix::client::KeyAction;
using brix::client::KeyDecision;
using brix::client::ScreenState;

// Title needs no call, because a default-constructed state is Title. Paused needs play first,
// because pause from Title leaves the state at Title, as one of the cases below shows.
ScreenState inState(ScreenState::Value value) {
    ScreenState state;
    if (value == ScreenState::Playing) state.play();
    if (value == ScreenState::Paused) {
        state.play();
        state.pause();
    }
    return state;
}

TEST(ScreenState, TransitionsFromEveryState) {
    using S = ScreenState;
    struct Case {
        S::Value from;
        // A pointer to a no-argument member, called through .* on the state, so one table covers
        // play, pause, resume and toTitle.
        void (S::*operation)();
        S::Value to;
    };
    // Twelve cases: four operations times three starting values. Pause and resume do nothing on
    // Title. Resume changes only Paused, and toTitle leads to Title from every value.
    const Case cases[] = {
        {S::Title, &S::play, S::Playing},    {S::Playing, &S::play, S::Playing},
        {S::Paused, &S::play, S::Playing},   {S::Title, &S::pause, S::Title},
        {S::Playing, &S::pause, S::Paused},  {S::Paused, &S::pause, S::Paused},
        {S::Title, &S::resume, S::Title},    {S::Playing, &S::resume, S::Playing},
        {S::Paused, &S::resume, S::Playing}, {S::Title, &S::toTitle, S::Title},
        {S::Playing, &S::toTitle, S::Title}, {S::Paused, &S::toTitle, S::Title},
    };
    for (const Case& c : cases) {
        ScreenState state = inState(c.from);
        // This guards the helper: if inState missed its starting value, the transition check after
        // it would test the wrong case.
        ASSERT_EQ(state.value(), c.from);
        (state.*c.operation)();
        // The enum prints as its integer, so a failure reads, for example, "from 2".
        EXPECT_EQ(state.value(), c.to) << "from " << c.from;
    }
    EXPECT_EQ(ScreenState().value(), ScreenState::Title);
    // The numbers are pinned because failure messages here print screens as integers, so 0, 1 and
    // 2 must keep meaning Title, Playing and Paused.
    EXPECT_EQ(static_cast<int>(ScreenState::Title), 0);
    EXPECT_EQ(static_cast<int>(ScreenState::Playing), 1);
    EXPECT_EQ(static_cast<int>(ScreenState::Paused), 2);
}

TEST(ScreenState, WindowTitleNamesTheKeysOfEachScreen) {
    // windowTitle gives a C string; wrapping it in std::string makes EXPECT_EQ compare text rather
    // than pointers.
    EXPECT_EQ(std::string(brix::client::windowTitle(ScreenState::Playing)),
              "Brixland - Kite edition | WASD + mouse | LMB break | RMB place | 1-9 hotbar | "
              "Esc pause");
    EXPECT_EQ(std::string(brix::client::windowTitle(ScreenState::Paused)),
              "Brixland - Kite edition | Paused | Esc/Enter resume | T title");
    EXPECT_EQ(std::string(brix::client::windowTitle(ScreenState::Title)),
              "Brixland - Kite edition | N new | L load | Enter continue | Esc quit");
}

TEST(KeyTable, ActionsByScreenAndKey) {
    using S = ScreenState;
    struct Case {
        S::Value screen;
        SDL_Scancode key;
        KeyDecision expected;
    };
    // Empty braces are a KeyDecision with no action. SelectSlot carries a zero-based slot, so key
    // 1 gives slot 0 and key 9 gives slot 8, while 0 and the keypad digits select nothing. F6
    // toggles the look on Title and Playing but not on Paused. Escape quits, resumes or saves and
    // pauses, depending on the screen.
    const Case cases[] = {
        {S::Title, SDL_SCANCODE_ESCAPE, {KeyAction::Quit}},
        {S::Title, SDL_SCANCODE_N, {KeyAction::NewWorld}},
        {S::Title, SDL_SCANCODE_L, {KeyAction::LoadWorld}},
        {S::Title, SDL_SCANCODE_RETURN, {KeyAction::ContinueWorld}},
        {S::Title, SDL_SCANCODE_F5, {}},
        {S::Title, SDL_SCANCODE_T, {}},
        {S::Title, SDL_SCANCODE_1, {}},
        {S::Title, SDL_SCANCODE_KP_ENTER, {}},
        {S::Paused, SDL_SCANCODE_RETURN, {KeyAction::Resume}},
        {S::Paused, SDL_SCANCODE_ESCAPE, {KeyAction::Resume}},
        {S::Paused, SDL_SCANCODE_T, {KeyAction::ToTitle}},
        {S::Paused, SDL_SCANCODE_F5, {KeyAction::SaveWorld}},
        {S::Paused, SDL_SCANCODE_F9, {}},
        {S::Paused, SDL_SCANCODE_N, {}},
        {S::Paused, SDL_SCANCODE_3, {}},
        {S::Playing, SDL_SCANCODE_ESCAPE, {KeyAction::SaveAndPause}},
        {S::Playing, SDL_SCANCODE_F5, {KeyAction::SaveWorld}},
        {S::Playing, SDL_SCANCODE_F9, {KeyAction::ReloadWorld}},
        {S::Playing, SDL_SCANCODE_F6, {KeyAction::ToggleLook}},
        {S::Paused, SDL_SCANCODE_F6, {}},
        {S::Title, SDL_SCANCODE_F6, {KeyAction::ToggleLook}},
        {S::Playing, SDL_SCANCODE_1, {KeyAction::SelectSlot, 0}},
        {S::Playing, SDL_SCANCODE_5, {KeyAction::SelectSlot, 4}},
        {S::Playing, SDL_SCANCODE_9, {KeyAction::SelectSlot, 8}},
        {S::Playing, SDL_SCANCODE_0, {}},
        {S::Playing, SDL_SCANCODE_KP_1, {}},
        {S::Playing, SDL_SCANCODE_RETURN, {}},
        {S::Playing, SDL_SCANCODE_N, {}},
        {S::Playing, SDL_SCANCODE_L, {}},
        {S::Playing, SDL_SCANCODE_T, {}},
        {S::Playing, SDL_SCANCODE_W, {}},
    };
    for (const Case& c : cases) {
        const KeyDecision decision = decideKey(c.screen, brix::client::sdl::keyOfScancode(c.key));
        // On failure, SDL_GetScancodeName names the key, and the decision's action is printed as
        // an integer next to its slot.
        EXPECT_EQ(decision, c.expected)
            << "screen " << c.screen << " key " << SDL_GetScancodeName(c.key) << ": got action "
            << static_cast<int>(decision.action) << " slot " << decision.slot;
    }
}

}  // namespace
