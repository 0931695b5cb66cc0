#pragma once

#include <filesystem>
#include <optional>

namespace brix::assets {

// The candidate as an asset root: its weakly canonical form when it is an
// existing directory (links followed), otherwise nothing. Only the type is
// checked; what the directory holds is the business of the loads.
std::optional<std::filesystem::path> usableAssetRoot(const std::filesystem::path& candidate);

// Finds the local asset tree. An explicit root (the --assets value) is the
// only candidate when given; otherwise BRIX_ASSETS, ./brix, ./brixland-kite,
// ./assets, /opt/brixland-kite and $HOME/brixland-kite are tried in order.
// On Windows brix, brixland-kite and assets beside brixland.exe and then
// %APPDATA%\brixland-kite take the place of /opt/brixland-kite.
std::optional<std::filesystem::path> discoverAssetRoot(
    const std::optional<std::filesystem::path>& explicitRoot);

}  // namespace brix::assets
