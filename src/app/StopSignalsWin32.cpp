// The console's control events stand for SIGINT and SIGTERM on Windows.
#ifdef _WIN32

#include <windows.h>

#include <atomic>

#include "app/StopSignals.h"

namespace brix::app {
namespace {

std::atomic<int> running{1};

// Runs on a thread the system starts for the event. Ctrl+C and Ctrl+Break
// only ask the program to stop; it then saves and ends on its own. Closing
// the console window, logging off and shutting down end the process as soon
// as the handler returns, so for those the handler never returns: the main
// thread saves and leaves main, which ends the process and this thread with
// it. (The system still ends a process that takes too long, after about
// five seconds.)
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            running.store(0);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            running.store(0);
            for (;;) ::Sleep(INFINITE);
        default:
            return FALSE;
    }
}

}  // namespace

void installStopSignals() {
    // A process started in a new process group begins with Ctrl+C ignored;
    // the program wants it in every case.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopRequested() {
    return running.load() == 0;
}

}  // namespace brix::app

#endif  // _WIN32
