#include "app/Program.h"

#include <iostream>
#include <mutex>

#include "api/ApiServer.h"
#include "app/HeadlessMode.h"
#include "app/StopSignals.h"
#include "app/WindowedMode.h"
#include "game/GameState.h"
#include "storage/PlatformFile.h"

namespace brix::app {

int runProgram(const CommandLineOptions& options) {
    // A save that meets the file size limit fails with its message instead
    // of ending the program.
    storage::platform::ignoreFileSizeLimitSignal();

    game::GameState state;
    std::mutex stateMutex;

    if (!options.headless && !hasWindow()) {
        std::cerr << kNoWindowMessage;
        return kExitCommandLineError;
    }

    // The headless world is ready before any other thread exists.
    if (options.headless) {
        if (const auto failure = prepareHeadlessWorld(state, options)) return *failure;
    }

    // Declared after the state, so it is destroyed (and stopped) first.
    api::ApiServer server(options.port, {options.clients, options.bindAddress});
    if (!server.start(api::makeCommandHandler(state, stateMutex))) {
        std::cerr << "Failed to start BRIX API server on port " << options.port << ".\n";
        if (!server.failureReason().empty()) std::cerr << server.failureReason() << "\n";
        return kExitServerNotStarted;
    }
    installStopSignals();
    std::cout << "BRIX API listening on port " << server.actualPort() << "\n" << std::flush;

    const int exitCode = options.headless ? runHeadless(state, stateMutex, options)
                                          : runWindowed(state, stateMutex, options);
    server.stop();
    return exitCode;
}

}  // namespace brix::app
