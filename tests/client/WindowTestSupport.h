#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/X11Close.h"
#include "support/ChildProcess.h"
#include "support/ReadFile.h"
#include "support/TempDir.h"

namespace brix::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A screenshot: width x height pixels, 3 bytes each.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    static bool near(const Rgb& a, const Rgb& b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    bool contains(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    }
    bool isNear(int x, int y, const Rgb& colour, int tolerance = 2) const {
        return contains(x, y) && near(at(x, y), colour, tolerance);
    }
    // How many pixels of the rectangle [x0, x1) x [y0, y1) have the colour.
    int count(int x0, int y0, int x1, int y1, const Rgb& colour, int tolerance = 2) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += isNear(x, y, colour, tolerance) ? 1 : 0;
        }
        return n;
    }
};

// Reads a binary PPM (P6, maxval 255) as ImageMagick writes it.
inline std::optional<Screenshot> readPpm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Screenshot shot;
    int maxValue = 0;
    if (!(in >> magic >> shot.width >> shot.height >> maxValue) || magic != "P6" ||
        maxValue != 255 || shot.width <= 0 || shot.height <= 0 || shot.width > 16384 ||
        shot.height > 16384) {
        return std::nullopt;
    }
    in.get();  // the single white-space byte before the pixels
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) *
                    3);
    if (!in.read(reinterpret_cast<char*>(shot.rgb.data()),
                 static_cast<std::streamsize>(shot.rgb.size()))) {
        return std::nullopt;
    }
    return shot;
}

// A private X server (Xvfb) on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay() {
        server_ = std::make_unique<ChildProcess>(
            // -noreset: by default the server resets whenever its last client
            // leaves (the readiness probe below), and a program connecting
            // during that reset fails to open the display.
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp"},
            environmentWith({}), std::filesystem::path(), "/dev/null");
        auto number = server_->readLineStartingWith("", std::chrono::seconds(30));
        if (!number) return;
        // The number is announced once the server listens; still make sure a
        // client gets through before anyone relies on it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (runCommand({"xdotool", "getdisplaygeometry"},
                           environmentWith({"DISPLAY=:" + *number}))
                    .exitCode == 0) {
                name_ = ":" + *number;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // A clean stop lets the server remove its socket and lock file.
    ~VirtualDisplay() { server_->terminate(std::chrono::seconds(10)); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // This process's environment with DISPLAY naming this server.
    std::vector<std::string> environment() const { return environmentWith({"DISPLAY=" + name_}); }

    // Runs xdotool on this display; true when it succeeded. Its standard
    // output goes to `output` when one is given.
    bool xdotool(const std::vector<std::string>& args, std::string* output = nullptr) const {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto result = runCommand(argv, environment());
        if (output != nullptr) *output = result.output;
        return result.exitCode == 0;
    }

    // The name (title) of a window; empty when xdotool cannot tell.
    std::string windowName(const std::string& window) const {
        std::string name;
        if (!xdotool({"getwindowname", window}, &name)) return {};
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        return name;
    }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

// Asks again every 100 ms until done() says yes; false when the timeout
// passes first.
template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The environment of the program in a window test: this process's, with
// the virtual display, a home directory of the test's own and no asset tree
// named. Xvfb has no GPU, so the window uses SDL's software renderer;
// keeping Mesa's GL libraries out of the process also keeps LeakSanitizer
// from reporting their thread-local storage after SDL unloads them. The
// "NAME=value" entries of extra replace those of the same name.
inline std::vector<std::string> windowProgramEnvironment(const VirtualDisplay& display,
                                                         const std::filesystem::path& home,
                                                         const std::vector<std::string>& extra) {
    std::vector<std::string> entries{"DISPLAY=" + display.name(), "HOME=" + home.string(),
                                     // Settings are kept under HOME, never the tester's own.
                                     "XDG_CONFIG_HOME=", "BRIX_ASSETS=", "SDL_VIDEO_DRIVER=x11",
                                     "SDL_AUDIO_DRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                     "SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1"};
    for (const std::string& entry : extra) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(entries, [&](const std::string& e) { return e.starts_with(name); });
        entries.push_back(entry);
    }
    return environmentWith(entries);
}

#ifdef BRIX_PROGRAM_PATH

// The program under test, running in a window on a virtual display.
struct WindowedProgram {
    std::unique_ptr<ChildProcess> process;
    std::uint16_t port = 0;  // of its API
    std::string window;      // xdotool's id of its window
};

// How a window test starts the program: with the arguments, in workDir
// (HOME is workDir/home there), its standard error in stderrFile. Waits
// until its API listens and its window shows, then moves the pointer into
// the window at (pointerX, pointerY): without a window manager the keyboard
// goes to the window under the pointer. When a step does not happen the
// test fails with the step and the program's standard error, and nothing
// is returned.
inline std::optional<WindowedProgram> startInAWindow(
    const VirtualDisplay& display, const std::vector<std::string>& args,
    const std::filesystem::path& workDir, const std::filesystem::path& stderrFile,
    const std::vector<std::string>& extraEnvironment = {}, int pointerX = 100, int pointerY = 100) {
    const auto failed = [&](const std::string& step) {
        ADD_FAILURE() << step << "; standard error:\n" << readFile(stderrFile);
        return std::nullopt;
    };
    if (!display.ready()) return failed("Xvfb did not start");
    std::filesystem::create_directories(workDir / "home");
    std::vector<std::string> argv{BRIX_PROGRAM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    WindowedProgram program;
    try {
        program.process = std::make_unique<ChildProcess>(
            argv, windowProgramEnvironment(display, workDir / "home", extraEnvironment), workDir,
            stderrFile);
    } catch (const std::exception& error) {
        return failed(error.what());
    }
    const std::string listening = "BRIX API listening on port ";
    const auto line = program.process->readLineStartingWith(listening, std::chrono::seconds(120));
    if (!line) return failed("no listening line");
    program.port = static_cast<std::uint16_t>(std::stoi(line->substr(listening.size())));

    const bool shown = waitUntil(
        [&] {
            if (program.process->ended()) return true;
            std::string found;
            if (!display.xdotool({"search", "--onlyvisible", "--name", "^Brixland - Kite edition"},
                                 &found)) {
                return false;
            }
            program.window = found.substr(0, found.find('\n'));
            return !program.window.empty();
        },
        std::chrono::seconds(120));
    if (program.process->ended()) return failed("the program ended before its window showed");
    if (!shown) return failed("no window appeared");
    // From outside the window first, so that even a window where the pointer
    // already was gets it entering.
    if (!display.xdotool({"mousemove", "0", "0"}) ||
        !display.xdotool({"mousemove", "--window", program.window, std::to_string(pointerX),
                          std::to_string(pointerY)})) {
        return failed("the pointer could not be moved into the window");
    }
    return program;
}

// N on the title screen; true once the window's name says the game runs,
// else the test fails with the name the window has.
inline bool newWorldFromTitle(const VirtualDisplay& display, const std::string& window) {
    const bool playing =
        display.xdotool({"key", "n"}) && waitUntil([&] {
            return display.windowName(window).find("LMB break") != std::string::npos;
        });
    if (!playing) {
        ADD_FAILURE() << "N did not start the game; the window is named \""
                      << display.windowName(window) << '"';
    }
    return playing;
}

#endif  // BRIX_PROGRAM_PATH

}  // namespace brix::testing
