#pragma once

#include <cstddef>
#include <vector>

#include "client/Sound.h"

struct SDL_AudioStream;

namespace brix::client {

// The half of sound playback that talks to SDL, run without the state lock:
// decodes a prepared WAV and plays it once on its own playback stream. Owns
// every stream it started until it has drained or destroyAll runs, which
// must happen before SDL shuts down.
class SoundStreams {
public:
    SoundStreams() = default;
    SoundStreams(const SoundStreams&) = delete;
    SoundStreams& operator=(const SoundStreams&) = delete;
    ~SoundStreams() { destroyAll(); }

    // True when playback started. Every failure is silent and leaves nothing
    // behind.
    bool startSound(const PreparedSound& sound);
    // Destroys the streams that have nothing left to hand to the device.
    void pruneFinished();
    void destroyAll();

    std::size_t playing() const { return streams_.size(); }

private:
    std::vector<SDL_AudioStream*> streams_;
};

}  // namespace brix::client
