/*
 * Prepares a named sound for the platform to play. SoundPlayer::request checks the name, computes
 * a gain from the distance to the camera and loads the WAV bytes, keeping at most one
 * PreparedSound; takePending hands it over and leaves nothing pending. Each request first drops
 * any earlier pending sound, so one not taken before the next request is lost.
 */
#include "client/Sound.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brix::client {

namespace {

constexpr std::string_view kSoundPrefix = "sounds/";
constexpr std::string_view kSoundSuffix = ".wav";

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// 1 at the camera, falling linearly to 0 at the hearing distance. Anything
// that is not a number (a camera a script placed at nan) is silent.
double gainAt(const Vec3& position, const render::Camera& camera, double hearingDistance) {
    // A hearing distance that is zero, negative or NaN silences everything. Example: hearing
    // distance 16 and distance 4 give gain 0.75; distance 20 gives -0.25, clamped to 0.
    if (!(hearingDistance > 0)) return 0.0;
    const double dx = position.x - camera.x;
    const double dy = position.y - camera.y;
    const double dz = position.z - camera.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double gain = 1.0 - distance / hearingDistance;
    if (std::isnan(gain)) return 0.0;
    return std::clamp(gain, 0.0, 1.0);
}

}  // namespace

std::string nestedSoundPath(std::string_view name) {
    std::string path(kSoundPrefix);
    // Every dot becomes a slash, so "a..b" gives "sounds/a//b.wav".
    for (const char c : name) path.push_back(c == '.' ? '/' : c);
    path.append(kSoundSuffix);
    return path;
}

std::string flatSoundPath(std::string_view name) {
    std::string path(kSoundPrefix);
    path.append(name);
    path.append(kSoundSuffix);
    return path;
}

bool isValidSoundName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSoundNameLength) return false;
    return std::all_of(name.begin(), name.end(), isNameCharacter);
}

bool SoundPlayer::request(std::string_view name, const Vec3& position, const render::Camera& camera,
                          double hearingDistance) {
    pending_.reset();
    if (!isValidSoundName(name)) return false;

    // Checked after the narrowing so a pending sound never has gain 0.
    const auto gain = static_cast<float>(gainAt(position, camera, hearingDistance));
    if (!(gain > 0.0f)) return false;

    // The nested layout is tried first, and the flat one only when that load gives nothing.
    auto bytes = source_.load(nestedSoundPath(name));
    if (!bytes) bytes = source_.load(flatSoundPath(name));
    if (!bytes) return false;

    pending_ = PreparedSound{std::string(name), std::move(*bytes), gain};
    return true;
}

std::optional<PreparedSound> SoundPlayer::takePending() {
    return std::exchange(pending_, std::nullopt);
}

}  // namespace brix::client
