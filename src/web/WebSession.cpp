#include "web/WebSession.h"

#include <filesystem>
#include <system_error>

namespace brix::web {

client::ClientConfig WebSession::configFor(std::optional<std::uint32_t> seed) {
    client::ClientConfig config;
    config.worldPath = kWorldPath;
    config.seed = seed;
    std::error_code error;
    if (std::filesystem::is_directory(kAssetsPath, error)) config.assetsPath = kAssetsPath;
    return config;
}

WebSession::WebSession(std::optional<std::uint32_t> seed)
    : handler_(api::makeCommandHandler(shared_)),
      platform_(kWidth, kHeight),
      client_(shared_, configFor(seed), platform_) {
    client_.start();
    if (seed) client_.newWorld();
}

bool WebSession::frame(double nowMs) {
    platform_.setNowMs(nowMs);
    const client::FrameOutcome outcome = client_.frame();
    if (!outcome.running) {
        // What the desktop saves when its window closes.
        const bool generated =
            shared_.withLocked([](const game::GameState& state) { return state.isGenerated(); });
        if (generated) client_.saveWorld();
        client_.start();
    }
    if (!platform_.takePresented()) return false;
    showingView_ = false;
    return true;
}

std::optional<std::string> WebSession::request(std::string_view line) {
    return api::answerRequestLine(line, handler_);
}

std::uint64_t WebSession::takeWorldFileWrites() {
    const std::uint64_t writes = client_.worldFileWrites();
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
