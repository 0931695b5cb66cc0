/*
 * Copies a world file the player gave into the page's storage by loading it into a scratch game
 * state and saving that state to `to`; a failed load, a world-less result, a failed save or a
 * thrown exception each return early with ok false and a reason.
 */
#include "web/WorldImport.h"

#include <exception>

#include "game/GameState.h"
#include "game/WorldSaveRule.h"

namespace brix::web {

ImportedWorld importWorldFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    ImportedWorld result;
    // Detected before loading, so the format is reported even when the load fails.
    result.format = storage::detectLevelFormat(from);
    try {
        game::GameState scratch;
        const storage::StorageResult loaded = storage::loadLevel(scratch, from);
        if (!loaded) {
            result.problem = loaded.reason();
            return result;
        }
        if (!game::saveMayWrite(scratch)) {
            result.problem = "the file holds no world";
            return result;
        }
        const storage::StorageResult saved = storage::saveLevel(scratch, to);
        if (!saved) {
            result.problem = "it could not be kept: " + saved.reason();
            return result;
        }
    } catch (const std::exception& error) {
        // Out of memory while a big world is built.
        result.problem = error.what();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace brix::web
