// The functions the page calls. Strings cross as UTF-8 with a NUL at the
// end; a returned string stays valid until the next call of the same
// function.

#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "web/WebSession.h"

using brix::web::WebSession;

namespace {

std::unique_ptr<WebSession> session;
std::string lastReply;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int brix_start(int hasSeed, unsigned seed) {
    std::optional<std::uint32_t> chosen;
    if (hasSeed != 0) chosen = seed;
    session = std::make_unique<WebSession>(chosen);
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* brix_request(const char* line) {
    if (!session || line == nullptr) return nullptr;
    const std::optional<std::string> reply = session->request(line);
    if (!reply) return nullptr;
    lastReply = *reply;
    return lastReply.c_str();
}

EMSCRIPTEN_KEEPALIVE int brix_render_view(double x, double y, double z, double yaw, double pitch,
                                          int radius, int look) {
    if (!session || radius < 0) return 1;
    brix::render::Camera camera;
    camera.x = x;
    camera.y = y;
    camera.z = z;
    camera.yaw = yaw;
    camera.pitch = pitch;
    session->renderView(camera, radius,
                        look == 1 ? brix::render::Look::Clear : brix::render::Look::Classic);
    return 0;
}

EMSCRIPTEN_KEEPALIVE unsigned char* brix_pixels(void) {
    if (!session) return nullptr;
    return const_cast<unsigned char*>(session->picture().pixels.data());
}

EMSCRIPTEN_KEEPALIVE int brix_width(void) { return WebSession::kWidth; }
EMSCRIPTEN_KEEPALIVE int brix_height(void) { return WebSession::kHeight; }

}  // extern "C"
