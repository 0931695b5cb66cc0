#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "game/GameState.h"

namespace brix::game {

class SharedGameState;

// What reaches the shared state from another thread while a run lasts (the
// API server). stop() returns only once none of its threads reads a request
// or touches the state any more.
class StateService {
public:
    virtual ~StateService() = default;
    // False when it could not start (it has said why).
    virtual bool start(SharedGameState& shared) = 0;
    virtual void stop() = 0;
};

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

    // Runs fn with the state under the lock and returns what fn returns.
    template <typename Fn>
    decltype(auto) withLocked(Fn&& fn) {
        const Guard guard = lock();
        return std::forward<Fn>(fn)(*guard);
    }

    // One run over the state, always in this order: the service starts
    // (when it cannot, nothing more happens and the result is empty); run()
    // goes on the calling thread beside it; the service stops, so that no
    // request is read or handled any more; and only then finish() gets the
    // state under the lock with run()'s result and gives the run's result.
    // The final save belongs in finish(): the world it writes then holds
    // every change the service confirmed. When run() throws, the service is
    // stopped and nothing is finished.
    std::optional<int> serve(StateService& service, const std::function<int()>& run,
                             const std::function<int(const GameState&, int)>& finish);

private:
    std::mutex mutex_;
    GameState state_;
};

}  // namespace brix::game
