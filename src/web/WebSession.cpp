#include "web/WebSession.h"

#include "render/SoftwareRenderer.h"

namespace brix::web {

WebSession::WebSession(std::optional<std::uint32_t> seed)
    : handler_(api::makeCommandHandler(shared_)) {
    if (seed) shared_.lock()->newWorld(*seed);
    picture_.width = kWidth;
    picture_.height = kHeight;
    picture_.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
}

std::optional<std::string> WebSession::request(std::string_view line) {
    return api::answerRequestLine(line, handler_);
}

void WebSession::renderView(const render::Camera& camera, std::int32_t chunkRadius,
                            render::Look look) {
    const auto state = shared_.lock();
    picture_ = render::renderFrameWithThreads(state->world(), camera, kWidth, kHeight, chunkRadius,
                                              {}, 1, look);
}

}  // namespace brix::web
