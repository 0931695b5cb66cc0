#include "assets/AssetRoot.h"

#include "assets/Environment.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace brix::assets {

namespace fs = std::filesystem;

namespace {

// The names an asset tree may have in the places searched by name.
constexpr const char* kTreeNames[] = {"brix", "brixland-kite", "assets"};

// The places an installed program keeps its data. On Windows a user puts the
// tree beside brixland.exe (where the zip was unpacked) or under %APPDATA%;
// elsewhere under /opt.
std::vector<fs::path> installedCandidates() {
    std::vector<fs::path> candidates;
#ifdef _WIN32
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (length == 0) {
            exe.clear();
            break;
        }
        if (length < exe.size()) {
            exe.resize(length);
            break;
        }
        // Truncated: try again with room for a long path.
        if (exe.size() >= 32768) {
            exe.clear();
            break;
        }
        exe.resize(exe.size() * 2);
    }
    if (!exe.empty()) {
        const fs::path beside = fs::path(exe).parent_path();
        for (const char* name : kTreeNames) candidates.push_back(beside / name);
    }
    if (auto appData = environmentPath("APPDATA")) candidates.push_back(*appData / "brixland-kite");
#else
    candidates.emplace_back("/opt/brixland-kite");
#endif
    return candidates;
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
    if (auto fromEnv = environmentPath("BRIX_ASSETS")) candidates.push_back(*fromEnv);
    // A working directory that cannot be determined only removes the
    // candidates relative to it; the search goes on with the others.
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) {
        for (const char* name : kTreeNames) candidates.push_back(cwd / name);
    }
    for (fs::path& candidate : installedCandidates()) candidates.push_back(std::move(candidate));
    for (const fs::path& candidate : candidates) {
        if (auto root = usableAssetRoot(candidate)) return root;
    }
    if (auto home = environmentPath("HOME")) return usableAssetRoot(*home / "brixland-kite");
    return std::nullopt;
}

}  // namespace brix::assets
