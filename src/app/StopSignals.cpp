// SIGINT, SIGTERM and SIGHUP; Windows has its console events
// (StopSignalsWin32.cpp).
#ifndef _WIN32

#include "app/StopSignals.h"

#include <atomic>
#include <csignal>

namespace brix::app {
namespace {

std::atomic<int> running{1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onSignal(int) {
    running.store(0);
}

}  // namespace

void installStopSignals() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // A closed terminal or SSH session: the work of the session is saved
    // as for any other request to stop.
    std::signal(SIGHUP, onSignal);
}

bool stopRequested() {
    return running.load() == 0;
}

}  // namespace brix::app

#endif  // _WIN32
