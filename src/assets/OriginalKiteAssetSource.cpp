/*
 * Reads files of a user's asset tree by relative path while keeping every read inside the root.
 * The constructor fixes a canonical root; load() refuses empty, NUL-bearing, rooted and ".."
 * paths, canonicalises the joined path so links are followed, checks it with isInsideRoot() and
 * reads it only when it is a regular file.
 */
#include "assets/OriginalKiteAssetSource.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace brix::assets {

namespace fs = std::filesystem;

namespace {

// Compares whole components, so a name such as "..x" or "a..b" is not taken for a parent step.
bool hasParentComponent(const fs::path& path) {
    for (const fs::path& component : path) {
        if (component == "..") return true;
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // Reaching the end sets eof, which is normal; only bad() marks a failed read. An empty file
    // gives an empty vector, not nothing.
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

OriginalKiteAssetSource::OriginalKiteAssetSource(const fs::path& root) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(root, ec);
    if (!ec) root_ = std::move(canonical);
}

std::optional<std::vector<std::uint8_t>> OriginalKiteAssetSource::load(
    std::string_view relativePath) const {
    // A NUL byte would end the name early at the operating system and open
    // a different file than the one checked here.
    if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const fs::path relative(relativePath);
    if (relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    if (hasParentComponent(relative)) return std::nullopt;
    if (root_.empty()) return std::nullopt;

    std::error_code ec;
    const fs::path full = fs::weakly_canonical(root_ / relative, ec);
    if (ec) return std::nullopt;
    // weakly_canonical follows links in the part that exists, so a link inside the tree that
    // points outside it is caught by this check.
    if (!isInsideRoot(full)) return std::nullopt;
    const fs::file_status status = fs::status(full, ec);
    if (ec || status.type() != fs::file_type::regular) return std::nullopt;
    return readWholeFile(full);
}

bool OriginalKiteAssetSource::isInsideRoot(const fs::path& path) const {
    if (root_.empty()) return false;
    std::error_code ec;
    const fs::path canonicalPath = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path canonicalRoot = fs::weakly_canonical(root_, ec);
    if (ec) return false;
    const fs::path relative = canonicalPath.lexically_relative(canonicalRoot);
    // lexically_relative gives an empty path when no relative path can be formed, as with
    // different root names; then only a path literally equal to the root counts. The root itself
    // otherwise yields "." and passes the checks below.
    if (relative.empty()) return path == root_;
    return !relative.has_root_name() && !relative.has_root_directory() &&
           !hasParentComponent(relative);
}

}  // namespace brix::assets
