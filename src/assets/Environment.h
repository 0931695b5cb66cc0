#pragma once

#include <filesystem>
#include <optional>

namespace brix::assets {

// An environment variable that is set and not empty, as a path. On Windows
// the wide environment is read: the narrow one is in the ANSI code page and
// has lost every character outside it.
std::optional<std::filesystem::path> environmentPath(const char* name);

}  // namespace brix::assets
