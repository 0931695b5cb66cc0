#include "client/sdl/SoundStreams.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace brix::client {

bool SoundStreams::startSound(const PreparedSound& sound) {
    constexpr auto kLargestWav = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (sound.bytes.empty() || sound.bytes.size() > kLargestWav) return false;

    SDL_IOStream* io = SDL_IOFromConstMem(sound.bytes.data(), sound.bytes.size());
    if (io == nullptr) return false;
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_IO(io, true, &spec, &samples, &length)) return false;
    // Compressed WAVs decode to more bytes than the file held; a stream takes
    // at most an int's worth at once.
    if (length > static_cast<Uint32>(std::numeric_limits<int>::max())) {
        SDL_free(samples);
        return false;
    }

    // A stream on its own logical device, fed in the WAV's own format; SDL
    // converts to what the device plays.
    SDL_AudioStream* stream =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (stream == nullptr) {
        SDL_free(samples);
        return false;
    }
    // A device opened this way starts paused.
    const bool started = SDL_SetAudioStreamGain(stream, sound.gain) &&
                         SDL_PutAudioStreamData(stream, samples, static_cast<int>(length)) &&
                         SDL_FlushAudioStream(stream) && SDL_ResumeAudioStreamDevice(stream);
    // The stream copied the samples.
    SDL_free(samples);
    if (!started) {
        SDL_DestroyAudioStream(stream);
        return false;
    }
    streams_.push_back(stream);
    return true;
}

void SoundStreams::pruneFinished() {
    std::erase_if(streams_, [](SDL_AudioStream* stream) {
        if (SDL_GetAudioStreamQueued(stream) > 0) return false;
        SDL_DestroyAudioStream(stream);
        return true;
    });
}

void SoundStreams::destroyAll() {
    for (SDL_AudioStream* stream : streams_) SDL_DestroyAudioStream(stream);
    streams_.clear();
}

}  // namespace brix::client
