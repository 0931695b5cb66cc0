#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

#include "game/GameState.h"

namespace brix::game {

// The one GameState of a run together with the one lock that guards it.
// The state is reached only with the lock held: inside withLocked, or
// through the Guard that lock() hands out. The lock is not recursive.
class SharedGameState {
public:
    // Holds the lock for as long as it lives and gives the state meanwhile.
    class Guard {
    public:
        // A guard moved from holds neither the lock nor the state.
        Guard(Guard&& other) noexcept
            : lock_(std::move(other.lock_)), state_(std::exchange(other.state_, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() = default;

        GameState& operator*() const { return *state_; }
        GameState* operator->() const { return state_; }

    private:
        friend class SharedGameState;
        Guard(std::mutex& mutex, GameState& state) : lock_(mutex), state_(&state) {}

        std::unique_lock<std::mutex> lock_;
        GameState* state_;
    };

    SharedGameState() = default;
    SharedGameState(const SharedGameState&) = delete;
    SharedGameState& operator=(const SharedGameState&) = delete;

    // Waits for the lock.
    [[nodiscard]] Guard lock() { return Guard(mutex_, state_); }

    // Runs fn with the state under the lock and returns what fn returns. A
    // result that points into the state would outlive the lock, so only
    // values may come out.
    template <typename Fn>
    auto withLocked(Fn&& fn) {
        using Result = std::invoke_result_t<Fn, GameState&>;
        static_assert(!std::is_reference_v<Result> && !std::is_pointer_v<Result>,
                      "withLocked returns values: a reference or pointer would escape the lock");
        const Guard guard = lock();
        return std::forward<Fn>(fn)(*guard);
    }

private:
    std::mutex mutex_;
    GameState state_;
};

}  // namespace brix::game
