#include "assets/AssetRoot.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace brix::assets {

namespace fs = std::filesystem;

namespace {

// An environment variable that is set and not empty.
std::optional<std::string> nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<fs::path> usableAssetRoot(const fs::path& candidate) {
    std::error_code ec;
    const fs::file_status status = fs::status(candidate, ec);
    if (ec || status.type() != fs::file_type::directory) return std::nullopt;
    fs::path canonical = fs::weakly_canonical(candidate, ec);
    if (ec) return std::nullopt;
    return canonical;
}

std::optional<fs::path> discoverAssetRoot(const std::optional<fs::path>& explicitRoot) {
    if (explicitRoot) return usableAssetRoot(*explicitRoot);

    std::vector<fs::path> candidates;
    if (auto fromEnv = nonEmptyEnv("BRIX_ASSETS")) candidates.emplace_back(*fromEnv);
    // A working directory that cannot be determined only removes the
    // candidates relative to it; the search goes on with the others.
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) {
        candidates.push_back(cwd / "brix");
        candidates.push_back(cwd / "brixland-kite");
        candidates.push_back(cwd / "assets");
    }
    candidates.emplace_back("/opt/brixland-kite");
    for (const fs::path& candidate : candidates) {
        if (auto root = usableAssetRoot(candidate)) return root;
    }
    if (auto home = nonEmptyEnv("HOME")) return usableAssetRoot(fs::path(*home) / "brixland-kite");
    return std::nullopt;
}

}  // namespace brix::assets
