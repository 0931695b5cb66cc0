#pragma once

namespace brix::app {

// SIGINT and SIGTERM clear the running flag; nothing else happens in the
// handler.
void installStopSignals();
bool stopRequested();

}  // namespace brix::app
