/*
 * Starts the service on the shared state, runs run() on the calling thread, then stops the service
 * before finish() reads the state under its lock; StopOnExit makes the stop happen also when run()
 * throws.
 */
#include "app/ServingOrder.h"

namespace brix::app {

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

std::optional<int> serveWhileRunning(game::SharedGameState& shared, StateService& service,
                                     const std::function<int()>& run,
                                     const std::function<int(const game::GameState&, int)>& finish) {
    if (!service.start(shared)) return std::nullopt;
    StopOnExit stopper(service);
    const int ran = run();
    // Stopped before the lock is taken, so no request touches the state while finish() reads it;
    // stopped_ then turns the destructor's call into nothing.
    stopper.stopNow();
    const auto state = shared.lock();
    return finish(*state, ran);
}

}  // namespace brix::app
