// brix-render: renders one frame of a world into an image file, for the
// docs, for checking the renderer by eye and for tests.

#include <png.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameState.h"
#include "render/SoftwareRenderer.h"
#include "storage/LevelStorage.h"
#include "storage/PlatformFile.h"

namespace {

using brix::render::BlockSelection;
using brix::render::Camera;
using brix::render::Framebuffer;

// Exit codes: 0 success, 1 image not written, 2 bad command line, 3 a world file that exists but
// does not load.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWorldDoesNotLoad = 3;
// Large enough for any screenshot, small enough that a typo cannot ask for
// gigabytes of framebuffer.
constexpr int kMaxSide = 8192;

// Printed to stdout for -h and to stderr after every usage error.
constexpr const char* kUsage =
    "Usage: brix-render (--seed S | --world PATH) --camera X,Y,Z,YAW,PITCH\n"
    "                   [--size WxH] [--radius R] [--select X,Y,Z] [--look L] --out FILE\n"
    "  --seed S          render the generated world of seed S (0-4294967295)\n"
    "  --world PATH      render a saved world file\n"
    "  --camera ...      eye position in world units, yaw and pitch in radians\n"
    "  --size WxH        image size, default 848x480\n"
    "  --radius R        chunk columns around the camera, default 1\n"
    "  --select X,Y,Z    outline the block at X,Y,Z\n"
    "  --look L          classic (default) or clear\n"
    "  --out FILE        FILE.ppm (binary PPM) or FILE.png\n";

// Filled by parseArguments; exactly one of seed and worldPath must be set, and camera and out are
// required.
struct Options {
    std::optional<std::uint32_t> seed;
    std::optional<std::string> worldPath;
    std::optional<Camera> camera;
    // Used when --size is absent.
    int width = 848;
    int height = 480;
    std::int32_t radius = 1;
    // Stays default unless --select is given.
    BlockSelection selection;
    brix::render::Look look = brix::render::Look::Classic;
    std::string out;
};

enum class ImageFormat { Ppm, Png };

// Accepts digits only, no sign or spaces; leading zeros are fine, so 007 gives 7. The range check
// after each digit keeps value at most 0xFFFFFFFF before the next multiply, so the 64-bit
// arithmetic never overflows, and 4294967296 fails on its last digit.
std::optional<std::uint32_t> parseSeed(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFULL) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    // from_chars must consume the whole text: 12abc stops at the a and fails, as does an empty
    // string.
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next != end || text.empty()) return std::nullopt;
    // For doubles from_chars also accepts inf and nan, which this rejects.
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

// Splits on a separator; every part must parse.
template <typename Number>
std::optional<std::vector<Number>> parseList(std::string_view text, char separator,
                                             std::size_t count) {
    std::vector<Number> values;
    while (true) {
        // With no separator left, find returns npos and substr takes the rest as the last part.
        const std::size_t cut = text.find(separator);
        const auto value = parseNumber<Number>(text.substr(0, cut));
        if (!value) return std::nullopt;
        values.push_back(*value);
        // An empty part fails parsing, so 1,2, and 1,,2 are rejected; the count must still match,
        // so 1,2 fails where three are wanted.
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

std::optional<ImageFormat> formatOf(const std::string& path) {
    const auto endsWith = [&path](std::string_view suffix) {
        // Strictly longer than the suffix, so a bare .png is refused; the match is case-sensitive.
        return path.size() > suffix.size() &&
               std::string_view(path).substr(path.size() - suffix.size()) == suffix;
    };
    if (endsWith(".ppm")) return ImageFormat::Ppm;
    if (endsWith(".png")) return ImageFormat::Png;
    return std::nullopt;
}

int usageError(const std::string& message) {
    std::cerr << "brix-render: " << message << "\n" << kUsage;
    return kExitUsage;
}

// Fills options from the arguments; returns an exit code on a bad command line.
std::optional<int> parseArguments(int argc, char** argv, Options& options) {
    // A repeated option replaces the earlier value; -h returns at once, after any earlier
    // arguments have passed their checks.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::cout << kUsage;
            return kExitOk;
        }
        const bool takesValue = argument == "--seed" || argument == "--world" ||
                                argument == "--camera" || argument == "--size" ||
                                argument == "--radius" || argument == "--select" ||
                                argument == "--look" || argument == "--out";
        if (!takesValue) return usageError("unknown argument: " + std::string(argument));
        if (i + 1 >= argc) return usageError("missing value for " + std::string(argument));
        // Skips past the value; a value that looks like an option, such as --out, is still taken
        // as the value.
        const std::string_view value = argv[++i];

        if (argument == "--seed") {
            options.seed = parseSeed(value);
            if (!options.seed) return usageError("invalid --seed value, expected 0 to 4294967295");
        } else if (argument == "--world") {
            if (value.empty()) return usageError("empty --world path");
            options.worldPath = std::string(value);
        } else if (argument == "--camera") {
            const auto numbers = parseList<double>(value, ',', 5);
            if (!numbers) {
                return usageError(
                    "invalid --camera value, expected five finite numbers X,Y,Z,YAW,PITCH");
            }
            const auto& n = *numbers;
            // The five numbers fill Camera's first five fields in order; the sixth gets 0.
            options.camera = Camera{n[0], n[1], n[2], n[3], n[4], 0};
        } else if (argument == "--size") {
            const auto sides = parseList<int>(value, 'x', 2);
            // Both sides must lie in 1 to kMaxSide.
            if (!sides || (*sides)[0] < 1 || (*sides)[1] < 1 || (*sides)[0] > kMaxSide ||
                (*sides)[1] > kMaxSide) {
                return usageError("invalid --size value, expected WxH with sides from 1 to " +
                                  std::to_string(kMaxSide));
            }
            options.width = (*sides)[0];
            options.height = (*sides)[1];
        } else if (argument == "--radius") {
            const auto radius = parseNumber<std::int32_t>(value);
            if (!radius) return usageError("invalid --radius value, expected an integer");
            // Any int32 is accepted and reaches renderFrame unchanged.
            options.radius = *radius;
        } else if (argument == "--select") {
            const auto block = parseList<std::int32_t>(value, ',', 3);
            if (!block) return usageError("invalid --select value, expected three integers X,Y,Z");
            // The second member, true, turns the selection on.
            options.selection = {{(*block)[0], (*block)[1], (*block)[2]}, true};
        } else if (argument == "--look") {
            const auto look = brix::render::parseLook(value);
            if (!look) return usageError("invalid --look value, expected classic or clear");
            options.look = *look;
        } else {
            // Checking the suffix here lets main dereference formatOf later without a test.
            if (!formatOf(std::string(value))) {
                return usageError("invalid --out file, expected a name ending in .ppm or .png");
            }
            options.out = std::string(value);
        }
    }
    // True when both or neither were given.
    if (options.seed.has_value() == options.worldPath.has_value()) {
        return usageError("give exactly one of --seed and --world");
    }
    if (!options.camera) return usageError("missing --camera");
    if (options.out.empty()) return usageError("missing --out");
    return std::nullopt;
}

