/*
 * Loads assets from the local tree when one was given and holds the file, otherwise from the
 * built-in fallbacks.
 */
#include "client/ClientAssetSource.h"

namespace brix::client {

ClientAssetSource::ClientAssetSource(const std::optional<std::filesystem::path>& localRoot) {
    if (localRoot) local_.emplace(*localRoot);
}

std::optional<std::vector<std::uint8_t>> ClientAssetSource::load(
    std::string_view relativePath) const {
    if (local_) {
        // A miss in the local tree falls through to the fallback.
        if (auto bytes = local_->load(relativePath)) return bytes;
    }
    return fallback_.load(relativePath);
}

}  // namespace brix::client
