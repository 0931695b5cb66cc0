#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/CommandDispatcher.h"
#include "game/SharedGameState.h"
#include "render/Framebuffer.h"
#include "render/Look.h"

namespace brix::web {

// Everything one page's game holds: the game state, the API's way into it
// and the picture the page shows.
class WebSession {
public:
    static constexpr std::int32_t kWidth = 848;
    static constexpr std::int32_t kHeight = 480;

    // With a seed the session starts a new world with it at once.
    explicit WebSession(std::optional<std::uint32_t> seed);
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // One request line through the server's parser and dispatcher: the reply
    // bytes with their line feed, or nothing when the request gets none.
    std::optional<std::string> request(std::string_view line);

    // Draws the world from the eye into the picture, without the HUD, as the
    // renderer draws a single frame.
    void renderView(const render::Camera& camera, std::int32_t chunkRadius, render::Look look);

    const render::Framebuffer& picture() const { return picture_; }

private:
    game::SharedGameState shared_;
    api::CommandHandler handler_;
    render::Framebuffer picture_;
};

}  // namespace brix::web
