/*
 * Runs one browser session in which a client, its WebPlatform and a command handler share one game
 * state. The constructor starts the client and counts the current world version and client write
 * count as already written. Each frame passes the page's time and runs the client; when a run
 * ends, it saves and restarts at the title. keepChanges writes the file only when the version
 * moved past the last written one and no other tab keeps the world, and the client's own saves
 * advance that mark too.
 */
#include "web/WebSession.h"

#include <exception>
#include <system_error>
#include <utility>

#include "api/RequestStream.h"
#include "game/WorldSaveRule.h"
#include "storage/LevelStorage.h"

namespace brix::web {

client::ClientConfig WebSession::configFor(std::filesystem::path worldPath,
                                           std::optional<std::uint32_t> seed) {
    client::ClientConfig config;
    config.worldPath = std::move(worldPath);
    config.seed = seed;
    std::error_code error;
    // The error_code form keeps a missing assets folder from throwing; assetsPath simply stays
    // unset then.
    if (std::filesystem::is_directory(kAssetsPath, error)) config.assetsPath = kAssetsPath;
    return config;
}

WebSession::WebSession(std::filesystem::path worldPath, Begin begin,
                       std::optional<std::uint32_t> seed)
    : handler_(api::makeCommandHandler(shared_)),
      platform_(kWidth, kHeight),
      client_(shared_, configFor(worldPath, seed), platform_),
      worldPath_(std::move(worldPath)) {
    client_.start();
    if (begin == Begin::NewWorld) {
        client_.newWorld();
    } else {
        // A kept file that does not load stays as it is: the game holds no
        // world, so nothing is saved over it, and the page says why.
        std::error_code error;
        // Loading again into a scratch state only recovers the reason text; the session's own
        // state is not touched.
        if (std::filesystem::exists(worldPath_, error) && !holdsWorld()) {
            game::GameState scratch;
            startProblem_ = storage::loadLevel(scratch, worldPath_).reason();
        }
    }
    // Counting the start state as written means the first keepChanges writes nothing until the
    // world changes.
    writtenVersion_ = shared_.withLocked([](const game::GameState& s) { return s.worldVersion(); });
    seenClientWrites_ = client_.worldFileWrites();
}

bool WebSession::frame(double nowMs) {
    platform_.setNowMs(nowMs);
    const client::FrameOutcome outcome = client_.frame();
    if (!outcome.running) {
        // What the desktop saves when its window closes (the save asks
        // whether the game holds a world to write).
        client_.saveWorld();
        client_.start();
    }
    noteClientSaves();
    // A presented frame replaces any picture that renderView drew.
    if (!platform_.takePresented()) return false;
    showingView_ = false;
    return true;
}

void WebSession::noteClientSaves() {
    // A save the client made itself moves the written mark, so keepChanges does not write the same
    // version again.
    if (client_.worldFileWrites() == seenClientWrites_) return;
    seenClientWrites_ = client_.worldFileWrites();
    writtenVersion_ = shared_.withLocked([](const game::GameState& s) { return s.worldVersion(); });
}

void WebSession::setKeptElsewhere(bool elsewhere) {
    keptElsewhere_ = elsewhere;
    client_.withholdSaves(elsewhere ? kKeptElsewhereLine : "");
}

WebSession::Kept WebSession::keepChanges(std::string& problem) {
    noteClientSaves();
    if (keptElsewhere_) return Kept::Unchanged;
    // The lock is held through the save, so the version recorded is the one that was written.
    const auto state = shared_.lock();
    if (!game::saveMayWrite(*state) || state->worldVersion() == writtenVersion_) {
        return Kept::Unchanged;
    }
    try {
        const storage::StorageResult saved = storage::saveLevel(*state, worldPath_);
        if (!saved) {
            problem = saved.reason();
            return Kept::Failed;
        }
    } catch (const std::exception& error) {
        problem = error.what();
        return Kept::Failed;
    }
    // The mark moves only on success, so a failed write is tried again on the next call.
    writtenVersion_ = state->worldVersion();
    return Kept::Written;
}

bool WebSession::holdsWorld() {
    return shared_.withLocked([](const game::GameState& s) { return game::saveMayWrite(s); });
}

std::uint32_t WebSession::seed() {
    return shared_.withLocked([](const game::GameState& s) { return s.seed(); });
}

std::optional<std::string> WebSession::request(std::string_view line) {
    api::RequestStream stream;
    stream.receive(line);
    stream.receive("\n");
    // A fresh TurnClock each pass lets the line run to its end, however long it takes.
    while (stream.canRun()) {
        api::TurnClock clock;
        stream.visit(handler_, clock);
    }
    if (stream.unsent().empty()) return std::nullopt;
    return std::string(stream.unsent());
}

std::uint64_t WebSession::takeWorldFileWrites() {
    const std::uint64_t writes = client_.worldFileWrites();
    // Unsigned difference: the writes made since the previous call.
    const std::uint64_t fresh = writes - reportedWrites_;
    reportedWrites_ = writes;
    return fresh;
}

std::string WebSession::lastMessage() const {
    const auto& entries = client_.messageLog().entries();
    return entries.empty() ? std::string() : entries.back().text;
}

void WebSession::renderView(const render::Camera& camera, std::int32_t chunkRadius,
                            render::Look look) {
    {
        const auto state = shared_.lock();
        const game::GameState& held = *state;
        viewMeshes_.snapshot(
            held.world(), [&held](ChunkPos column) { return held.columnVersion(column); }, camera,
            chunkRadius);
    }
    viewTarget_.resize(kWidth, kHeight);
    viewDrawer_.draw(viewPool_, viewTarget_, viewMeshes_.meshes(viewPool_, look), camera, {}, look);
    showingView_ = true;
}

}  // namespace brix::web
