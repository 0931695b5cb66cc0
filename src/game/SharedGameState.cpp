/*
 * Serves the state through a StateService for one run: start the service, call run, stop the
 * service on every way out, then pass run's result to finish under the lock.
 */
#include "game/SharedGameState.h"

namespace brix::game {

namespace {

// Stops the service on every way out of the run, also an exception.
class StopOnExit {
public:
    explicit StopOnExit(StateService& service) : service_(service) {}
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;
    ~StopOnExit() { stopNow(); }

    void stopNow() {
        if (stopped_) return;
        stopped_ = true;
        service_.stop();
    }

private:
    StateService& service_;
    bool stopped_ = false;
};

}  // namespace

std::optional<int> SharedGameState::serve(StateService& service, const std::function<int()>& run,
                                          const std::function<int(const GameState&, int)>& finish) {
    // If start fails, neither callback runs and no value is returned.
    if (!service.start(*this)) return std::nullopt;
    StopOnExit stopper(service);
    const int ran = run();
    // Stops the service before locking; the stopper's destructor then skips a second stop.
    stopper.stopNow();
    const Guard guard = lock();
    return finish(*guard, ran);
}

}  // namespace brix::game
