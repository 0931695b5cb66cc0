#pragma once

#include <functional>
#include <optional>

#include "game/GameState.h"
#include "game/SharedGameState.h"

namespace brix::app {

// What reaches the shared state from another thread while a run lasts (the
// API server). stop() returns only once none of its threads reads a request
// or touches the state any more.
class StateService {
public:
    virtual ~StateService() = default;
    // False when it could not start (it has said why).
    virtual bool start(game::SharedGameState& shared) = 0;
    virtual void stop() = 0;
};

// One run over the state, always in this order: the service starts (when
// it cannot, nothing more happens and the result is empty); run() goes on
// the calling thread beside it; the service stops, so that no request is
// read or handled any more; and only then finish() gets the state under
// the lock with run()'s result and gives the run's result. The final save
// belongs in finish(): the world it writes then holds every change the
// service confirmed. When run() throws, the service is stopped and nothing
// is finished.
std::optional<int> serveWhileRunning(game::SharedGameState& shared, StateService& service,
                                     const std::function<int()>& run,
                                     const std::function<int(const game::GameState&, int)>& finish);

}  // namespace brix::app
