#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brix::testing {

// A fresh directory under the system's temporary directory, removed again
// with everything in it when the object goes away, even where a test took
// away its permissions.
class TempDir {
public:
    TempDir() {
        // A random name that nobody has taken: create_directory fails for an
        // existing one. (mkdtemp does this on POSIX only.)
        std::random_device random;
        std::filesystem::path made;
        for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("brix-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) made = candidate;
        }
        if (made.empty()) throw std::runtime_error("no temporary directory");
        // Canonical so that results of functions that resolve links compare equal.
        path_ = std::filesystem::canonical(made);
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

    // Writes a file (creating its parent directories) and returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) {
        const std::filesystem::path full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return full;
    }

    std::filesystem::path makeDir(const std::filesystem::path& relative) {
        const std::filesystem::path full = path_ / relative;
        std::filesystem::create_directories(full);
        return full;
    }

    // Every entry of the directory, by file name, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Whether symbolic links can be made here. Windows grants the right to
    // some accounts only, and the mingw build of the C++ library cannot make
    // them at all; tests of links skip themselves there.
    bool linksWork() const {
        std::error_code error;
        const std::filesystem::path probe = path_ / ".link-probe";
        std::filesystem::create_directory_symlink(path_, probe, error);
        if (error) return false;
        std::filesystem::remove(probe, error);
        return true;
    }

private:
    std::filesystem::path path_;
};

}  // namespace brix::testing