bool writePpm(const Framebuffer& frame, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Binary PPM header: magic, size and a maximum channel value of 255.
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height) > 0;
    // The framebuffer holds 4 bytes per pixel; PPM takes the first three of each.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(frame.width) * 3);
    // Stops after the first failed write, but the file is still closed.
    for (int y = 0; ok && y < frame.height; ++y) {
        const std::uint8_t* source =
            &frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) * 4];
        for (std::size_t x = 0; x < static_cast<std::size_t>(frame.width); ++x) {
            for (std::size_t c = 0; c < 3; ++c) row[x * 3 + c] = source[x * 4 + c];
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // fclose can fail while flushing buffered data, so its result counts too.
    return std::fclose(file) == 0 && ok;
}

bool writePng(const Framebuffer& frame, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is made only if the write struct was.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // libpng reports errors by jumping back here; nothing with a destructor
    // is created between setjmp and the jump.
    std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
    // setjmp returns nonzero when libpng jumps back after an error; both structs and the file are
    // released there.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Eight bits per channel with alpha matches the framebuffer's 4 bytes per pixel.
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        // Rows point straight into the framebuffer instead of copying it; the cast only meets
        // libpng's non-const row type.
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
            &frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) * 4]);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

// Runs in order: parse arguments, build or load the world, render one frame, write the file.
int main(int argc, char** argv) {
    // An image that meets the file size limit is a failed write, reported.
    brix::storage::platform::ignoreFileSizeLimitSignal();
    Options options;
    if (const auto exitCode = parseArguments(argc, argv, options)) return *exitCode;

    brix::game::GameState state;
    if (options.seed) {
        state.newWorld(*options.seed);
    } else {
        std::error_code error;
        const auto status = std::filesystem::status(*options.worldPath, error);
        // A path that does not exist is a usage error with exit 2, not a load failure.
        if (status.type() == std::filesystem::file_type::not_found) {
            return usageError("no world file at " + *options.worldPath);
        }
        // Also when the path cannot be examined: loadLevel then names why.
        if (const auto loaded = brix::storage::loadLevel(state, *options.worldPath); !loaded) {
            std::cerr << "brix-render: could not load world: " << *options.worldPath << "\n"
                      << "Reason: " << loaded.reason() << "\n";
            return kExitWorldDoesNotLoad;
        }
    }

    const Framebuffer frame =
        brix::render::renderFrame(state.world(), *options.camera, options.width, options.height,
                                  options.radius, options.selection, options.look);
    // formatOf was already checked in parseArguments, so the dereference always has a value.
    const bool written = *formatOf(options.out) == ImageFormat::Png ? writePng(frame, options.out)
                                                                    : writePpm(frame, options.out);
    if (!written) {
        std::cerr << "brix-render: could not write " << options.out << "\n";
        return kExitFailure;
    }
    return kExitOk;
}
