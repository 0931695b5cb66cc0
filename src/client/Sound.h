#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AssetSource.h"
#include "render/Framebuffer.h"
#include "world/Types.h"

namespace brix::client {

inline constexpr double kHearingDistance = 16.0;
inline constexpr std::size_t kMaxSoundNameLength = 96;

// A sound read and ready to start: the whole WAV file and its volume.
struct PreparedSound {
    std::string name;
    std::vector<std::uint8_t> bytes;
    float gain = 0.0f;  // in (0, 1]
};

// "block.break" -> "sounds/block/break.wav".
std::string nestedSoundPath(std::string_view name);
// "block.break" -> "sounds/block.break.wav".
std::string flatSoundPath(std::string_view name);

// 1 to 96 ASCII letters, digits, '-', '.' or '_'. Such a name cannot hold a
// path separator, so the only slashes of a sound path come from its dots.
bool isValidSoundName(std::string_view name);

// The half of sound playback that runs under the state lock: checks the name,
// computes the volume from the distance to the camera and reads the file.
// It plays nothing; the platform starts what it prepares.
class SoundPlayer {
public:
    explicit SoundPlayer(const assets::AssetSource& source) : source_(source) {}

    // True when a sound is now pending. Every failure (bad name, out of
    // hearing, no such file) is silent and leaves nothing pending.
    bool request(std::string_view name, const Vec3& position, const render::Camera& camera,
                 double hearingDistance);
    std::optional<PreparedSound> takePending();

private:
    const assets::AssetSource& source_;
    std::optional<PreparedSound> pending_;
};

}  // namespace brix::client
