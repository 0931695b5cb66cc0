/*
 * Writes the world at the end of a run. A failed save prints the path and reason and yields
 * kExitWorldNotSaved. A saved world with block changes also prints whatever reminder storage gives
 * for that path.
 */
#include "app/FinalSave.h"

#include <iostream>
#include <string>

#include "storage/SaveWarnings.h"
#include "storage/WorldSave.h"

namespace brix::app {

int saveWorldAtExit(const game::GameState& state, const std::filesystem::path& worldPath) {
    const storage::StorageResult saved = storage::trySaveLevel(state, worldPath);
    if (!saved) {
        std::cerr << storage::couldNotSaveLine(worldPath) << "\n"
                  << "Reason: " << saved.reason() << "\n"
                  << std::flush;
        return kExitWorldNotSaved;
    }
    if (!state.changes().empty()) {
        for (const std::string& line : storage::droppedChangesReminder(worldPath))
            std::cerr << line << '\n';
        std::cerr << std::flush;
    }
    return 0;
}

}  // namespace brix::app
