#include "app/FinalSave.h"

#include <exception>
#include <iostream>
#include <string>

#include "storage/LevelStorage.h"
#include "storage/PathText.h"
#include "storage/SaveWarnings.h"

namespace brix::app {

void warnAboutWorldFile(const std::filesystem::path& worldPath) {
    for (const std::string& line : storage::saveWarnings(worldPath)) std::cerr << line << '\n';
    std::cerr << std::flush;
}

int saveWorldAtExit(const game::GameState& state, const std::filesystem::path& worldPath) {
    std::string reason;
    try {
        const storage::StorageResult saved = storage::saveLevel(state, worldPath);
        if (saved) return 0;
        reason = saved.reason();
    } catch (const std::exception& error) {
        // Out of memory while the content is built: the save failed.
        reason = error.what();
    }
    std::cerr << "Could not save world: " << storage::pathText(worldPath) << "\n"
              << "Reason: " << reason << "\n"
              << std::flush;
    return kExitWorldNotSaved;
}

}  // namespace brix::app
