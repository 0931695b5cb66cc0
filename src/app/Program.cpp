#include "app/Program.h"

#include <iostream>
#include <utility>

#include "app/ApiService.h"
#include "app/FinalSave.h"
#include "app/HeadlessMode.h"
#include "app/ServingOrder.h"
#include "app/StopSignals.h"
#include "app/WindowedMode.h"
#include "game/SharedGameState.h"
#include "game/WorldSaveRule.h"
#include "storage/PlatformFile.h"

namespace brix::app {

int runProgram(const CommandLineOptions& options) {
    // A save that meets the file size limit fails with its message instead
    // of ending the program.
    storage::platform::ignoreFileSizeLimitSignal();

    game::SharedGameState shared;

    if (!options.headless && !hasWindow()) {
        std::cerr << kNoWindowMessage;
        return kExitCommandLineError;
    }

    // The world is ready before any other thread exists, in both modes: a
    // script's first write must not land in a world that a load replaces.
    WindowedWorld windowed;
    if (options.headless) {
        const auto failure = shared.withLocked(
            [&](game::GameState& state) { return prepareHeadlessWorld(state, options); });
        if (failure) return *failure;
    } else {
        windowed = shared.withLocked(
            [&](game::GameState& state) { return prepareWindowedWorld(state, options); });
    }

    // Declared after the state, so it is destroyed (and stopped) first.
    ApiService api(options.port, {options.clients, options.bindAddress});
    const auto run = [&] {
        installStopSignals();
        std::cout << "BRIX API listening on port " << api.actualPort() << "\n" << std::flush;
        return options.headless ? runHeadless()
                                : runWindowed(shared, options, std::move(windowed));
    };
    // The world is saved once the API has stopped: every reply a script
    // received is then in the file. A window that could not open saves
    // nothing.
    const auto finish = [&](const game::GameState& state, int ran) {
        if (ran != 0 || !game::saveMayWrite(state)) return ran;
        return saveWorldAtExit(state, options.worldPath);
    };
    return serveWhileRunning(shared, api, run, finish).value_or(kExitServerNotStarted);
}

}  // namespace brix::app
