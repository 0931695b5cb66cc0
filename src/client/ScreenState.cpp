/*
 * Maps each screen to the window title that lists its keys; Title, and any value outside the
 * three, falls through to the title screen's text.
 */
#include "client/ScreenState.h"

namespace brix::client {

const char* windowTitle(ScreenState::Value screen) {
    switch (screen) {
        case ScreenState::Playing:
            return "Brixland - Kite edition | WASD + mouse | LMB break | RMB place | 1-9 hotbar | "
                   "Esc pause";
        case ScreenState::Paused:
            return "Brixland - Kite edition | Paused | Esc/Enter resume | T title";
        case ScreenState::Title:
            break;
    }
    return "Brixland - Kite edition | N new | L load | Enter continue | Esc quit";
}

}  // namespace brix::client
