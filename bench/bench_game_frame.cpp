// The whole game frame as the windowed client runs it, in a real SDL window:
// movement, block ray and snapshot under the state lock, meshing and drawing
// on the worker threads, texture upload, HUD and present, with no frame cap.
// The player flies with W held over seed 42 along a fixed curve (the frame
// step is fixed at 1/120 s, so every run sees the same views), at view
// distance 1 and 2. Reported: frames per second, the median and 99th
// percentile frame time, the CPU the process used (in cores) and the mean
// time of each part of the frame. The paced benchmark flies the same path
// held to 120 frames a second and reports how steady that rate is.
//
// The API benchmark answers world.getBlock over loopback from a second
// thread while nothing is drawn (as headless), while the window draws frames
// as fast as it can and while it draws 60 a second, in the same run.
//
// Needs an X display. Without DISPLAY it starts its own Xvfb (which must be
// installed, as scripts/setup does), so the README's benchmark loop runs it.

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiServer.h"
#include "api/CommandDispatcher.h"
#include "api/Socket.h"
#include "client/FramePacing.h"
#include "client/GameFrame.h"
#include "client/MessageLog.h"
#include "client/MovementInput.h"
#include "client/sdl/GameWindow.h"
#include "client/sdl/SdlPlatform.h"
#include "game/SharedGameState.h"

#include "BenchClient.h"

#ifdef __unix__
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

using namespace brix;
using Clock = std::chrono::steady_clock;

constexpr double kFrameStep = 1.0 / 120.0;  // seconds of flight per frame
constexpr int kFrames = 1200;               // ten seconds of flight per run

#ifdef __unix__
// A private X server for the run when no display is set.
class PrivateDisplay {
public:
    PrivateDisplay() {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') return;
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        const std::string fd = std::to_string(pipeFds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd",  fd,          "-noreset", "-screen",
                                      "0",    "1024x768x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(pipeFds[0]);
            return;
        }
        std::string number;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    pid_t pid_ = 0;
};
#endif

// SDL, the window and the seed-42 world, made once for the whole program.
struct Stage {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    game::SharedGameState shared;
    std::string failure;

