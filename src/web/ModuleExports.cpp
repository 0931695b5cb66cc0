// The functions the page calls. Strings cross as UTF-8 with a NUL at the
// end; a returned string stays valid until the next call of the same
// function.

#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/WebSession.h"
#include "web/WorldImport.h"

using brix::web::WebSession;

namespace {

std::unique_ptr<WebSession> session;
std::string lastReply;
std::string lastMessage;
std::string lastProblem;

// Runs one request line (any bytes) and keeps its reply for the page to read.
const char* requestAndKeepReply(std::string_view line) {
    const std::optional<std::string> reply = session->request(line);
    if (!reply) return nullptr;
    lastReply = *reply;
    return lastReply.c_str();
}

}  // namespace

extern "C" {

// Plays the world file at worldPath: newWorld 0 keeps it (the title screen,
// the file loaded when there is one), 1 makes a new world there at once, of
// the seed when hasSeed is 1.
EMSCRIPTEN_KEEPALIVE int brix_start(const char* worldPath, int newWorld, int hasSeed,
                                    unsigned seed) {
    if (worldPath == nullptr) return 1;
    std::optional<std::uint32_t> chosen;
    if (hasSeed != 0) chosen = seed;
    session.reset();
    session = std::make_unique<WebSession>(
        worldPath, newWorld != 0 ? WebSession::Begin::NewWorld : WebSession::Begin::Keep, chosen);
    return 0;
}

// 1 when the game holds a world (generated or loaded), else 0.
EMSCRIPTEN_KEEPALIVE int brix_holds_world(void) {
    return session && session->holdsWorld() ? 1 : 0;
}

// Why the world file did not load at the start; "" when it did or was not there.
EMSCRIPTEN_KEEPALIVE const char* brix_start_problem(void) {
    return session ? session->startProblem().c_str() : "";
}

EMSCRIPTEN_KEEPALIVE unsigned brix_seed(void) {
    return session ? session->seed() : 0;
}

// 1 on the title screen, where N makes a new world.
EMSCRIPTEN_KEEPALIVE int brix_on_title(void) {
    return session && session->onTitleScreen() ? 1 : 0;
}

// 1 while another tab holds this world's lock and keeps it, 0 once this
// tab holds it: the game writes only in the tab that keeps the world.
EMSCRIPTEN_KEEPALIVE void brix_set_kept_elsewhere(int elsewhere) {
    if (session) session->setKeptElsewhere(elsewhere != 0);
}

// Writes the world when it changed since its last write: 0 unchanged (or no
// world held), 1 written, 2 failed (brix_problem says why).
EMSCRIPTEN_KEEPALIVE int brix_keep_changes(void) {
    if (!session) return 0;
    switch (session->keepChanges(lastProblem)) {
        case WebSession::Kept::Unchanged:
            return 0;
        case WebSession::Kept::Written:
            return 1;
        case WebSession::Kept::Failed:
            return 2;
    }
    return 0;
}

// Reads the world file at `from` apart from the game and, when it loads,
// keeps it at `to` as a native world: 0 when it did not load (brix_problem
// says why), 1 for a native file, 2 for a level.dat.
EMSCRIPTEN_KEEPALIVE int brix_import_world(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return 0;
    const brix::web::ImportedWorld imported = brix::web::importWorldFile(from, to);
    if (!imported.ok) {
        lastProblem = imported.problem;
        return 0;
    }
    return imported.format == brix::storage::LevelFormat::Kite ? 2 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* brix_problem(void) {
    return lastProblem.c_str();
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
    return requestAndKeepReply(line);
}

// The same for a line of `size` bytes, which may hold any byte.
EMSCRIPTEN_KEEPALIVE const char* brix_request_bytes(const char* line, int size) {
    if (!session || line == nullptr || size < 0) return nullptr;
    return requestAndKeepReply(std::string_view(line, static_cast<std::size_t>(size)));
}

// The size of the reply brix_request or brix_request_bytes gave last.
EMSCRIPTEN_KEEPALIVE int brix_reply_size(void) {
    return static_cast<int>(lastReply.size());
}

// --- The scripts' connections, served as the TCP server serves sockets. ---

// Bytes a script sent on connection `id`; 0 when no more connections can
// be opened.
EMSCRIPTEN_KEEPALIVE int brix_stream_receive(int id, const char* bytes, int size) {
    if (!session || bytes == nullptr || size < 0) return 0;
    return session->scripts().receive(id, std::string_view(bytes, static_cast<std::size_t>(size)))
               ? 1
               : 0;
}

// 1 when every line sent on connection `id` has run (or none will).
EMSCRIPTEN_KEEPALIVE int brix_stream_caught_up(int id) {
    return session && !session->scripts().caughtUp(id) ? 0 : 1;
}

// The script closed connection `id`: what it sent still runs.
EMSCRIPTEN_KEEPALIVE void brix_stream_close(int id) {
    if (session) session->scripts().close(id);
}

// The script was stopped: nothing more of connection `id` runs.
EMSCRIPTEN_KEEPALIVE void brix_stream_drop(int id) {
    if (session) session->scripts().drop(id);
}

// One turn of the connections; 1 while lines are left to run.
EMSCRIPTEN_KEEPALIVE int brix_streams_turn(void) {
    return session && session->scripts().runTurn() ? 1 : 0;
}

// 0 replies waiting, 1 requests still to run, 2 nothing to run and no
// reply, 3 the connection ended.
EMSCRIPTEN_KEEPALIVE int brix_stream_state(int id) {
    if (!session) return 3;
    return static_cast<int>(session->scripts().state(id));
}

// How many reply bytes (at most `most`) brix_stream_reply_data gives.
EMSCRIPTEN_KEEPALIVE int brix_stream_reply_size(int id, int most) {
    if (!session || most <= 0) return 0;
    return static_cast<int>(
        session->scripts().replies(id, static_cast<std::size_t>(most)).size());
}

EMSCRIPTEN_KEEPALIVE const char* brix_stream_reply_data(int id) {
    if (!session) return nullptr;
    return session->scripts().replies(id, 1).data();
}

EMSCRIPTEN_KEEPALIVE void brix_stream_taken(int id, int count) {
    if (session && count > 0) session->scripts().taken(id, static_cast<std::size_t>(count));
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
