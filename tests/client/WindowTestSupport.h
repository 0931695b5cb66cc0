#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/X11Close.h"
#include "support/ChildProcess.h"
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

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace brix::testing