    Stage() {
        if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
            failure = std::string("SDL_Init failed: ") + SDL_GetError();
            return;
        }
        if (!client::openGameWindow("Brixland frame benchmark", client::GameFrame::kWidth,
                                    client::GameFrame::kHeight, &window, &renderer)) {
            failure = std::string("no window: ") + SDL_GetError();
            return;
        }
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                    client::GameFrame::kWidth, client::GameFrame::kHeight);
        if (texture == nullptr) {
            failure = std::string("no texture: ") + SDL_GetError();
            return;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        // As the client shows it: letterboxed, and with --max-fps 0 nothing
        // waits for the display.
        SDL_SetRenderLogicalPresentation(renderer, client::GameFrame::kWidth,
                                         client::GameFrame::kHeight,
                                         SDL_LOGICAL_PRESENTATION_LETTERBOX);
        SDL_SetRenderVSync(renderer, 0);
        shared.lock()->newWorld(42);
    }
    ~Stage() {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    std::string rendererName() const {
        const char* name = renderer != nullptr ? SDL_GetRendererName(renderer) : nullptr;
        return name != nullptr ? name : "?";
    }
};

Stage& stage() {
#ifdef __unix__
    static PrivateDisplay display;
#endif
    static Stage instance;
    return instance;
}

double processCpuSeconds() {
#ifdef __unix__
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#else
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

double percentile(std::vector<double> values, double fraction);

// One flight: the player starts eight blocks above the spawn column and
// flies forward while turning slowly, looking a little down.
class Flight {
public:
    Flight(Stage& s, std::int32_t radius)
        : stage_(s), frame_(render::WorkerPool::defaultThreads(), radius) {
        const auto state = stage_.shared.lock();
        const BlockPos spawn = state->getSpawn();
        state->setPlayerPos({spawn.x + 0.5, spawn.y + 8.0, spawn.z + 0.5});
    }

    // Exactly the client's game frame, with the keys of the flight.
    void frame(int index) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        const double t = index * kFrameStep;
        const double yaw = 0.6 + 0.35 * t;
        client::MovementKeys keys;
        keys.forward = true;
        const Vec3 displacement = client::movementDisplacement(keys, yaw, kFrameStep);
        const auto start = Clock::now();
        {
            const auto state = stage_.shared.lock();
            frame_.update(*state, {displacement, yaw, -0.3, t}, log_, forwarded_);
        }
        const auto updated = Clock::now();
        frame_.draw();
        const auto drawn = Clock::now();
        client::sdl::SdlPainter painter;
        painter.attach(stage_.renderer, stage_.texture);
        frame_.show(painter);
        const auto shown = Clock::now();
        SDL_RenderPresent(stage_.renderer);
        const auto presented = Clock::now();
        updateSeconds_ += std::chrono::duration<double>(updated - start).count();
        const double updateUs = std::chrono::duration<double, std::micro>(updated - start).count();
        // The first frame copies every column in view; the rest only what
        // changed or came into view.
        if (frames_ == 0)
            firstUpdateUs_ = updateUs;
        else
            updateUs_.push_back(updateUs);
        if (frames_ > 0 && frame_.copiedColumns() == 0)
            stillUpdateMaxUs_ = std::max(stillUpdateMaxUs_, updateUs);
        drawSeconds_ += std::chrono::duration<double>(drawn - updated).count();
        showSeconds_ += std::chrono::duration<double>(shown - drawn).count();
        presentSeconds_ += std::chrono::duration<double>(presented - shown).count();
        ++frames_;
    }

    // Mean milliseconds per frame of each part: the locked update, the
    // drawing of the world, the upload with the HUD, and the present.
    void report(benchmark::State& state) const {
        if (frames_ == 0) return;
        const double perFrame = 1000.0 / frames_;
        state.counters["update_ms"] = updateSeconds_ * perFrame;
        state.counters["draw_ms"] = drawSeconds_ * perFrame;
        state.counters["show_ms"] = showSeconds_ * perFrame;
        state.counters["present_ms"] = presentSeconds_ * perFrame;
        // The update is what holds the state's lock: its tail is how long a
        // script's request can wait for a frame.
        state.counters["update_p99_us"] = percentile(updateUs_, 0.99);
        state.counters["update_max_us"] = percentile(updateUs_, 1.0);
        state.counters["first_update_us"] = firstUpdateUs_;
        // The longest update of a frame that copied no column.
        state.counters["still_update_max_us"] = stillUpdateMaxUs_;
    }

private:
    Stage& stage_;
    client::GameFrame frame_;
    client::MessageLog log_;
    std::uint64_t forwarded_ = 0;
    double updateSeconds_ = 0.0;
    double drawSeconds_ = 0.0;
    double showSeconds_ = 0.0;
    double presentSeconds_ = 0.0;
    std::vector<double> updateUs_;
    double firstUpdateUs_ = 0.0;
    double stillUpdateMaxUs_ = 0.0;
    int frames_ = 0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Every flight benchmark: view distance 1 and 2, kFrames frames a run,
// three runs.
void flightRuns(benchmark::internal::Benchmark* b) {
    b->ArgName("radius")
        ->DenseRange(1, 2)
        ->Iterations(kFrames)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void BM_GameFrame(benchmark::State& state) {
    Stage& s = stage();
    if (!s.failure.empty()) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    Flight flight(s, static_cast<std::int32_t>(state.range(0)));
    std::vector<double> frameMs;
    frameMs.reserve(kFrames);
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = Clock::now();
    int index = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        flight.frame(index++);
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["median_ms"] = percentile(frameMs, 0.5);
    state.counters["p99_ms"] = percentile(frameMs, 0.99);
    state.counters["cpu_cores"] = (processCpuSeconds() - cpuBefore) / wall;
    flight.report(state);
    state.SetLabel(s.rendererName());
}
BENCHMARK(BM_GameFrame)->Apply(flightRuns);

// The same flight held to 120 frames a second by the client's own pacer,
// as a player with --max-fps 120 sees it: the rate reached, the 99th
// percentile of the time from one frame's start to the next, and the share
// of frames that started more than a quarter of a period late. Beside a busy
// process this shows whether the game stays steady where it has room.
void BM_PacedGameFrame(benchmark::State& state) {
    Stage& s = stage();
    if (!s.failure.empty()) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    constexpr double kRate = 120.0;
    Flight flight(s, static_cast<std::int32_t>(state.range(0)));
    client::FramePacer pacer(kRate);
    std::vector<double> intervalMs;
    intervalMs.reserve(kFrames);
    int late = 0;
    int index = 0;
    std::uint64_t previousStart = 0;
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = Clock::now();
    for (auto _ : state) {
        const std::uint64_t start = SDL_GetTicksNS();
        if (previousStart != 0) {
            const double interval = static_cast<double>(start - previousStart) * 1e-6;
            intervalMs.push_back(interval);
            if (interval > 1.25 * 1000.0 / kRate) ++late;
        }
        previousStart = start;
        flight.frame(index++);
        const std::uint64_t deadline = pacer.nextStart(start);
        const std::uint64_t now = SDL_GetTicksNS();
        if (now < deadline) SDL_DelayNS(deadline - now);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["p99_interval_ms"] = percentile(intervalMs, 0.99);
    state.counters["late_share"] =
        intervalMs.empty() ? 0.0 : late / static_cast<double>(intervalMs.size());
    state.counters["cpu_cores"] = (processCpuSeconds() - cpuBefore) / wall;
    state.SetLabel(s.rendererName());
}
BENCHMARK(BM_PacedGameFrame)->Apply(flightRuns);

// A BRIX API client on loopback that asks world.getBlock again and again
// and keeps each round trip's time.
class RoundTrips {
public:
    explicit RoundTrips(std::uint16_t port) : socket_(bench::connectTo(port)) {}
    ~RoundTrips() {
        stop();
        if (connected()) api::net::closeSocket(socket_);
    }
    RoundTrips(const RoundTrips&) = delete;
    RoundTrips& operator=(const RoundTrips&) = delete;

    bool connected() const { return socket_ != api::net::kInvalidSocket; }
    void start() {
        running_ = true;
        thread_ = std::thread([this] { loop(); });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    const std::vector<double>& microseconds() const { return times_; }

private:
    void loop() {
        const std::string request = "world.getBlock(3,-2,5)\n";
        while (running_) {
            const auto start = Clock::now();
            if (!api::net::sendAll(socket_, request) || !bench::readLines(socket_, 1)) return;
            times_.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            // Like a script that does a little work between requests.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    api::net::SocketHandle socket_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::vector<double> times_;
};

void BM_ApiRoundTrip(benchmark::State& state) {
    Stage& s = stage();
    if (!s.failure.empty()) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    // 0: nothing drawn (as headless); 1: frames as fast as they come; 2:
    // frames held to 60 a second, as with --max-fps 60.
    const std::int64_t window = state.range(0);
    api::ApiServer server(0);
    if (!server.start(api::makeCommandHandler(s.shared))) {
        state.SkipWithError("the API server did not start");
        return;
    }
    RoundTrips client(server.actualPort());
    if (!client.connected()) {
        state.SkipWithError("no API connection");
        return;
    }
    Flight flight(s, 1);
    client::FramePacer pacer(window == 2 ? 60.0 : 0.0);
    client.start();
    int index = 0;
    for (auto _ : state) {
        if (window == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            continue;
        }
        const std::uint64_t start = SDL_GetTicksNS();
        flight.frame(index++);
        const std::uint64_t deadline = pacer.nextStart(start);
        const std::uint64_t now = SDL_GetTicksNS();
        if (now < deadline) SDL_DelayNS(deadline - now);
    }
    client.stop();
    server.stop();
    state.counters["requests"] = static_cast<double>(client.microseconds().size());
    state.counters["median_us"] = percentile(client.microseconds(), 0.5);
    state.counters["p90_us"] = percentile(client.microseconds(), 0.9);
    state.counters["p99_us"] = percentile(client.microseconds(), 0.99);
    if (window != 0) flight.report(state);
}
BENCHMARK(BM_ApiRoundTrip)
    ->ArgName("window")
    ->DenseRange(0, 2)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
