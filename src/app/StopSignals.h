#pragma once

namespace brix::app {

// SIGINT, SIGTERM and SIGHUP clear the running flag; nothing else happens in the
// handler. On Windows the console's control events and the end of the
// session (logging off, shutting down) do, and the end of the session waits
// for the save.
void installStopSignals();
bool stopRequested();

}  // namespace brix::app
