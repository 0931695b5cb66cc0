#pragma once

#include <filesystem>
#include <string>

namespace brix::storage {

// Paths meet text in two places: command-line values and environment
// variables become paths, and paths appear in messages. The text side is
// always UTF-8. On Windows a path's narrow form is in the ANSI code page
// instead, which cannot hold most names (and path::string() throws for
// them), so these go through UTF-16 there; elsewhere the bytes pass as they
// are.

// The path named by a UTF-8 text.
std::filesystem::path pathFromText(const std::string& text);

// The path as UTF-8 text for messages. Never throws: what cannot be
// converted shows as U+FFFD.
std::string pathText(const std::filesystem::path& path);

}  // namespace brix::storage
