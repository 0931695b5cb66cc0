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
std::string lastMessage;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int brix_start(int hasSeed, unsigned seed) {
    std::optional<std::uint32_t> chosen;
    if (hasSeed != 0) chosen = seed;
    session.reset();
    session = std::make_unique<WebSession>(chosen);
    return 0;
}

EMSCRIPTEN_KEEPALIVE int brix_frame(double nowMs) {
    if (!session) return 0;
    return session->frame(nowMs) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE unsigned char* brix_pixels(void) {
    if (!session) return nullptr;
    return const_cast<unsigned char*>(session->picture().pixels.data());
}

EMSCRIPTEN_KEEPALIVE int brix_width(void) {
    return WebSession::kWidth;
}
EMSCRIPTEN_KEEPALIVE int brix_height(void) {
    return WebSession::kHeight;
}

EMSCRIPTEN_KEEPALIVE void brix_key(const char* domCode, int down) {
    if (session && domCode != nullptr) session->platform().keyEvent(domCode, down != 0);
}

EMSCRIPTEN_KEEPALIVE void brix_mouse_move(double dx, double dy) {
    if (session) session->platform().mouseMotion(dx, dy);
}

EMSCRIPTEN_KEEPALIVE void brix_mouse_button(int domButton, int down) {
    if (session) session->platform().mouseButton(domButton, down != 0);
}

EMSCRIPTEN_KEEPALIVE void brix_wheel(double deltaY) {
    if (session) session->platform().wheel(deltaY);
}

EMSCRIPTEN_KEEPALIVE void brix_focus(int focused) {
    if (session) session->platform().focus(focused != 0);
}

// 1 while the game screen shows (the page captures the pointer then), else 0.
EMSCRIPTEN_KEEPALIVE int brix_playing(void) {
    return session && session->platform().playing() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* brix_request(const char* line) {
    if (!session || line == nullptr) return nullptr;
    const std::optional<std::string> reply = session->request(line);
    if (!reply) return nullptr;
    lastReply = *reply;
    return lastReply.c_str();
}

EMSCRIPTEN_KEEPALIVE int brix_save(void) {
    if (!session) return 1;
    return session->save() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int brix_saves_since_last_call(void) {
    if (!session) return 0;
    const std::uint64_t writes = session->takeWorldFileWrites();
    return writes > 1'000'000 ? 1'000'000 : static_cast<int>(writes);
}

EMSCRIPTEN_KEEPALIVE int brix_load_world(void) {
    if (!session) return 1;
    return session->reload() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* brix_last_message(void) {
    if (!session) return "";
    lastMessage = session->lastMessage();
    return lastMessage.c_str();
}

EMSCRIPTEN_KEEPALIVE int brix_render_view(double x, double y, double z, double yaw, double pitch,
                                          int radius, int look) {
    if (!session || radius < 0 || radius > 32) return 1;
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

// The sounds started since the last brix_sounds_clear, oldest first: the
// WAV file's bytes and the volume (0 to 1] of each.
EMSCRIPTEN_KEEPALIVE int brix_sound_count(void) {
    return session ? static_cast<int>(session->platform().sounds().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* brix_sound_data(int index) {
    if (index < 0 || index >= brix_sound_count()) return nullptr;
    return session->platform().sounds()[static_cast<std::size_t>(index)].bytes.data();
}

EMSCRIPTEN_KEEPALIVE int brix_sound_size(int index) {
    if (index < 0 || index >= brix_sound_count()) return 0;
    return static_cast<int>(
        session->platform().sounds()[static_cast<std::size_t>(index)].bytes.size());
}

EMSCRIPTEN_KEEPALIVE double brix_sound_gain(int index) {
    if (index < 0 || index >= brix_sound_count()) return 0.0;
    return session->platform().sounds()[static_cast<std::size_t>(index)].gain;
}

EMSCRIPTEN_KEEPALIVE void brix_sounds_clear(void) {
    if (session) session->platform().clearSounds();
}

}  // extern "C"
